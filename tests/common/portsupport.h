#ifndef VELLUMO_TESTS_COMMON_PORTSUPPORT_H
#define VELLUMO_TESTS_COMMON_PORTSUPPORT_H

#include <QByteArray>
#include <QString>

class DevService;

namespace portsupport {

// Fills the process's account profile with the account's properties and drives, as a login reply does.
void loadProfile(DevService& service, const QString& userId);
// A poll answer carrying these messages in the 200 call, followed by the idle 204 call.
QByteArray answer(const QByteArray& messages);

}

#endif // VELLUMO_TESTS_COMMON_PORTSUPPORT_H

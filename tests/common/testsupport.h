#ifndef VELLUMO_TESTS_COMMON_TESTSUPPORT_H
#define VELLUMO_TESTS_COMMON_TESTSUPPORT_H

#include <QDomDocument>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtGlobal>

#include <initializer_list>

class CloudFolder;
class QTemporaryDir;

// Helpers several tests share.
namespace testsupport {

// Turns on the test mode of QStandardPaths; false when dir, the test's own folder, could not be made.
bool isolate(const QTemporaryDir& dir);
// As isolate, with HOME pointed at home so that the database and the settings land there.
bool isolateHome(const QTemporaryDir& home);

// A message handler that keeps every message, from any thread, until takeLog.
void collectMessages(QtMsgType type, const QMessageLogContext& context, const QString& message);
// The messages kept since the last call.
QStringList takeLog();
// A message handler that prints only critical and fatal messages, or every message when TRACE is set.
void quietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message);

// An empty database, open, with a plain user row for each of userIds.
bool resetDatabase(std::initializer_list<int> userIds);
// The number of rows of the table that meet the condition, its values bound in order; -1 when the query fails.
int rows(const QString& table, const QString& condition = QStringLiteral("1"), const QVariantList& values = {});

// Every row of the table as "table value|value|…" (NULL as "<null>"), sorted, so two stores compare as text.
QStringList tableRows(const QString& table);

// The XML document in the file at path; a missing or unreadable file ends the test run.
QDomDocument readXml(const QString& path);
// The folder's id, or "<null>" for none, so that a failed comparison shows which folder came back.
QString idOf(CloudFolder* folder);

// The time this thread has run, in ms: a budget measured so does not count other work on a busy machine.
qint64 threadCpuMsecs();

}

#endif // VELLUMO_TESTS_COMMON_TESTSUPPORT_H

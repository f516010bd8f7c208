#ifndef VELLUMO_TESTS_COMMON_ANALYZERFIXTURE_H
#define VELLUMO_TESTS_COMMON_ANALYZERFIXTURE_H

#include <QString>
#include <QStringList>

#include <memory>

class CloudFolder;
class QTemporaryDir;
class ServiceFixture;
class SyncEvent;
class SyncEventDiff;
class SyncFolder;

// Helpers for the analyzer tests.
namespace analyzerfixture {

// A remote listing written as lines, for the cases of one directory:
//
//   D name id=7            a child folder (id defaults to "id:" + path, the tree fixture's folder ids)
//   F name did=d1 fid=7 size=3 cs=#abc t=10:00:05 enc
//
// The listing itself is the directory at dirPath ("" for the root) with id "id:" + dirPath unless "id=" is
// given on a line "L id=...". Files default to did "doc:" + path, fid the listing's id, size 0, cs "",
// time 2026-01-01 10:00:00 UTC. Values are percent-decoded ("%00" is NUL, "%2F" is "/").
CloudFolder* listing(const QString& dirPath, const QStringList& lines);
// Deletes the listing with its folders and files.
void dispose(CloudFolder* listing);

// For the whole test program: an isolated home (XDG data, hence the trash, below it), a development service with
// the account logged in, and quiet messages; stopService undoes it.
bool startService(const QTemporaryDir& home, std::unique_ptr<ServiceFixture>& service);
void stopService(std::unique_ptr<ServiceFixture>& service);
// For each test: an empty database with user 1, the profile's user.
bool resetUser();

// "update F a.txt -> b.txt id=doc:a.txt pid=id:" in list order; takes and deletes the events.
QStringList takeEventLines(SyncEventDiff* events);
QString eventLine(const SyncEvent* event);

}

#endif // VELLUMO_TESTS_COMMON_ANALYZERFIXTURE_H

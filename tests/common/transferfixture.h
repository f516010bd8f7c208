#ifndef VELLUMO_TESTS_COMMON_TRANSFERFIXTURE_H
#define VELLUMO_TESTS_COMMON_TRANSFERFIXTURE_H

#include "tests/common/servicefixture.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class SnapshotEntry;
class SyncRequest;

// A development service, a client, the account's profile (user id and drives, as a login leaves them) and both
// transfer managers pointed at the service, with a temporary folder for local files.
class TransferFixture {
public:
    TransferFixture();
    ~TransferFixture();
    bool start();

    ServiceFixture& fixture() { return *m_fixture; }
    DevService& service() { return m_fixture->service(); }
    VellumoUnthreaded& client() { return m_fixture->client(); }
    QString userId() const { return m_fixture->userId(); }
    QString rootId() const { return m_fixture->rootId(QStringLiteral("quilm")); }
    QString dir() const { return m_dir.path(); }

    // Writes the bytes to a file below the temporary folder (parents made) and returns its path.
    QString writeFile(const QString& relativePath, const QByteArray& content) const;
    static QByteArray readFile(const QString& path);
    // Deterministic bytes that differ at every position of a segment.
    static QByteArray pattern(qint64 size, int seed = 1);
    static QString md5(const QByteArray& data);
    // Loads the account's profile again from the service's model (after a drive changed there).
    void reloadProfile();
    // A folder entry below the parent with its cloud folder in the service's model and its directory below
    // localRoot, stored.
    SnapshotEntry* addFolder(SnapshotEntry* parent, const QString& name, const QString& localRoot);

    // Every file and folder below a directory, relative to it.
    static QStringList listing(const QString& dir);
    // The stored document row of the id: "name size folder" or "" when there is none.
    static QString documentRow(const QString& documentId);
    // Waits for the request's outcome: "complete", "failed N" or "" on a timeout.
    static QString outcome(SyncRequest* request);

private:
    std::unique_ptr<ServiceFixture> m_fixture;
    QTemporaryDir m_dir;
};

#endif // VELLUMO_TESTS_COMMON_TRANSFERFIXTURE_H

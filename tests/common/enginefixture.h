#ifndef VELLUMO_TESTS_COMMON_ENGINEFIXTURE_H
#define VELLUMO_TESTS_COMMON_ENGINEFIXTURE_H

#include "devservice/devservice.h"
#include "tests/common/servicefixture.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class SyncFolder;

// The peer and the world around a sync folder for end-to-end runs: the development service with the account (its
// authority trusted in this process only), the profile as a login leaves it, a sync root on disk with a sentinel
// directory beside it, the changes a user makes on this disk and the changes a second device makes through the
// service, faults, and the check that the disk, the service and the stored snapshot agree.
class EngineFixture {
public:
    // The client id of the second device whose changes the ports announce.
    static const QString otherDevice;

    // On a started peer (the controller's fixture brings its own); dir holds the sync root and the sentinel.
    EngineFixture(ServiceFixture& peer, const QString& dir);
    ~EngineFixture();
    // The account's profile as a login leaves it, an empty database with the account's user row (unless the
    // caller has its own), the cloud folder "Sync" (made when missing) and its local root.
    bool start(bool resetDatabase = true);

    ServiceFixture& peer() { return m_peer; }
    DevService& service() { return m_peer.service(); }
    DevModel& model() { return m_peer.service().model(); }
    QString userId() const { return m_peer.userId(); }
    QString homeRootId() const { return m_peer.rootId(QStringLiteral("quilm")); }
    // The local root of the sync folder and the id of its cloud folder ("quilm://Sync").
    QString localRoot() const { return m_localRoot; }
    // A root removed on the service and made again by the engine has a new id: this is the id now at the path.
    QString cloudRootId() const;
    QString cloudPath() const { return QStringLiteral("quilm://Sync"); }
    // A directory beside the root that nothing may ever touch.
    QString sentinel() const { return m_sentinel; }

    // This disk, paths relative to the root. A write creates the parents; an invalid time keeps the clock's.
    bool localWrite(const QString& path, const QByteArray& content, const QDateTime& modified = QDateTime()) const;
    bool localMkdir(const QString& path) const;
    bool localRemove(const QString& path) const;
    bool localRename(const QString& from, const QString& to) const;

    // The second device, through the service's model under its client id. Parents are made as needed.
    QString remoteMkdir(const QString& path);
    QString remoteWrite(const QString& path, const QByteArray& content);
    // Content added at the end of an existing document, as a stream of its own.
    bool remoteAppend(const QString& path, const QByteArray& content);
    bool remoteRemove(const QString& path);
    bool remoteRename(const QString& path, const QString& newName);
    // Into the folder at toFolder (made when missing), keeping the item's id.
    bool remoteMove(const QString& path, const QString& toFolder);
    QString remoteFolderId(const QString& path) const;

    // Faults on the matched calls: an error status with an optional "X-Error-Code", held replies, a body cut.
    int failCalls(const DevMatch& match, int status, int errorCode = -1, int count = 1);
    int holdCalls(const DevMatch& match, int count = 1);
    int cutCalls(const DevMatch& match, qint64 afterBytes, int count = 1);
    void setQuota(qint64 bytes);
    void setWriteLocked(bool locked);

    // Synchronised state written directly: the files on disk, as documents in the cloud and as the folder's
    // stored snapshot, for runs that start from a tree already in step (the rescan). Paths name files;
    // their folders are made on every side.
    bool seed(SyncFolder* folder, const QMap<QString, QByteArray>& files);

    // The three trees as "D path" / "F path size md5" lines in path order.
    QStringList localTree() const;
    QStringList remoteTree() const;
    QStringList storedTree() const;
    // Empty when the disk (markers aside; a partial download counts as a difference), the service and the
    // stored snapshot, read through a connection of its own, agree on names, sizes and checksums; otherwise
    // the three trees, printed whole.
    QString checkTrees() const;
    // Whether the sentinel directory is still empty.
    bool sentinelUntouched() const;

private:
    ServiceFixture& m_peer;
    QString m_dir;
    QString m_localRoot;
    QString m_sentinel;
    QString m_cloudRootId;
};

#endif // VELLUMO_TESTS_COMMON_ENGINEFIXTURE_H

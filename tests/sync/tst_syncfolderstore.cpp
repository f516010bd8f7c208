#include "core/cloudprofile.h"
#include "core/syncevent.h"
#include "core/synceventdiff.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "store/syncfolderdbfacade.h"
#include "sync/syncfolder.h"
#include "tests/common/testsupport.h"
#include "tests/common/treefixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

using testsupport::rows;

namespace {

const QString folderTable = QStringLiteral("syncfolder_folder_table");
const QString documentTable = QStringLiteral("syncfolder_document_table");

void addEvents(SyncFolder& folder, SnapshotEntry* entry)
{
    const QString path = entry->getPath(true);
    folder.getRemoteEvents()->addEvent(new SyncEvent(
        SyncEvent::Update, path, QStringLiteral("501"), QStringLiteral("101"), 3, QDateTime::currentDateTime(), entry));
    folder.getLocalEvents()->addEvent(
        new SyncEvent(SyncEvent::Update, path, QString(), QString(), 3, QDateTime::currentDateTime(), entry));
}

} // namespace

Q_DECLARE_METATYPE(std::function<void(SyncFolder&)>)

class TestSyncFolderStore : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<QTemporaryDir> m_base;
    QString m_local;

private slots:
    void initTestCase() { QVERIFY(testsupport::isolateHome(m_home)); }

    void init()
    {
        m_base = std::make_unique<QTemporaryDir>();
        m_local = m_base->path() + QStringLiteral("/a");
        QVERIFY(QDir().mkpath(m_local + QStringLiteral("/sub")));
        QVERIFY(testsupport::resetDatabase({ 1 }));
        CloudProfile::getInstance()->setProperty(CloudProfile::userid, QStringLiteral("1"));
    }

    void copyLeavesSourceRows_data()
    {
        using Action = std::function<void(SyncFolder&)>;
        QTest::addColumn<Action>("action");
        QTest::newRow("run taken up") << Action([](SyncFolder& f) { f.setFolderState(SyncFolder::STATE_ANALYZING); });
        QTest::newRow("path watched") << Action([](SyncFolder& f) { f.addWatchedPath(QStringLiteral("sub"), true); });
        QTest::newRow("watcher paused") << Action([](SyncFolder& f) { f.pauseWatcher(); });
        QTest::newRow("watcher resumed") << Action([](SyncFolder& f) { f.resumeWatcher(); });
        QTest::newRow("cache reset asked") << Action([](SyncFolder& f) { f.ResetCache(); });
        QTest::newRow("run finished") << Action([](SyncFolder& f) {
            f.setFolderState(SyncFolder::STATE_DONE);
            f.resetRemoteFolder();
            f.resetSyncCounters();
        });
    }

    // A copy shares its root id with its source, so a snapshot rebuild of the copy would delete the source's
    // rows: the copy is made without a pending rebuild and without the source's watcher.
    void copyLeavesSourceRows()
    {
        QFETCH(std::function<void(SyncFolder&)>, action);
        SyncFolder source(m_local, QStringLiteral("quilm://Documents/a"));
        source.setInactivated(false);
        SnapshotEntry* file = treefixture::storeSubTree(source.getSnapshot());
        source.addWatchedPath(QStringLiteral("sub"), true);
        QVERIFY(source.getFileWatcher());
        addEvents(source, file);
        QCOMPARE(rows(folderTable), 2);
        QCOMPARE(rows(documentTable), 1);

        auto* copy = new SyncFolder(&source);
        QVERIFY(!copy->getFileWatcher());
        QCOMPARE(copy->getSnapshot()->getFolderId(), QStringLiteral("100"));
        action(*copy);
        delete copy;

        QCOMPARE(rows(folderTable), 2);
        QCOMPARE(rows(documentTable), 1);
        QVERIFY(source.getFileWatcher());
        QCOMPARE(source.getRemoteEvents()->getEventCount(), 1);
        QCOMPARE(source.getEntryByFilePath(QStringLiteral("sub/f.txt")), file);
    }

    // The reset replaces the snapshot the pending events point into: they are dropped first, their entries'
    // counts given back, and nothing refers to the old tree afterwards (the sanitizer build checks the rest).
    void resetWithPendingEvents()
    {
        auto folder = std::make_unique<SyncFolder>(m_local, QStringLiteral("quilm://Documents/a"));
        folder->setInactivated(false);
        SnapshotEntry* file = treefixture::storeSubTree(folder->getSnapshot());
        addEvents(*folder, file);
        QVERIFY(!file->isFree());

        QVERIFY(folder->setFolderMode(SyncFolder::UploadMode));
        QVERIFY(folder->setFolderMode(SyncFolder::DownloadMode)); // marks the cache for a rebuild
        Snapshot* old = folder->getSnapshot();
        folder->pauseWatcher(); // any watcher call carries out the pending rebuild
        QVERIFY(folder->getSnapshot() != old);
        QCOMPARE(folder->getRemoteEvents()->getEventCount(), 0);
        QCOMPARE(folder->getLocalEvents()->getEventCount(), 0);
        QVERIFY(file->isFree());
        QCOMPARE(rows(documentTable), 0);

        // Events on the new tree go with the folder, before the tree they point into.
        SnapshotEntry* fresh = folder->addEntry(QStringLiteral("g.txt"), 1, QDateTime::currentDateTime());
        addEvents(*folder, fresh);
        folder.reset();
    }
    // A followed share that this computer already synchronises takes the stored folder's settings; its snapshot
    // is made over the stored path at once, so a later watcher call does not rebuild it from the store.
    void followedShareTakesStoredSettings()
    {
        SyncFolder stored(
            m_local, QStringLiteral("Favorites://Holiday"), QStringLiteral("fav9"), SyncFolder::UpdateFavorite);
        stored.setInactivated(false);
        stored.setFolderMethod(SyncFolder::ScheduledMethod);
        QVERIFY(stored.setFolderMode(SyncFolder::UploadMode));
        QVERIFY(SyncFolderDBFacade::insertInSFTable(&stored, QStringLiteral("1")));
        treefixture::storeSubTree(stored.getSnapshot());

        Utility::Favorite record;
        record.name = QStringLiteral("Holiday");
        record.id = QStringLiteral("fav9");
        record.folderId = QStringLiteral("100");
        record.access = QStringLiteral("update");
        SyncFolder share(record);
        QCOMPARE(share.getFolderType(), SyncFolder::FavoriteFolder);
        QVERIFY(!share.isInactivated());
        QCOMPARE(share.getFolderMethod(), SyncFolder::ScheduledMethod);
        QCOMPARE(share.getFolderMode(), SyncFolder::UploadMode);
        QCOMPARE(share.getPath(), m_local);
        QCOMPARE(share.getSnapshot()->getRootPath(), m_local);
        QCOMPARE(share.getSnapshot()->getFolderId(), QStringLiteral("100"));
        share.pauseWatcher();
        share.setFolderState(SyncFolder::STATE_ANALYZING);
        QCOMPARE(rows(folderTable), 2);
        QCOMPARE(rows(documentTable), 1);

        record.name = QStringLiteral("Elsewhere");
        SyncFolder unknown(record);
        QCOMPARE(unknown.getFolderType(), SyncFolder::FollowedFavoriteFolder);
        QVERIFY(unknown.getPath().isEmpty());
        QVERIFY(unknown.isInactivated());
    }
};

QTEST_GUILESS_MAIN(TestSyncFolderStore)
#include "tst_syncfolderstore.moc"

/*
 * Checks what a favourite share's list item hands to its view, and paints list and folder rows
 * into pictures for inspection by eye. The role test runs one share per access level through
 * FavoriteListViewItem and compares texts, flag and icon. The picture test runs only when an
 * environment variable names a target folder; it fills a real list view and a small stack of
 * SyncFolder rows. Items and rows hold plain pointers, so the shares and folders are declared
 * before what shows them and outlive it.
 */
#include "core/cloudfavoritefolder.h"
#include "core/utility.h"
#include "sync/syncfolder.h"
#include "tests/common/testsupport.h"
#include "ui/views/favoritelistviewitem.h"
#include "ui/views/syncfoldertile.h"

#include <QDir>
#include <QListView>
#include <QPainter>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Saves a picture of the widget, or does nothing when the variable is unset. A failed QVERIFY
// returns from this helper only: the test is marked as failed, but its caller goes on.
void screenshot(QWidget* widget, const QString& name)
{
    const QString dir = qEnvironmentVariable("VELLUMO_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QVERIFY(widget->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
}

// Folder rows one below the other, each painted in its own state.
class RowStack : public QWidget {
public:
    // Not owned: the folders must live until the last painting is done.
    QList<QPair<SyncFolder*, QStyle::State>> rows;

protected:
    // Calls the tile's paint function directly, without a model or view. Row i starts at y = i *
    // 56, so the third row begins at 112.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        for (int i = 0; i < rows.size(); ++i)
            SyncFolderTile::paintHorizontalSync(
                rows[i].first, &painter, this, QRect(0, i * 56, 280, 56), rows[i].second);
    }
};

}

class TestFavoriteListViewItem : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests of this class. The message handler installed here stays in place
    // for all of them.
    void initTestCase()
    {
        QVERIFY(testsupport::isolateHome(m_home));
        qInstallMessageHandler(testsupport::collectMessages);
        QVERIFY(testsupport::resetDatabase({ 1 }));
    }
    // A null handler gives Qt its default message output back.
    void cleanupTestCase() { qInstallMessageHandler(nullptr); }

    // The access numbers 0 to 2 are cast to InboundAccess in the test. Only the middle row is
    // synced, so both values of the flag pass through the item.
    void roles_data()
    {
        QTest::addColumn<int>("access");
        QTest::addColumn<bool>("synced");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("icon");
        QTest::newRow("read") << 0 << false << "ZozEdeda (only download)"
                              << "folder_fav35.png";
        QTest::newRow("create") << 1 << true << "ZozEdeda+ (Upload possible)"
                                << "folder_fav_wsplus_35.png";
        QTest::newRow("update") << 2 << false << "Collaboration (Full sync possible)"
                                << "folder_fav_coll_35.png";
    }
    void roles()
    {
        QFETCH(int, access);
        QFETCH(bool, synced);
        QFETCH(QString, type);
        QFETCH(QString, icon);
        CloudFavoriteFolder share(
            CloudFavoriteFolder::InboundAccess(access), QStringLiteral("<i>Plans</i>"), QStringLiteral("fav-1"));
        share.setSharingUserName(QStringLiteral("anna"));
        // The item is built on the address of a local share, which is declared first and therefore
        // destroyed after it.
        FavoriteListViewItem item(&share, synced);
        QCOMPARE(item.getCloudFavoriteFolder(), &share);
        QCOMPARE(item.isSynced(), synced);
        // The item answers under fixed role numbers: 356 name, 357 icon, 358 sharing user, 359
        // access text, 360 synced flag. The name must come back with its markup characters
        // untouched.
        QCOMPARE(item.data(356).toString(), QStringLiteral("<i>Plans</i>"));
        QCOMPARE(item.data(358).toString(), QStringLiteral("anna"));
        QCOMPARE(item.data(359).toString(), type);
        QCOMPARE(item.data(360).toBool(), synced);
        const QIcon shown = item.data(357).value<QIcon>();
        QVERIFY(!shown.isNull());
        // QIcon has no comparison operator, so the icon is rendered at 35 by 35 and its image
        // compared with that of the expected resource.
        QCOMPARE(shown.pixmap(35, 35).toImage(),
            Utility::getPixmap(QStringLiteral(":/vellumo/resources/Icons for Vellumo/") + icon).toImage());
        ListViewFavoriteDelegate delegate;
        // The row size is fixed: it comes out even for a default option and an invalid index.
        QCOMPARE(delegate.sizeHint(QStyleOptionViewItem(), QModelIndex()), QSize(340, 55));
    }

    void screenshots()
    {
        if (qEnvironmentVariableIsEmpty("VELLUMO_SCREENSHOT_DIR"))
            QSKIP("VELLUMO_SCREENSHOT_DIR names no folder");
        // Keeps the shares alive, since the items get only the raw pointer. It stands before the
        // model so that it is destroyed after the model and its items.
        QList<std::shared_ptr<CloudFavoriteFolder>> shares;
        QStandardItemModel model;
        for (int access = 0; access < 3; ++access) {
            shares << std::make_shared<CloudFavoriteFolder>(CloudFavoriteFolder::InboundAccess(access),
                QStringLiteral("Holiday photos of a rather long name %1").arg(access),
                QStringLiteral("f%1").arg(access));
            shares.last()->setSharingUserName(QStringLiteral("anna"));
            // The model takes ownership of the item. Only the share with access 1 is shown as
            // synced.
            model.appendRow(new FavoriteListViewItem(shares.last().get(), access == 1));
        }
        ListViewFavoriteDelegate delegate;
        QListView list;
        list.setModel(&model);
        list.setItemDelegate(&delegate);
        list.resize(360, 180);
        list.show();
        // Grabbing waits until the list is on screen, so its rows have been laid out for the real
        // window size.
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        screenshot(&list, QStringLiteral("favorite-list"));

        std::unique_ptr<SyncFolder> done(new SyncFolder(QStringLiteral("/h/Docs"), QStringLiteral("quilm://Docs")));
        done->setName(QStringLiteral("Documents"));
        done->setInactivated(false);
        done->setFolderState(SyncFolder::STATE_DONE);
        std::unique_ptr<SyncFolder> busy(new SyncFolder(QStringLiteral("/h/Busy"), QStringLiteral("quilm://Busy")));
        busy->setName(QStringLiteral("Busy"));
        busy->setInactivated(false);
        busy->setFolderState(SyncFolder::STATE_SYNCING);
        // One request and 2048 bytes, of which 1024 are then taken off the remainder, so this row
        // is painted in the middle of a transfer.
        busy->incrementSyncRequests();
        busy->incrementSyncSize(2048);
        busy->decrementSyncSizeRemaining(1024, false);
        // Never activated here: a new folder starts out inactivated, which is the state this row
        // is to show.
        std::unique_ptr<SyncFolder> off(new SyncFolder(QStringLiteral("/h/Off"), QStringLiteral("quilm://Off")));
        off->setName(QStringLiteral("Inactive"));
        std::unique_ptr<SyncFolder> scheduled(new SyncFolder(QStringLiteral("/h/S"), QStringLiteral("quilm://S")));
        scheduled->setName(QStringLiteral("Scheduled"));
        scheduled->setInactivated(false);
        scheduled->setFolderMethod(SyncFolder::ScheduledMethod);
        scheduled->setFolderState(SyncFolder::STATE_DONE);
        RowStack stack;
        const QStyle::State plain = QStyle::State_Enabled;
        // Two folders appear twice, without and with the mouse over them, to show how hovering
        // changes the row.
        stack.rows = { { done.get(), plain }, { done.get(), plain | QStyle::State_MouseOver }, { busy.get(), plain },
            { off.get(), plain }, { off.get(), plain | QStyle::State_MouseOver }, { scheduled.get(), plain } };
        // Six rows of 56 pixels give a height of 336, just what RowStack paints.
        stack.resize(280, 56 * stack.rows.size());
        screenshot(&stack, QStringLiteral("folder-rows"));
    }

private:
    QTemporaryDir m_home;
};

QTEST_MAIN(TestFavoriteListViewItem)
#include "tst_favoritelistviewitem.moc"

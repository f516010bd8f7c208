/*
 * Checks the tile widget in its two states: without a folder it has a fixed size of 100 by 100 and
 * can still be painted; with a folder it takes its size from that folder and paints more than
 * plain background.
 */
#include "sync/syncfolder.h"
#include "tests/common/screenshot.h"
#include "ui/views/syncfolderwidget.h"

#include <QtTest>

#include <memory>

class TestSyncFolderWidget : public QObject {
    Q_OBJECT

private slots:
    void sizeAndPaint()
    {
        SyncFolderWidget widget;
        QCOMPARE(widget.sizeHint(), QSize(100, 100));
        QCOMPARE(widget.getSyncFolder(), static_cast<SyncFolder*>(nullptr));
        QVERIFY(!widget.grab().isNull());

        auto folder = std::make_unique<SyncFolder>(QStringLiteral("/home/u/Docs"), QStringLiteral("quilm://Docs"));
        widget.setSyncFolder(folder.get());
        QCOMPARE(widget.getSyncFolder(), folder.get());
        QCOMPARE(widget.sizeHint(), folder->sizeHint());
        widget.resize(widget.sizeHint());
        // The tile is painted through the folder's painter: something other than the empty widget shows.
        const QImage tile = widget.grab().toImage();
        // Size and format are copied from the grab because QImage also compares as different when
        // just one of those differs.
        QImage empty(tile.size(), tile.format());
        empty.fill(widget.palette().window().color());
        QVERIFY(tile != empty);
        testsupport::screenshot(&widget, QStringLiteral("syncfolderwidget"));
    }
};

QTEST_MAIN(TestSyncFolderWidget)
#include "tst_syncfolderwidget.moc"

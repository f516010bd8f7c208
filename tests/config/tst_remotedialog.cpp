/*
 * Shows RemoteDialog on its own and checks how it is left, what it then reports, and how its texts
 * and picture look. makeDialog fills a dialog with sample texts, and child finds its widgets by
 * object name, so these tests rely on the names given inside the dialog. The dialogs are opened
 * with show() instead of a blocking call, which lets the test body send the clicks itself and read
 * result() afterwards.
 */
#include "tests/common/screenshot.h"
#include "ui/dialogs/remotedialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// The caller owns the dialog, so it goes away at the end of the test even when a check fails and
// returns early.
std::unique_ptr<RemoteDialog> makeDialog(bool showSyncOption,
    QString title = QStringLiteral("Syncing the folder Holiday"),
    QString message = QStringLiteral("A new folder will be created in your 'Pictures' folder"),
    QString folderName = QStringLiteral("Holiday"))
{
    QString language = QStringLiteral("en");
    QString extra = QStringLiteral("/home/someone/Pictures/Holiday");
    return std::make_unique<RemoteDialog>(language, message, title, extra, true, folderName, showSyncOption, nullptr);
}

// findChild looks through the whole widget tree and gives null unless both the name and the type T
// match. The tests use the result at once, so a widget renamed or given another class in the
// dialog has to be changed here too.
template <typename T> T* child(QDialog& dialog, const char* name) { return dialog.findChild<T*>(QLatin1String(name)); }

}

class TestRemoteDialog : public QObject {
    Q_OBJECT

private slots:
    // How the dialog is left, and what the caller then reads.
    void answer_data()
    {
        QTest::addColumn<bool>("showSyncOption");
        QTest::addColumn<bool>("untick");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("hotsync");
        // The results are QDialog's codes, 1 for Accepted and 0 for Rejected. Without the sync
        // option the flag is false although the hidden box is still ticked.
        QTest::newRow("no sync option, OK") << false << false << "ok" << 1 << false;
        QTest::newRow("sync option untouched, OK") << true << false << "ok" << 1 << true;
        QTest::newRow("sync option cleared, OK") << true << true << "ok" << 1 << false;
        // The flag follows the box and not the button: after Cancel it is still true, so a caller
        // has to look at the result first.
        QTest::newRow("Cancel") << true << false << "cancel" << 0 << true;
        QTest::newRow("window closed") << true << false << "close" << 0 << true;
    }

    void answer()
    {
        QFETCH(bool, showSyncOption);
        QFETCH(bool, untick);
        QFETCH(QString, how);
        QFETCH(int, result);
        QFETCH(bool, hotsync);
        auto dialog = makeDialog(showSyncOption);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        auto* box = child<QCheckBox>(*dialog, "chbSync");
        // isVisible() is true only when the window around the box is shown too, hence the wait
        // before this check.
        QCOMPARE(box->isVisible(), showSyncOption);
        QVERIFY(box->isChecked());
        // A check box reacts to clicks on its indicator and text, not on empty space beside them,
        // so the click goes 5 pixels from the left edge instead of to the centre.
        if (untick)
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
        if (how == QLatin1String("ok"))
            QTest::mouseClick(child<QPushButton>(*dialog, "okButton"), Qt::LeftButton);
        else if (how == QLatin1String("cancel"))
            QTest::mouseClick(child<QPushButton>(*dialog, "btnCancel"), Qt::LeftButton);
        else
            dialog->close();
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), result);
        QCOMPARE(dialog->isFolderHotsync(), hotsync);
    }

    // The picture only decorates: a click neither closes the dialog nor changes the answer.
    void pictureClick()
    {
        auto dialog = makeDialog(true);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QTest::mouseClick(child<QToolButton>(*dialog, "folderLinkBtn"), Qt::LeftButton);
        QVERIFY(dialog->isVisible());
        // 0 is also the result of a dialog not answered yet, so the visibility check above is what
        // shows that the click closed nothing.
        QCOMPARE(dialog->result(), 0);
        QVERIFY(dialog->isFolderHotsync());
        QTest::mouseClick(child<QPushButton>(*dialog, "okButton"), Qt::LeftButton);
        QCOMPARE(dialog->result(), 1);
    }

    // Names from the service are shown as written, never as markup; the size follows the contents only.
    void textsAndLooks()
    {
        auto dialog = makeDialog(true, QStringLiteral("Syncing the folder <b>x</b>"),
            QStringLiteral("Your files in <i>y</i> stay"), QStringLiteral("<b>x</b>"));
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        auto* title = child<QLabel>(*dialog, "productNameLabel");
        auto* message = child<QLabel>(*dialog, "label");
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Sync <b>x</b>"));
        QCOMPARE(title->text(), QStringLiteral("Syncing the folder <b>x</b>"));
        // text() returns the same string whether or not it is rendered as markup, so the format
        // has to be checked separately.
        QCOMPARE(title->textFormat(), Qt::PlainText);
        QCOMPARE(message->text(), QStringLiteral("Your files in <i>y</i> stay"));
        QCOMPARE(message->textFormat(), Qt::PlainText);
        QVERIFY(title->wordWrap());
        QCOMPARE(title->font().pixelSize(), 11);
        QVERIFY(title->font().bold());
        QCOMPARE(message->font().pixelSize(), 10);
        QCOMPARE(
            child<QCheckBox>(*dialog, "chbSync")->text(), QStringLiteral("Make the pictures folder bidirectional."));
        QCOMPARE(child<QPushButton>(*dialog, "okButton")->text(), QStringLiteral("OK"));
        QCOMPARE(child<QPushButton>(*dialog, "btnCancel")->text(), QStringLiteral("Cancel"));
        QVERIFY(!child<QPushButton>(*dialog, "okButton")->styleSheet().isEmpty());
        auto* picture = child<QToolButton>(*dialog, "folderLinkBtn");
        QCOMPARE(picture->size(), QSize(90, 90));
        QVERIFY(!picture->icon().isNull());
        // An icon made from a missing image file need not be null, so a pixmap is requested to
        // prove that there is a picture.
        QVERIFY(!picture->icon().pixmap(90, 90).isNull());
        QCOMPARE(dialog->layout()->sizeConstraint(), QLayout::SetFixedSize);
        // SetFixedSize ties both limits to the layout's size hint, which leaves the user nothing
        // to resize.
        QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
        testsupport::screenshot(dialog.get(), QStringLiteral("remotedialog-sync-option"));
        auto plain = makeDialog(false);
        plain->show();
        QVERIFY(QTest::qWaitForWindowExposed(plain.get()));
        testsupport::screenshot(plain.get(), QStringLiteral("remotedialog-plain"));
    }
};

QTEST_MAIN(TestRemoteDialog)
#include "tst_remotedialog.moc"

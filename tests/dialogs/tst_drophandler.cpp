/*
 * Sends hand-made drag, drop, hover and mouse events to widgets that have a DropEventHandler
 * installed as event filter, and checks its signals, the style it sets and what still reaches the
 * widget. The handler chooses its behaviour by the widget's object name, so each test names its
 * Zone before sending anything. Pages it opens end up in a UrlRecorder instead of a browser. The
 * last test is separate and covers SyncFolderNotFoundDialog.
 */
#include "core/utility.h"
#include "ui/dialogs/dropeventhandler.h"
#include "ui/dialogs/syncfoldernotfounddialog.h"

#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Receives the https addresses given to QDesktopServices. The method is called by its name,
// "open", so it must stay a slot that takes one QUrl.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

// Counts what reaches the widget after the filter.
class Zone : public QWidget {
public:
    // QApplication passes a drag enter only to widgets that accept drops; without this neither the
    // filter nor the zone would see one.
    Zone() { setAcceptDrops(true); }
    QList<QEvent::Type> seen;

protected:
    // A drop zone of the window takes what the filter accepted; the plain widget would ignore it.
    void dragEnterEvent(QDragEnterEvent*) override { }
    void dropEvent(QDropEvent*) override { }
    bool event(QEvent* e) override
    {
        // An event the filter swallows never gets here, so a type found in the list proves that
        // the filter let it through.
        seen << e->type();
        return QWidget::event(e);
    }
};

// Text starting with "https:" stays a web address, and anything else becomes a file: URL. The
// caller owns the result; the tests keep it in a unique_ptr.
QMimeData* urlData(const QStringList& paths)
{
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << (path.startsWith(QLatin1String("https:")) ? QUrl(path) : QUrl::fromLocalFile(path));
    data->setUrls(urls);
    return data;
}

bool dragEnter(QWidget* widget, QMimeData* data)
{
    QDragEnterEvent event(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    // Cleared so that a true result can only come from the filter: Zone's own handler leaves the
    // flag as it finds it.
    event.setAccepted(false);
    QApplication::sendEvent(widget, &event);
    return event.isAccepted();
}

// QApplication delivers a drop to the widget that last accepted a drag enter, so an accepted
// dragEnter() on the same widget has to come first.
void drop(QWidget* widget, QMimeData* data)
{
    QDropEvent event(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Does nothing unless VELLUMO_SCREENSHOT_DIR is set. The folder must exist already, as saving does
// not create it.
void screenshot(QWidget* widget, const QString& name)
{
    const QString dir = qEnvironmentVariable("VELLUMO_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        widget->grab().save(dir + QStringLiteral("/") + name + QStringLiteral(".png"));
}

}

class TestDropHandler : public QObject {
    Q_OBJECT

    UrlRecorder m_urls;

private slots:
    // The registration holds for the whole process, so the recorder is a member that lives as long
    // as the test object.
    void initTestCase() { QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_urls, "open"); }

    void dropZone_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("drop widget") << "dropWidget";
        QTest::newRow("status grid") << "statusGridContainer_2";
    }

    void dropZone()
    {
        QFETCH(QString, name);
        DropEventHandler handler;
        Zone zone;
        zone.setObjectName(name);
        zone.resize(200, 60);
        zone.installEventFilter(&handler);
        handler.setStyleSheet(name);
        // Comparing two truth values covers both rows: the padding must be present for the status
        // grid and absent for the drop widget.
        QVERIFY(handler.getNormalStyle().startsWith(QLatin1String("padding-top: 3px;"))
            == (name == QLatin1String("statusGridContainer_2")));
        QSignalSpy dropped(&handler, &DropEventHandler::sendDropEvent);
        QSignalSpy folders(&handler, &DropEventHandler::sendDropFolderEvent);

        std::unique_ptr<QMimeData> files(urlData({ "/tmp/b.txt", "/tmp/a.txt", "https://example.org/x" }));
        QVERIFY(dragEnter(&zone, files.get()));
        QCOMPARE(zone.styleSheet(), handler.getAllowStyle());
        screenshot(&zone, name + QStringLiteral("-allowed"));
        drop(&zone, files.get());
        QCOMPARE(dropped.count(), 1);
        // The order of the drag is kept, b before a. The web address has no local path and arrives
        // as an empty string, so the list still has three entries.
        QCOMPARE(dropped.at(0).value(0).toStringList(), (QStringList { "/tmp/b.txt", "/tmp/a.txt", "" }));
        QCOMPARE(zone.styleSheet(), handler.getNormalStyle());
        screenshot(&zone, name + QStringLiteral("-rest"));

        // One refusal per call, and the refused drop resets the zone too.
        handler.setState(DropEventHandler::DropBlocked);
        // Even a blocked zone accepts the enter. Otherwise no drop would follow, and it is the
        // drop that puts the state back to DropAllowed.
        QVERIFY(dragEnter(&zone, files.get()));
        QCOMPARE(zone.styleSheet(), handler.getBlockStyle());
        screenshot(&zone, name + QStringLiteral("-blocked"));
        drop(&zone, files.get());
        QCOMPARE(dropped.count(), 1);
        QCOMPARE(handler.getState(), DropEventHandler::DropAllowed);
        QCOMPARE(zone.styleSheet(), handler.getNormalStyle());
        // The same data again, now taken: the count goes from 1 to 2, so the block lasted for one
        // drop only.
        QVERIFY(dragEnter(&zone, files.get()));
        drop(&zone, files.get());
        QCOMPARE(dropped.count(), 2);

        // Something without addresses colours the zone but is not taken.
        QMimeData text;
        text.setText(QStringLiteral("words"));
        QVERIFY(!dragEnter(&zone, &text));
        QCOMPARE(zone.styleSheet(), handler.getAllowStyle());
        QCOMPARE(folders.count(), 0);
        // The handler acts on a drop but does not swallow it.
        QVERIFY(zone.seen.contains(QEvent::Drop));
    }

    void folderDropTarget()
    {
        DropEventHandler handler;
        Zone target;
        target.setObjectName(QStringLiteral("syncDropWidget"));
        target.installEventFilter(&handler);
        // Blocking has no effect on this target: the drop below is still reported, and through
        // sendDropFolderEvent alone.
        handler.setState(DropEventHandler::DropBlocked);
        QSignalSpy dropped(&handler, &DropEventHandler::sendDropEvent);
        QSignalSpy folders(&handler, &DropEventHandler::sendDropFolderEvent);
        std::unique_ptr<QMimeData> data(urlData({ "/tmp/one", "/tmp/two" }));
        QVERIFY(dragEnter(&target, data.get()));
        drop(&target, data.get());
        QCOMPARE(dropped.count(), 0);
        QCOMPARE(folders.count(), 1);
        QCOMPARE(folders.at(0).value(0).toStringList(), (QStringList { "/tmp/one", "/tmp/two" }));
        // Everything else reaches the widget, so it still paints and takes its clicks.
        target.resize(50, 50);
        // Forgets the drag events, so what is found below comes from the paint and the click. The
        // widget is never shown, hence the paint event sent by hand.
        target.seen.clear();
        QPaintEvent paint(QRect(0, 0, 50, 50));
        QApplication::sendEvent(&target, &paint);
        QTest::mouseClick(&target, Qt::LeftButton);
        QVERIFY(target.seen.contains(QEvent::Paint));
        QVERIFY(target.seen.contains(QEvent::MouseButtonPress));
    }

    void loginArea_data()
    {
        QTest::addColumn<QString>("web");
        QTest::addColumn<QString>("page");
        QTest::newRow("web address") << "https://www.example.org/"
                                     << "https://www.example.org/en/register";
        // With or without the closing slash the page is the same, so exactly one slash stands
        // before "en/register".
        QTest::newRow("without its slash") << "https://www.example.org"
                                           << "https://www.example.org/en/register";
        // Never the relative "/en/register", which no browser can open.
        QTest::newRow("none set") << QString() << webBaseUrl + QStringLiteral("en/register");
    }

    void loginArea()
    {
        QFETCH(QString, web);
        QFETCH(QString, page);
        DropEventHandler handler;
        handler.setWebAddress(web);
        Zone login;
        login.setObjectName(QStringLiteral("bottomLoginWidget"));
        login.installEventFilter(&handler);
        QSignalSpy entered(&handler, &DropEventHandler::sendLoginEvent);
        QEvent enter(QEvent::Enter);
        QEvent leave(QEvent::Leave);
        // Entering and leaving use the same signal, with true for enter and false for leave.
        QApplication::sendEvent(&login, &enter);
        QApplication::sendEvent(&login, &leave);
        QCOMPARE(entered.count(), 2);
        QCOMPARE(entered.at(0).value(0).toBool(), true);
        QCOMPARE(entered.at(1).value(0).toBool(), false);
        // The recorder is shared by all rows; without this the second row would also find the
        // first row's page.
        m_urls.urls.clear();
        // A press without a release is enough to open the page, and the widget still gets the
        // press.
        QTest::mousePress(&login, Qt::LeftButton);
        QCOMPARE(m_urls.urls, QList<QUrl> { QUrl(page) });
        QVERIFY(login.seen.contains(QEvent::MouseButtonPress));
    }

    // A name the handler does not know: no signal, the widget's own style stays, and the drag
    // enter is passed on.
    void otherWidgetsUntouched()
    {
        DropEventHandler handler;
        Zone other;
        other.setObjectName(QStringLiteral("somethingElse"));
        other.setStyleSheet(QStringLiteral("color: red;"));
        other.installEventFilter(&handler);
        QSignalSpy dropped(&handler, &DropEventHandler::sendDropEvent);
        std::unique_ptr<QMimeData> data(urlData({ "/tmp/x" }));
        dragEnter(&other, data.get());
        drop(&other, data.get());
        QCOMPARE(dropped.count(), 0);
        QCOMPARE(other.styleSheet(), QStringLiteral("color: red;"));
        QVERIFY(other.seen.contains(QEvent::DragEnter));
    }

    void folderNotFoundNotice()
    {
        SyncFolderNotFoundDialog dialog;
        dialog.setTitle(QStringLiteral("T"));
        dialog.setText(QStringLiteral("X"));
        dialog.setFolderPath(QStringLiteral("/p"));
        dialog.setInfoText(QStringLiteral("I"));
        QStringList texts;
        for (const char* name : { "lblTitle", "lblText", "lblPath", "lblInfoText" })
            texts << dialog.findChild<QLabel*>(QLatin1String(name))->text();
        // Read after all four setters have run: the labels show the fixed title and three empty
        // texts, not the values that were set.
        QCOMPARE(texts, (QStringList { "Sync Folder Removed", "", "", "" }));
        QCOMPARE(dialog.size(), QSize(487, 361));
        dialog.show();
        screenshot(&dialog, QStringLiteral("folder-not-found"));
        for (const char* name : { "btnInactivate", "btnRestore" }) {
            dialog.findChild<QPushButton*>(QLatin1String(name))->click();
            // Neither button closes the notice. Only close() ends it, and QDialog treats that as a
            // rejection.
            QVERIFY(dialog.isVisible());
        }
        dialog.close();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(TestDropHandler)
#include "tst_drophandler.moc"

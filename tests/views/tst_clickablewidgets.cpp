/*
 * Drives the clickable widgets and the drop target with synthetic events and checks three things:
 * which signals came out, what Qt's own handling left behind, and how the widget looks. Signals
 * are counted by spies connected before the event is sent, so the number of emissions is tested as
 * well as their presence. The line edit tests share a window fixture that must be shown and active
 * before focus can be tested. The drop tests send an enter event first and let a drop or a leave
 * follow only when the enter was accepted.
 */
#include "tests/common/screenshot.h"
#include "ui/views/clickablegroupbox.h"
#include "ui/views/clickablelabel.h"
#include "ui/views/clickablelineedit.h"
#include "ui/views/clickablelistview.h"
#include "ui/views/clickablespacelineedit.h"
#include "ui/views/clickabletableview.h"
#include "ui/views/clickablewidgets.h"
#include "ui/views/draganddropwidget.h"

#include <QApplication>
#include <QLabel>
#include <QMimeData>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// The four signals of both line edits, counted in the order clicked, enter, space, tab.
struct LineEditSpies {
    // The signals belong to each concrete class and not to QLineEdit, so the edit has to arrive
    // here with its own type for the member pointers to resolve.
    template <typename Edit>
    explicit LineEditSpies(Edit* edit)
        : clicked(edit, &Edit::onMouseClicked)
        , enter(edit, &Edit::onEnterPressed)
        , space(edit, &Edit::onSpacePressed)
        , tab(edit, &Edit::onTabPressed)
    {
    }
    // The order here has to match the lists in the "expected" column, because the comparison is by
    // position.
    QList<int> counts() const { return { clicked.count(), enter.count(), space.count(), tab.count() }; }
    QSignalSpy clicked;
    QSignalSpy enter;
    QSignalSpy space;
    QSignalSpy tab;
};

// A window with the line edit under test and a second field to move the focus to.
struct LineEditWindow {
    // The concrete type is known only inside each branch, so the spies are made there, before the
    // edit is kept as a plain QLineEdit pointer. Both edits are children of the window, which
    // deletes them.
    explicit LineEditWindow(bool spaceEdit)
    {
        auto* layout = new QVBoxLayout(&window);
        if (spaceEdit) {
            auto* typed = new ClickableSpaceLineEdit(&window);
            edit = typed;
            spies = std::make_unique<LineEditSpies>(typed);
        } else {
            auto* typed = new ClickableLineEdit(&window);
            edit = typed;
            spies = std::make_unique<LineEditSpies>(typed);
        }
        // Created after the edit under test, so it comes next in the tab order and receives the
        // focus when Tab is pressed there.
        other = new QLineEdit(&window);
        layout->addWidget(edit);
        layout->addWidget(other);
    }
    // Returns false if the window does not become active in time or the edit does not take the
    // focus. The order matters, since hasFocus() is true only inside the active window. The spies
    // are already counting, so a signal emitted while the focus arrives would upset the counts of
    // the test.
    bool show()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        if (!QTest::qWaitForWindowActive(&window)) {
            return false;
        }
        edit->setFocus(Qt::OtherFocusReason);
        return edit->hasFocus();
    }
    QWidget window;
    QLineEdit* edit = nullptr;
    QLineEdit* other = nullptr;
    // Declared after the window, so the spies are destroyed first, while the edit they watch still
    // exists.
    std::unique_ptr<LineEditSpies> spies;
};

// The caller owns the returned event. The event only points to the mime data, which therefore has
// to outlive it.
QDragEnterEvent* dragEnter(QWidget* target, QMimeData* data)
{
    return new QDragEnterEvent(target->rect().center(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
}

}

// Qt Test runs a slot once for each row that the slot of the same name with the suffix _data has
// added.
class TestClickableWidgets : public QObject {
    Q_OBJECT

private slots:
    void lineEditKeysAndFocus_data();
    void lineEditKeysAndFocus();
    void lineEditClick_data();
    void lineEditClick();
    void pressEmitsClicked();
    void clickableWidgetsPaintsItsSheet();
    void tableViewHover_data();
    void tableViewHover();
    void listViewPress();
    void dropTarget_data();
    void dropTarget();
    void dropTargetScreenshot();
};

// Builds nine rows for each of the two edits, 18 in all. Only the Space row expects different
// results from them; the other eight hold for both.
void TestClickableWidgets::lineEditKeysAndFocus_data()
{
    QTest::addColumn<bool>("spaceEdit");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QList<int>>("expected"); // clicked, enter, space, tab
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("keepsFocus");

    for (bool spaceEdit : { false, true }) {
        const char* name = spaceEdit ? "space edit" : "line edit";
        // The plain edit types the space and emits nothing, so "ab" becomes "ab ". The space edit
        // emits its signal once and leaves the text at "ab".
        QTest::addRow("%s: Space", name) << spaceEdit << "Space" << QList<int> { 0, 0, spaceEdit ? 1 : 0, 0 }
                                         << (spaceEdit ? "ab" : "ab ") << true;
        QTest::addRow("%s: Return", name) << spaceEdit << "Return" << QList<int> { 0, 1, 0, 0 } << "ab" << true;
        QTest::addRow("%s: Enter", name) << spaceEdit << "Enter" << QList<int> { 0, 1, 0, 0 } << "ab" << true;
        QTest::addRow("%s: letter", name) << spaceEdit << "c" << QList<int> { 0, 0, 0, 0 } << "abc" << true;
        // One Tab press has to count once in total, although it reaches the edit as a key and also
        // takes the focus away. The "focus to Tab" row pins the other half: losing the focus for a
        // Tab reason emits nothing by itself.
        QTest::addRow("%s: Tab", name) << spaceEdit << "Tab" << QList<int> { 0, 0, 0, 1 } << "ab" << false;
        QTest::addRow("%s: Tab not moving focus", name)
            << spaceEdit << "Tab to handler" << QList<int> { 0, 0, 0, 1 } << "ab" << true;
        // No Tab key is involved here, yet onTabPressed is expected: losing the focus to a mouse
        // click or to another window is reported by the same signal.
        QTest::addRow("%s: focus to a click elsewhere", name)
            << spaceEdit << "mouse focus" << QList<int> { 0, 0, 0, 1 } << "ab" << false;
        QTest::addRow("%s: focus to another window", name)
            << spaceEdit << "window focus" << QList<int> { 0, 0, 0, 1 } << "ab" << false;
        QTest::addRow("%s: focus to Tab", name)
            << spaceEdit << "tab focus" << QList<int> { 0, 0, 0, 0 } << "ab" << false;
    }
}

void TestClickableWidgets::lineEditKeysAndFocus()
{
    QFETCH(bool, spaceEdit);
    QFETCH(QString, action);
    QFETCH(QList<int>, expected);
    QFETCH(QString, text);
    QFETCH(bool, keepsFocus);

    LineEditWindow form(spaceEdit);
    QVERIFY(form.show());
    // setText() leaves the cursor at the end, so a typed character is appended: C turns "ab" into
    // "abc".
    form.edit->setText(QStringLiteral("ab"));
    QCOMPARE(form.edit->focusPolicy(), Qt::StrongFocus);

    if (action == QLatin1String("Space")) {
        QTest::keyClick(form.edit, Qt::Key_Space);
    } else if (action == QLatin1String("Return")) {
        QTest::keyClick(form.edit, Qt::Key_Return);
    } else if (action == QLatin1String("Enter")) {
        // Qt::Key_Enter is the key on the numeric keypad and distinct from Qt::Key_Return, so each
        // needs its own row.
        QTest::keyClick(form.edit, Qt::Key_Enter, Qt::KeypadModifier);
    } else if (action == QLatin1String("c")) {
        QTest::keyClick(form.edit, Qt::Key_C);
    } else if (action == QLatin1String("Tab")) {
        QTest::keyClick(form.edit, Qt::Key_Tab);
    } else if (action == QLatin1String("Tab to handler")) {
        // A Tab that reaches the key handler, as one forwarded by a completer does.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        // The handler is protected in QLineEdit, so it is called by name through the meta-object,
        // which works only while the edit's class declares it invokable. If it did not, nothing
        // would run and the row would fail on its expected count of 1. Calling the handler
        // directly bypasses QWidget::event(), where Tab moves the focus, so the edit keeps it.
        QMetaObject::invokeMethod(form.edit, "keyPressEvent", Q_ARG(QKeyEvent*, &tab));
    } else if (action == QLatin1String("mouse focus")) {
        form.other->setFocus(Qt::MouseFocusReason);
    } else if (action == QLatin1String("window focus")) {
        form.other->setFocus(Qt::ActiveWindowFocusReason);
    } else if (action == QLatin1String("tab focus")) {
        form.other->setFocus(Qt::TabFocusReason);
    }

    // All four counts are compared together, so a signal that should have stayed silent fails the
    // row too.
    QCOMPARE(form.spies->counts(), expected);
    QCOMPARE(form.edit->text(), text);
    QCOMPARE(form.edit->hasFocus(), keepsFocus);
}

void TestClickableWidgets::lineEditClick_data()
{
    // The text "hello world" has 11 characters and the cursor starts behind the last one. A press
    // at the left edge moves it to 0 in the plain edit, while in the space edit it stays at 11.
    QTest::addColumn<bool>("spaceEdit");
    QTest::addColumn<int>("cursor");

    QTest::newRow("line edit places the cursor") << false << 0;
    QTest::newRow("space edit keeps the cursor") << true << 11;
}

void TestClickableWidgets::lineEditClick()
{
    QFETCH(bool, spaceEdit);
    QFETCH(int, cursor);

    LineEditWindow form(spaceEdit);
    QVERIFY(form.show());
    form.edit->setText(QStringLiteral("hello world"));
    form.edit->setCursorPosition(11);
    // Only a press is sent, with no release, so the signal has to come from the press. One pixel
    // from the left edge is in front of the first letter, far from the cursor at 11.
    QTest::mousePress(form.edit, Qt::LeftButton, Qt::NoModifier, QPoint(1, form.edit->height() / 2));
    QCOMPARE(form.spies->counts(), QList<int>({ 1, 0, 0, 0 }));
    QCOMPARE(form.edit->cursorPosition(), cursor);
}

// Each widget gets a left press, a release and a right press, and has to emit exactly twice:
// either button counts, and the release adds nothing.
void TestClickableWidgets::pressEmitsClicked()
{
    ClickableWidgets widget;
    ClickableGroupBox groupBox;
    ClickableLabel label;
    label.setText(QStringLiteral("Help"));
    label.setToolTip(QStringLiteral("What a WebShare name is"));
    QSignalSpy widgetSpy(&widget, &ClickableWidgets::onMouseClicked);
    QSignalSpy groupBoxSpy(&groupBox, &ClickableGroupBox::onMouseClicked);
    QSignalSpy labelSpy(&label, &ClickableLabel::onMouseClicked);

    // The element type is spelled out because the three addresses have different types, from which
    // a braced list could not deduce a common one.
    for (QWidget* target : std::initializer_list<QWidget*> { &widget, &groupBox, &label }) {
        target->resize(80, 40);
        QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        QTest::mousePress(target, Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
    }
    QCOMPARE(widgetSpy.count(), 2);
    QCOMPARE(groupBoxSpy.count(), 2);
    QCOMPARE(labelSpy.count(), 2);
}

// A plain QWidget subclass does not draw a style sheet background unless its paint event asks the
// style for it, so the middle pixel of a grabbed image is checked. The selector matches the class
// name known to the meta-object.
void TestClickableWidgets::clickableWidgetsPaintsItsSheet()
{
    ClickableWidgets widget;
    widget.setStyleSheet(QStringLiteral("ClickableWidgets { background-color: rgb(250, 0, 0); }"));
    widget.resize(40, 20);
    const QImage image = widget.grab().toImage();
    QCOMPARE(image.pixelColor(20, 10), QColor(250, 0, 0));
}

void TestClickableWidgets::tableViewHover_data()
{
    QTest::addColumn<bool>("overCell");

    QTest::newRow("filled cell") << true;
    QTest::newRow("below the last row") << false;
}

void TestClickableWidgets::tableViewHover()
{
    QFETCH(bool, overCell);

    // Two rows fill only the top of a view 400 pixels high, which leaves room below them for the
    // position that hits no cell.
    QStandardItemModel model(2, 2);
    ClickableTableView view;
    view.setModel(&model);
    view.resize(400, 400);
    view.show();
    // Without mouse tracking a widget gets no moves while all buttons are up. An item view
    // receives its mouse events through the viewport, so the viewport's own setting matters as
    // well as the view's.
    QVERIFY(view.hasMouseTracking());
    QVERIFY(view.viewport()->hasMouseTracking());
    QVERIFY(view.viewport()->testAttribute(Qt::WA_Hover));

    const QModelIndex cell = model.index(1, 1);
    // Cell (1, 1) is in the last row, so a point 40 pixels below its bottom edge lies over no
    // index. The x coordinate is the same in both rows, which leaves the missing row as the only
    // difference.
    const QPoint position = overCell ? view.visualRect(cell).center()
                                     : QPoint(view.visualRect(cell).center().x(), view.visualRect(cell).bottom() + 40);
    // Connected after the view has been set up and shown, so only the move below can add to the
    // count.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QMouseEvent move(QEvent::MouseMove, position, view.viewport()->mapToGlobal(position), Qt::NoButton, Qt::NoButton,
        Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &move);

    QCOMPARE(changed.count(), overCell ? 1 : 0);
    // The change must cover the hovered cell alone, with both corners at the same index. The role
    // list is empty, which Qt takes to mean that any role may have changed.
    if (overCell) {
        QCOMPARE(changed.first().at(0).toModelIndex(), cell);
        QCOMPARE(changed.first().at(1).toModelIndex(), cell);
        QCOMPARE(changed.first().at(2).value<QVector<int>>(), QVector<int>());
    }
}

void TestClickableWidgets::listViewPress()
{
    QStandardItemModel model;
    model.appendRow(new QStandardItem(QStringLiteral("first")));
    model.appendRow(new QStandardItem(QStringLiteral("second")));
    ClickableListView view;
    view.setModel(&model);
    view.resize(200, 200);
    view.show();
    QVERIFY(view.hasMouseTracking());
    QSignalSpy pressed(&view, &QAbstractItemView::pressed);
    QSignalSpy released(&view, &ClickableListView::mouseReleased);

    const QModelIndex second = model.index(1, 0);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, view.visualRect(second).center());
    // The two rows sit at the top of a view 200 pixels high, so y = 190 falls in the empty space
    // under them.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 190));

    // QAbstractItemView emits pressed only for a valid index, so two clicks give one.
    // mouseReleased is expected for both, including the one on empty space, after which the second
    // row must be neither current nor selected.
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(pressed.first().first().toModelIndex(), second);
    QCOMPARE(released.count(), 2);
    QVERIFY(!view.currentIndex().isValid());
    QVERIFY(view.selectionModel()->selectedIndexes().isEmpty());
}

// The first URL decides: a folder followed by a file is accepted, a file followed by a folder is
// refused. The "dropped" column has an effect only in accepted rows, since a refused enter is
// followed by nothing.
void TestClickableWidgets::dropTarget_data()
{
    QTest::addColumn<QStringList>("items"); // "dir", "file" (in a temporary folder) or a URL
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("dropped"); // a drop follows the enter; else the drag leaves

    QTest::newRow("folder dropped") << QStringList { "dir" } << true << true;
    QTest::newRow("folder, then a file") << QStringList { "dir", "file" } << true << true;
    QTest::newRow("folder dragged away") << QStringList { "dir" } << true << false;
    QTest::newRow("file, then a folder") << QStringList { "file", "dir" } << false << false;
    QTest::newRow("remote folder") << QStringList { "https://example.invalid/dir" } << false << false;
    QTest::newRow("no URL") << QStringList() << false << false;
}

void TestClickableWidgets::dropTarget()
{
    QFETCH(QStringList, items);
    QFETCH(bool, accepted);
    QFETCH(bool, dropped);

    QTemporaryDir folder;
    // The folder and the file are really created, because a local URL does not tell by itself
    // which of the two it names.
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("dir")));
    QFile file(folder.filePath(QStringLiteral("file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QList<QUrl> urls;
    for (const QString& item : items) {
        // An item with a colon is taken as a complete URL. Any other is a name inside the
        // temporary folder, so "dir" becomes a file URL ending in /dir.
        urls << (item.contains(QLatin1Char(':')) ? QUrl(item) : QUrl::fromLocalFile(folder.filePath(item)));
    }
    QMimeData data;
    if (!urls.isEmpty()) {
        data.setUrls(urls);
    } else {
        // The data carries the text "dir" but no URL, so the row shows that a name given as text
        // is not enough.
        data.setText(QStringLiteral("dir"));
    }

    DragAndDropWidget target;
    target.setObjectName(QStringLiteral("syncDropWidget"));
    // This sheet has to come back exactly after a drop or a leave, and must stay untouched when
    // the enter is refused.
    const QString before = QStringLiteral("DragAndDropWidget { background-color: white; }");
    target.setStyleSheet(before);
    QVERIFY(target.acceptDrops());
    QSignalSpy droppedUrl(&target, &DragAndDropWidget::droppedUrl);
    QSignalSpy droppedUrls(&target, &DragAndDropWidget::droppedUrls);

    std::unique_ptr<QDragEnterEvent> enter(dragEnter(&target, &data));
    // The event starts out refused, so an accepted state afterwards can only come from the
    // target's handling.
    enter->setAccepted(false);
    QApplication::sendEvent(&target, enter.get());
    QCOMPARE(enter->isAccepted(), accepted);
    QCOMPARE(target.styleSheet() != before, accepted);
    if (accepted) {
        QVERIFY(target.styleSheet().contains(QStringLiteral("rgba(0, 236, 0, 255)")));
        if (dropped) {
            QDropEvent drop(target.rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&target, &drop);
        } else {
            QDragLeaveEvent leave;
            QApplication::sendEvent(&target, &leave);
        }
    }

    QCOMPARE(target.styleSheet(), before);
    // Even when two URLs are dropped, droppedUrl is emitted once, for the first, and droppedUrls
    // stays silent. The argument is compared as a plain absolute path and not as a file URL.
    QCOMPARE(droppedUrl.count(), dropped ? 1 : 0);
    if (dropped) {
        QCOMPARE(droppedUrl.first().first().toString(), QDir(folder.path()).absoluteFilePath(QStringLiteral("dir")));
    }
    QCOMPARE(droppedUrls.count(), 0);
}

// The enter is followed by neither a leave nor a drop, so the highlight is still in place when the
// picture is taken.
void TestClickableWidgets::dropTargetScreenshot()
{
    QTemporaryDir folder;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* target = new DragAndDropWidget(&window);
    target->setObjectName(QStringLiteral("syncDropWidget"));
    target->setMinimumSize(300, 160);
    layout->addWidget(target);
    auto* inner = new QVBoxLayout(target);
    for (const QString& name : { QStringLiteral("dropWidget"), QStringLiteral("statusGridContainer_2") }) {
        auto* child = new QLabel(QStringLiteral("Drop a folder here (%1)").arg(name), target);
        child->setObjectName(name);
        inner->addWidget(child);
    }
    window.show();
    QMimeData data;
    data.setUrls({ QUrl::fromLocalFile(folder.path()) });
    std::unique_ptr<QDragEnterEvent> enter(dragEnter(target, &data));
    QApplication::sendEvent(target, enter.get());
    QVERIFY(enter->isAccepted());
    // Pixel (2, 2) lies in the margin of the inner layout, clear of both labels, so it shows the
    // target's own background. The highlight's green of 236 is above the limit of 180.
    QCOMPARE(target->grab().toImage().pixelColor(2, 2).green() > 180, true);
    QVERIFY(testsupport::screenshot(&window, QStringLiteral("drop-target-highlighted")));
}

// The .moc file has to be included here because the class with Q_OBJECT is defined in this source
// file and not in a header.
QTEST_MAIN(TestClickableWidgets)
#include "tst_clickablewidgets.moc"

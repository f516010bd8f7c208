/*
 * Checks how an AppHeader built with different type numbers shows its storage bar, background,
 * buttons, information line and avatar, and how it drags the window around it. Small helpers find
 * child widgets by class, text or visibility, so the tests can look inside a header without access
 * to its private members. The table-driven tests read rows from the function of the same name
 * ending in _data, which Qt Test runs first. Each header gets a pointer to a User that lives
 * longer than the header. The last test passes finished headers to the screenshot helper.
 */
#include "store/user.h"
#include "tests/common/screenshot.h"
#include "ui/views/appheader.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Gives null when the header has no progress bar; the dialog test uses that to prove the bar is
// absent.
QProgressBar* storageBar(AppHeader* header) { return header->findChild<QProgressBar*>(); }

QStringList visibleButtonTexts(AppHeader* header)
{
    QStringList texts;
    for (QToolButton* button : header->findChildren<QToolButton*>()) {
        // isVisibleTo() asks whether the button would appear if the header were shown, so this
        // works on headers that are never shown. isVisible() would be false for all of them.
        if (button->isVisibleTo(header)) {
            texts << button->text();
        }
    }
    return texts;
}

// Matches the whole text exactly and returns null when no label has it, so callers can test for
// presence as well as absence.
QLabel* labelWithText(AppHeader* header, const QString& text)
{
    for (QLabel* label : header->findChildren<QLabel*>()) {
        if (label->text() == text) {
            return label;
        }
    }
    return nullptr;
}

// Delivers one mouse event synchronously. The local position is worked out from the global one at
// the moment of sending, so it stays right after an earlier event has moved the window.
void sendMouse(QWidget* target, QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons held)
{
    const QPoint local = target->mapFromGlobal(global);
    QMouseEvent event(type, local, global, button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

}

// Qt Test runs the private slots as tests, except those ending in _data, which supply rows.
class TestAppHeader : public QObject {
    Q_OBJECT

private slots:
    void updateValues_data();
    void updateValues();
    void backgroundByText_data();
    void backgroundByText();
    void dialogHeaderIgnoresMainWindowOperations();
    void mainHeaderButtons();
    void informationTextIsPlain();
    void avatarTwiceLeavesOne();
    void dragging_data();
    void dragging();
    void screenshots();

private:
    // Shared by the tests that don't change the user. Tests that set a username create their own
    // User, so no name leaks into another test.
    User m_user;
};

void TestAppHeader::updateValues_data()
{
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("used");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("red");

    QTest::newRow("no total") << qint64(0) << qint64(500) << 0 << false;
    QTest::newRow("negative total") << qint64(-1000) << qint64(905) << 0 << false;
    // The bar's value and its colour follow different precision: 905 of 1000 is 90.5 %, shown as
    // 90 but already red. The next row, exactly 90 %, has the same value and stays blue, so the
    // colour can't be derived from the bar's whole number.
    QTest::newRow("90.5 %") << qint64(1000) << qint64(905) << 90 << true;
    QTest::newRow("90 %") << qint64(1000) << qint64(900) << 90 << false;
    QTest::newRow("full") << qint64(1000) << qint64(1000) << 100 << true;
    // The leading qint64 makes the whole product 64-bit; 4 * 1024^4 doesn't fit in 32 bits. One of
    // four such units gives 25.
    QTest::newRow("terabytes") << qint64(4) * 1024 * 1024 * 1024 * 1024 << qint64(1024) * 1024 * 1024 * 1024 << 25
                               << false;
}

void TestAppHeader::updateValues()
{
    QFETCH(qint64, total);
    QFETCH(qint64, used);
    QFETCH(int, value);
    QFETCH(bool, red);

    AppHeader header(0, &m_user, QString(), false);
    // A new bar starts at 40, so the rows that expect 0 prove that updateValues() really wrote the
    // value, even for a zero or negative total.
    QCOMPARE(storageBar(&header)->value(), 40);
    header.updateValues(total, used);
    QCOMPARE(storageBar(&header)->value(), value);
    const QString sheet = storageBar(&header)->styleSheet();
    QCOMPARE(sheet.contains(QStringLiteral("rgba(218, 58, 58, 255)")), red);
    QCOMPARE(sheet.contains(QStringLiteral("rgba(160, 197, 243, 255)")), !red);
    // The grey border belongs to the red style alone, so a switch back to blue has to drop it too.
    QCOMPARE(sheet.contains(QStringLiteral("1px solid #C8C8C8")), red);
}

void TestAppHeader::backgroundByText_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("background");
    QTest::addColumn<int>("maximumWidth");

    const QSize logo(660, 56);
    const QSize blueLine(737, 56);
    // The background depends on both type and text: types 3 and 4 fall back to the logo when the
    // text is empty. The maximum width depends on the type and is the same with or without text.
    QTest::newRow("0 main") << 0 << "" << logo << 660;
    QTest::newRow("1 text") << 1 << "Info" << blueLine << 630;
    QTest::newRow("2 text") << 2 << "Info" << blueLine << 630;
    QTest::newRow("3 text") << 3 << "Info" << blueLine << 488;
    QTest::newRow("3 empty") << 3 << "" << logo << 488;
    QTest::newRow("4 text") << 4 << "Info" << blueLine << 550;
    QTest::newRow("4 empty") << 4 << "" << logo << 550;
    // QWIDGETSIZE_MAX is Qt's default maximum, meaning that type 5 sets no width limit.
    QTest::newRow("5 text") << 5 << "Info" << blueLine << QWIDGETSIZE_MAX;
}

void TestAppHeader::backgroundByText()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(QSize, background);
    QFETCH(int, maximumWidth);

    AppHeader header(type, &m_user, text, false);
    QCOMPARE(header.height(), 56);
    QCOMPARE(header.minimumHeight(), 56);
    QLabel* backgroundLabel = nullptr;
    for (QLabel* label : header.findChildren<QLabel*>()) {
        // Labels without a pixmap return a null one here. The second condition keeps the first
        // match, so a later label with a pixmap can't replace it.
        if (!label->pixmap(Qt::ReturnByValue).isNull() && !backgroundLabel) {
            backgroundLabel = label;
        }
    }
    QVERIFY(backgroundLabel);
    QCOMPARE(backgroundLabel->pixmap(Qt::ReturnByValue).size(), background);
    QCOMPARE(backgroundLabel->maximumWidth(), maximumWidth);
    // Type 5 gets the blue line background but no label with the text, which is why it lies
    // outside this range.
    const bool informationLine = type >= 1 && type <= 4;
    QCOMPARE(labelWithText(&header, QStringLiteral("Info")) != nullptr, informationLine && !text.isEmpty());
}

void TestAppHeader::dialogHeaderIgnoresMainWindowOperations()
{
    AppHeader dialog(4, &m_user, QStringLiteral("Share folder '' as"), false);
    // Counting all descendants before and after shows that the calls below neither add nor remove
    // any object in a dialog header.
    const int children = dialog.findChildren<QObject*>().size();
    dialog.showButtons();
    dialog.setValueText(QStringLiteral("1 GB of 2 GB"));
    dialog.updateValues(1000, 950);
    dialog.setUsernameText(QStringLiteral("alice"));
    dialog.hideButtons();
    QCOMPARE(dialog.findChildren<QObject*>().size(), children);
    QVERIFY(!storageBar(&dialog));
    QVERIFY(dialog.findChildren<QToolButton*>().isEmpty());

    // The reverse case: a main header has no information line, and setting its text must not
    // create one.
    AppHeader main(0, &m_user, QString(), false);
    const int mainLabels = main.findChildren<QLabel*>().size();
    main.setInformationText(QStringLiteral("Share folder 'x' as"));
    QCOMPARE(main.findChildren<QLabel*>().size(), mainLabels);
    QVERIFY(!labelWithText(&main, QStringLiteral("Share folder 'x' as")));
}

void TestAppHeader::mainHeaderButtons()
{
    User user;
    AppHeader header(0, &user, QString(), false);
    QVERIFY(visibleButtonTexts(&header).isEmpty());
    header.showButtons();
    QStringList texts = visibleButtonTexts(&header);
    // findChildren() order isn't part of what is tested, so the texts are sorted before comparing.
    // The about button is a QPushButton and therefore not in this list.
    texts.sort();
    QCOMPARE(texts, QStringList({ "Logout", "Settings", "Upgrade", "Username" }));
    QVERIFY(storageBar(&header)->isVisibleTo(&header));

    // The button text and the tooltip have separate sources. The button shows the string given
    // here, markup included, while the tooltip takes the name from the User, and updateTextsNow()
    // brings it up to date.
    header.setUsernameText(QStringLiteral("<b>alice</b>"));
    user.setUsername(QStringLiteral("alice"));
    header.updateTextsNow();
    QToolButton* username = nullptr;
    for (QToolButton* button : header.findChildren<QToolButton*>()) {
        if (button->text() == QStringLiteral("<b>alice</b>")) {
            username = button;
        }
    }
    QVERIFY(username);
    QCOMPARE(username->toolTip(),
        QStringLiteral(
            "Logged in as alice. Click to open Vellumo Web Access and be able to manage your files online."));
    header.setValueText(QStringLiteral("1 GB of 2 GB"));
    QCOMPARE(storageBar(&header)->format(), QStringLiteral("1 GB of 2 GB"));

    // Each click becomes its own signal.
    QSignalSpy options(&header, &AppHeader::onOptionsClicked);
    // The spies must exist before the clicks, since a QSignalSpy records only what is emitted
    // after its construction.
    QSignalSpy usernameClicks(&header, &AppHeader::onUsernameClicked);
    QSignalSpy about(&header, &AppHeader::onAboutClicked);
    QSignalSpy logout(&header, &AppHeader::onLogoutClicked);
    QSignalSpy moreSpace(&header, &AppHeader::onMoreSpaceClicked);
    for (QToolButton* button : header.findChildren<QToolButton*>()) {
        button->click();
    }
    auto* aboutButton = header.findChild<QPushButton*>();
    QCOMPARE(aboutButton->toolTip(), QStringLiteral("About Vellumo Sync"));
    QCOMPARE(aboutButton->size(), QSize(280, 50));
    aboutButton->click();
    // A count of 1 for each signal rules out both a missing connection and a doubled one.
    QCOMPARE(QList<int>({ options.count(), usernameClicks.count(), about.count(), logout.count(), moreSpace.count() }),
        QList<int>({ 1, 1, 1, 1, 1 }));

    header.hideButtons();
    QVERIFY(visibleButtonTexts(&header).isEmpty());
    QVERIFY(!storageBar(&header)->isVisibleTo(&header));
}

void TestAppHeader::informationTextIsPlain()
{
    AppHeader header(3, &m_user, QStringLiteral("<b>x</b>"), false);
    // The pointer is kept across setInformationText(), so the later checks also prove that the
    // same label is reused and remains plain text.
    QLabel* line = labelWithText(&header, QStringLiteral("<b>x</b>"));
    QVERIFY(line);
    QCOMPARE(line->textFormat(), Qt::PlainText);
    header.setInformationText(QStringLiteral("Follow <i>bob</i>'s share"));
    QCOMPARE(line->text(), QStringLiteral("Follow <i>bob</i>'s share"));
    QCOMPARE(line->textFormat(), Qt::PlainText);
}

void TestAppHeader::avatarTwiceLeavesOne()
{
    AppHeader header(3, &m_user, QStringLiteral("bob invites you"), false);
    header.resize(488, 56);
    // The header has to be shown here, because isVisible() below is true only when the widget and
    // its ancestors are on screen.
    header.show();
    QPixmap avatar(32, 32);
    avatar.fill(Qt::red);
    header.setAvatar(avatar);
    header.setAvatar(avatar);

    int shown = 0;
    for (QLabel* label : header.findChildren<QLabel*>()) {
        // The 32 x 32 size tells the avatar apart from the background pixmap, which is 56 high.
        if (label->isVisible() && label->pixmap(Qt::ReturnByValue).size() == QSize(32, 32)) {
            ++shown;
        }
    }
    QCOMPARE(shown, 1);
    QVERIFY(labelWithText(&header, QStringLiteral("bob invites you"))->isVisible());

    header.removeAvatar();
    for (QLabel* label : header.findChildren<QLabel*>()) {
        // A label may remain after the removal as long as it is hidden or no longer carries the
        // avatar pixmap.
        QVERIFY(!label->isVisible() || label->pixmap(Qt::ReturnByValue).size() != QSize(32, 32));
    }
}

void TestAppHeader::dragging_data()
{
    QTest::addColumn<QString>("start"); // where the left button went down
    // The expected shift of the window from its starting position; (0, 0) means that no drag may
    // begin.
    QTest::addColumn<QPoint>("moved");

    QTest::newRow("press on the strip") << "strip" << QPoint(30, -20);
    QTest::newRow("no press") << "none" << QPoint(0, 0);
    QTest::newRow("press on a button") << "button" << QPoint(0, 0);
    QTest::newRow("right button") << "right" << QPoint(0, 0);
}

void TestAppHeader::dragging()
{
    QFETCH(QString, start);
    QFETCH(QPoint, moved);

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* header = new AppHeader(0, &m_user, QString(), false, &window);
    layout->addWidget(header);
    layout->addStretch();
    window.resize(700, 200);
    window.move(100, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Read after the window is exposed, so that the comparison uses the position it really got,
    // not the one requested.
    const QPoint origin = window.pos();

    // A point near the header's lower right corner, kept in global coordinates. It stays fixed
    // while the window moves, so all later pointer positions are measured from the same place.
    const QPoint strip = header->mapToGlobal(QPoint(header->width() - 5, 50));
    if (start == QLatin1String("strip")) {
        sendMouse(header, QEvent::MouseButtonPress, strip, Qt::LeftButton, Qt::LeftButton);
    } else if (start == QLatin1String("right")) {
        sendMouse(header, QEvent::MouseButtonPress, strip, Qt::RightButton, Qt::RightButton);
    } else if (start == QLatin1String("button")) {
        auto* about = header->findChild<QPushButton*>();
        // The press goes to the child button, not to the header. The moves that follow still
        // report the left button as held, and that alone must not start a drag.
        QTest::mousePress(about, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    }
    sendMouse(header, QEvent::MouseMove, strip + QPoint(10, -5), Qt::NoButton, Qt::LeftButton);
    // The window follows the pointer's total distance from the press: after (10, -5) and then (30,
    // -20) it has moved by (30, -20), not by the sum (40, -25).
    sendMouse(header, QEvent::MouseMove, strip + QPoint(30, -20), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(window.pos(), origin + moved);

    // After the release the next move is not a drag.
    sendMouse(header, QEvent::MouseButtonRelease, strip + QPoint(30, -20), Qt::LeftButton, Qt::NoButton);
    sendMouse(header, QEvent::MouseMove, strip + QPoint(60, 0), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(window.pos(), origin + moved);
}

void TestAppHeader::screenshots()
{
    User user;
    user.setUsername(QStringLiteral("alice"));
    // These give 400 and 950 of 1000, one picture on each side of the 90 % limit for the red bar.
    for (int percent : { 40, 95 }) {
        QWidget window;
        // The #page selector limits the white background to the window itself, so the header's own
        // styling is left alone.
        window.setStyleSheet(QStringLiteral("QWidget#page { background: white; }"));
        window.setObjectName(QStringLiteral("page"));
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* header = new AppHeader(0, &user, QString(), false, &window);
        layout->addWidget(header);
        header->setUsernameText(QStringLiteral("alice"));
        header->updateValues(1000, percent * 10);
        header->setValueText(QStringLiteral("%1 MB of 1000 MB").arg(percent * 10));
        header->showButtons();
        window.resize(660, 56);
        window.show();
        QVERIFY(testsupport::screenshot(&window, QStringLiteral("header-main-%1").arg(percent)));
    }
    for (bool withAvatar : { false, true }) {
        AppHeader header(4, &user, QStringLiteral("Share folder 'Photos' as"), false);
        header.resize(550, 56);
        if (withAvatar) {
            QPixmap avatar(40, 40);
            avatar.fill(QColor(230, 160, 60));
            header.setAvatar(avatar);
        }
        header.show();
        QVERIFY(testsupport::screenshot(
            &header, withAvatar ? QStringLiteral("header-dialog-avatar") : QStringLiteral("header-dialog")));
    }
}

// Supplies main() with a QApplication. The moc include after it is needed because the Q_OBJECT
// class is defined in a .cpp file.
QTEST_MAIN(TestAppHeader)
#include "tst_appheader.moc"

/*
 * Applies the Utility style functions, ShadowTextStyle and StyleFont to real widgets and reads
 * back sheets, sizes, effects, fonts and pixels. Button looks are appended to the sheet a button
 * already has, while the tool button, list view, scroll bar, check box and message box functions
 * replace it; the tests tell the two apart by setting a sheet of their own first. sheetWarnings()
 * draws a widget to bring out parse errors, and it empties the shared log. Several tests also save
 * a screenshot.
 */
#include "core/utility.h"
#include "tests/common/screenshot.h"
#include "tests/common/testsupport.h"
#include "ui/views/shadowtextstyle.h"
#include "ui/views/utility_style.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

namespace {

// A valid sheet set before styling: it shows that a look was appended, and it cannot cause a parse
// warning itself.
const QString ownSheet = QStringLiteral("QPushButton { margin: 1px; }\n");

// Looks among the button's direct children because QWidget::setStyle() takes no ownership, so a
// style meant to die with the button is made its child. style() would not do, since a widget with
// a sheet reports Qt's own wrapper style. Returns the first match, or null if there is none.
ShadowTextStyle* shadowStyleOf(QWidget* widget)
{
    const auto styles = widget->findChildren<QStyle*>(QString(), Qt::FindDirectChildrenOnly);
    for (QStyle* style : styles) {
        // The cast relies on C++ type information, so it works whether or not the class has a Qt
        // meta-object of its own.
        if (auto* shadow = dynamic_cast<ShadowTextStyle*>(style)) {
            return shadow;
        }
    }
    return nullptr;
}

// Qt only reports a sheet it cannot read once it uses it, as a warning.
QStringList sheetWarnings(QWidget* widget)
{
    // Older messages are thrown away first, so what is returned comes from this drawing alone.
    testsupport::takeLog();
    qInstallMessageHandler(testsupport::collectMessages);
    // Drawing into a pixmap makes Qt read the sheet without the widget being on screen.
    widget->grab();
    // A null handler brings back Qt's default one, not whichever handler was installed before.
    qInstallMessageHandler(nullptr);
    return testsupport::takeLog().filter(QStringLiteral("parse"));
}

// Counts exact matches only, so blended pixels at the edges of antialiased text do not count. The
// colour must be opaque, as QColor::rgb() returns it.
int colourCount(const QImage& image, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += image.pixel(x, y) == colour ? 1 : 0;
        }
    }
    return count;
}

}

class TestStyleHelpers : public QObject {
    Q_OBJECT

private slots:
    void styleButton_data();
    void styleButton();
    void styleButtonTwice();
    void styledButtonFreesItsStyle();
    void buttonLooksScreenshot();
    void styleToolButton_data();
    void styleToolButton();
    void styleCombobox();
    void styleListViewAndScrollBar();
    void styleCheckboxAndWidget();
    void styleMessageBox_data();
    void styleMessageBox();
    void shadowText_data();
    void shadowText();
    void tahomaFont_data();
    void tahomaFont();
};

void TestStyleHelpers::styleButton_data()
{
    QTest::addColumn<int>("look");
    QTest::addColumn<QString>("fragment");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QSize>("maximum");
    QTest::addColumn<bool>("shadow");

    // These two are Qt's defaults for a widget without limits, so rows using them expect the size
    // limits to be left alone.
    const QSize none(0, 0);
    const QSize unbounded(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    QTest::newRow("0 green") << 0 << "1px solid #2f7d2f" << none << unbounded << false;
    QTest::newRow("1 red") << 1 << "url(\":/resources/button_red_down.png\")" << none << unbounded << false;
    QTest::newRow("2 yellow") << 2 << "padding: 6px 24px" << none << unbounded << false;
    QTest::newRow("3 blue") << 3 << "1px solid #2f4d7d" << none << unbounded << false;
    QTest::newRow("4 yellow alt") << 4 << "padding: 6px 24px" << none << unbounded << false;
    QTest::newRow("5 small yellow") << 5 << "padding: 6px 7px" << none << unbounded << false;
    QTest::newRow("6 link") << 6 << "\"Segoe-UI\"; font-size: 11px" << none << unbounded << false;
    QTest::newRow("7 large link") << 7 << "color: #232323; font-size: 14px" << none << unbounded << false;
    // Looks 8 and 9 are the two that set a minimum size and also install the shadow style.
    QTest::newRow("8 wizard green") << 8 << "wizard/green_button_disabled.png" << QSize(217, 61) << unbounded << true;
    QTest::newRow("9 wizard blue") << 9 << "wizard/blue_button_down.png" << QSize(217, 61) << unbounded << true;
    QTest::newRow("10 small blue") << 10 << "wizard/blue_button_53_25.png" << QSize(53, 25) << unbounded << false;
    QTest::newRow("11 left") << 11 << "wizard/left_disabled.png" << none << unbounded << false;
    QTest::newRow("12 right") << 12 << "wizard/right_active.png" << none << unbounded << false;
    QTest::newRow("13 bold link") << 13 << "font-weight: bold; font-family: \"Segoe-UI\"" << none << unbounded << false;
    // Equal minimum and maximum sizes fix the button at 217 x 100.
    QTest::newRow("14 orange") << 14 << "stop:1 #FF8C00" << QSize(217, 100) << QSize(217, 100) << false;
    QTest::newRow("15 flat blue") << 15 << "QPushButton:hover { background-color: #63A0EB; }" << none << unbounded
                                  << false;
    // This look adds nothing; the empty fragment tells styleButton() to expect the sheet
    // unchanged.
    QTest::newRow("16 none") << 16 << QString() << none << unbounded << false;
}

void TestStyleHelpers::styleButton()
{
    QFETCH(int, look);
    QFETCH(QString, fragment);
    QFETCH(QSize, minimum);
    QFETCH(QSize, maximum);
    QFETCH(bool, shadow);

    QPushButton button(QStringLiteral("Label"));
    button.setStyleSheet(ownSheet);
    Utility::styleButton(&button, Utility::ButtonStyle(look));

    QVERIFY(button.styleSheet().startsWith(ownSheet));
    // Any string contains the empty string, so the row without a look needs an exact comparison
    // instead.
    if (fragment.isEmpty()) {
        QCOMPARE(button.styleSheet(), ownSheet);
    } else {
        QVERIFY2(button.styleSheet().contains(fragment), qPrintable(button.styleSheet()));
    }
    QCOMPARE(button.text(), QStringLiteral("Label"));
    QCOMPARE(button.minimumSize(), minimum);
    QCOMPARE(button.maximumSize(), maximum);
    // Checked both ways: the shadow looks must have the style, and the others must not.
    QCOMPARE(shadowStyleOf(&button) != nullptr, shadow);
    QCOMPARE(sheetWarnings(&button), QStringList());
}

// Styling a button again is not detected: the same rules are appended a second time. As the
// repeated rules say the same thing, the button still looks the same.
void TestStyleHelpers::styleButtonTwice()
{
    QPushButton once;
    Utility::styleButton(&once, Utility::FlatBlueButton);
    QPushButton twice;
    Utility::styleButton(&twice, Utility::FlatBlueButton);
    Utility::styleButton(&twice, Utility::FlatBlueButton);
    QCOMPARE(twice.styleSheet(), once.styleSheet() + once.styleSheet());

    // Both buttons need the same size, or the images would differ for that reason alone.
    twice.resize(120, 30);
    once.resize(120, 30);
    QCOMPARE(twice.grab().toImage(), once.grab().toImage());
}

void TestStyleHelpers::styledButtonFreesItsStyle()
{
    // Created on the heap so that the test can delete it and then look at what became of its
    // styles.
    auto* button = new QPushButton(QStringLiteral("Shadow"));
    Utility::styleButton(button, Utility::WizardGreenButton);
    Utility::styleButton(button, Utility::WizardBlueButton);
    const auto styles = button->findChildren<QStyle*>(QString(), Qt::FindDirectChildrenOnly);
    // The second call does not delete the first style, so the button now has two as children.
    QCOMPARE(styles.size(), 2);
    // Each QPointer becomes null when its style is destroyed, so it can be tested after the
    // delete.
    QPointer<QStyle> first = styles.at(0);
    QPointer<QStyle> second = styles.at(1);
    // Showing and drawing the button puts the styles to use before it is destroyed.
    button->show();
    button->grab();
    delete button;
    QVERIFY(first.isNull());
    QVERIFY(second.isNull());
}

void TestStyleHelpers::buttonLooksScreenshot()
{
    QWidget sheet;
    // The selector names this one widget, so the grey background does not pass down to the
    // buttons.
    sheet.setStyleSheet(QStringLiteral("QWidget#looks { background: #eee; }"));
    sheet.setObjectName(QStringLiteral("looks"));
    auto* grid = new QGridLayout(&sheet);
    // Stops before look 16, which leaves a button unstyled.
    for (int look = 0; look < 16; ++look) {
        for (int column = 0; column < 2; ++column) {
            auto* button = new QPushButton(QStringLiteral("Look %1").arg(look), &sheet);
            Utility::styleButton(button, Utility::ButtonStyle(look));
            button->setEnabled(column == 0);
            // Four looks share a row, each with an enabled and a disabled button side by side:
            // look 5 goes to row 1, columns 2 and 3.
            grid->addWidget(button, look / 4, (look % 4) * 2 + column);
        }
    }
    sheet.show();
    QVERIFY(testsupport::screenshot(&sheet, QStringLiteral("button-looks")));
}

void TestStyleHelpers::styleToolButton_data()
{
    QTest::addColumn<int>("look");
    QTest::addColumn<QSize>("iconSize");
    QTest::addColumn<bool>("italic");

    QTest::newRow("0 link") << 0 << QSize(16, 32) << false;
    QTest::newRow("1 italic link") << 1 << QSize(16, 16) << true;
    // The invalid size marks the look that must leave the button as it was.
    QTest::newRow("2 nothing") << 2 << QSize() << false;
}

void TestStyleHelpers::styleToolButton()
{
    QFETCH(int, look);
    QFETCH(QSize, iconSize);
    QFETCH(bool, italic);

    QToolButton button;
    button.setText(QStringLiteral("Synced"));
    button.setStyleSheet(QStringLiteral("QToolButton { color: red; }"));
    // The default icon size depends on the platform's style, so it is measured rather than written
    // down.
    const QSize iconBefore = button.iconSize();
    Utility::styleToolButton(&button, Utility::ToolButtonStyle(look));

    if (!iconSize.isValid()) {
        QCOMPARE(button.styleSheet(), QStringLiteral("QToolButton { color: red; }"));
        QCOMPARE(button.iconSize(), iconBefore);
        // The attribute tells whether a cursor was set on this widget itself, whatever shape it
        // inherits.
        QVERIFY(!button.testAttribute(Qt::WA_SetCursor));
        QVERIFY(!button.autoRaise());
        QCOMPARE(button.toolButtonStyle(), Qt::ToolButtonIconOnly);
        // The checks below are for looks that do something.
        return;
    }
    // The red rule must be gone, because this function replaces the sheet where styleButton() adds
    // to it.
    QVERIFY(!button.styleSheet().contains(QStringLiteral("red")));
    QVERIFY(button.styleSheet().contains(QStringLiteral("QToolButton:hover { text-decoration: underline; }")));
    QCOMPARE(button.styleSheet().contains(QStringLiteral("font-style: italic")), italic);
    QCOMPARE(button.iconSize(), iconSize);
    QCOMPARE(button.cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(button.autoRaise());
    QCOMPARE(button.toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    QCOMPARE(sheetWarnings(&button), QStringList());
    QVERIFY(testsupport::screenshot(&button, QStringLiteral("toolbutton-look-%1").arg(look)));
}

void TestStyleHelpers::styleCombobox()
{
    QComboBox combo;
    combo.addItems({ "Upload", "Download", "Both ways" });
    // Kept only to compare addresses. It is not used afterwards, since replacing the view may
    // destroy the old one.
    QAbstractItemView* before = combo.view();
    Utility::styleCombobox(&combo);

    auto* view = qobject_cast<QListView*>(combo.view());
    // The cast gives null if the new view is not a QListView, and the lines below depend on it.
    QVERIFY(view);
    QVERIFY(view != before);
    QVERIFY(combo.styleSheet().contains(QStringLiteral("wizard/ComboBoxArrowBlue_Inverted.png")));
    QVERIFY(view->styleSheet().contains(QStringLiteral("QListView::item:selected")));
    // The view's sheet carries the scroll bar rules too, because its scroll bars take their look
    // from it.
    QVERIFY(view->styleSheet().contains(QStringLiteral("QScrollBar::handle:vertical")));
    QCOMPARE(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(view->verticalScrollMode(), QAbstractItemView::ScrollPerItem);
    QCOMPARE(sheetWarnings(&combo), QStringList());
    combo.resize(160, 30);
    QVERIFY(testsupport::screenshot(&combo, QStringLiteral("combobox")));
}

void TestStyleHelpers::styleListViewAndScrollBar()
{
    QListView view;
    view.setStyleSheet(QStringLiteral("QListView { color: red; }"));
    // The text passed in comes first and the built-in rules follow, while the sheet set earlier is
    // dropped.
    Utility::styleListView(&view, QStringLiteral("QListView { color: blue; }\n"));
    QVERIFY(view.styleSheet().startsWith(QStringLiteral("QListView { color: blue; }\n")));
    QVERIFY(!view.styleSheet().contains(QStringLiteral("red")));
    QVERIFY(view.styleSheet().contains(QStringLiteral("#4182d7")));
    QCOMPARE(view.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    QScrollBar bar(Qt::Vertical);
    bar.setStyleSheet(QStringLiteral("QScrollBar { background: red; }"));
    Utility::styleScrollBar(&bar);
    QVERIFY(!bar.styleSheet().contains(QStringLiteral("red")));
    QVERIFY(bar.styleSheet().contains(QStringLiteral("rgba(173, 168, 168, 255)")));
    QCOMPARE(sheetWarnings(&bar), QStringList());
}

void TestStyleHelpers::styleCheckboxAndWidget()
{
    QWidget strip;
    auto* layout = new QHBoxLayout(&strip);
    auto* unchecked = new QCheckBox(QStringLiteral("Start at login"), &strip);
    auto* checked = new QCheckBox(QStringLiteral("Show notifications"), &strip);
    checked->setChecked(true);
    // Only this box starts with a sheet of its own, so it is the one that shows the replacement.
    unchecked->setStyleSheet(QStringLiteral("QCheckBox { color: red; }"));
    layout->addWidget(unchecked);
    layout->addWidget(checked);
    Utility::styleCheckbox(unchecked);
    Utility::styleCheckbox(checked);
    QVERIFY(!unchecked->styleSheet().contains(QStringLiteral("red")));
    QVERIFY(checked->styleSheet().contains(QStringLiteral("checkbox_checked_hover.png")));
    // Drawing the parent draws both boxes, so one call covers both sheets.
    QCOMPARE(sheetWarnings(&strip), QStringList());
    QVERIFY(testsupport::screenshot(&strip, QStringLiteral("checkbox")));

    QWidget panel;
    // The colour, including its alpha of 51, must reach the shadow effect unchanged; blur and
    // offset are fixed by the function.
    Utility::styleWidget(&panel, QColor(0, 0, 0, 51));
    auto* effect = qobject_cast<QGraphicsDropShadowEffect*>(panel.graphicsEffect());
    QVERIFY(effect);
    QCOMPARE(effect->blurRadius(), 5.0);
    QCOMPARE(effect->offset(), QPointF(1.0, 1.0));
    QCOMPARE(effect->color(), QColor(0, 0, 0, 51));
}

void TestStyleHelpers::styleMessageBox_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QStringList>("texts");

    // The test collects Yes, No and Cancel only, so a box with just Ok gives an empty list.
    QTest::newRow("Ok only") << int(QMessageBox::Ok) << QStringList();
    QTest::newRow("Yes, No, Cancel") << int(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)
                                     << QStringList { "Yes", "No", "Cancel" };
    QTest::newRow("No only") << int(QMessageBox::No) << QStringList { "No" };
}

void TestStyleHelpers::styleMessageBox()
{
    QFETCH(int, buttons);
    QFETCH(QStringList, texts);

    QMessageBox box;
    box.setStandardButtons(QMessageBox::StandardButtons(buttons));
    // Ok may be labelled differently by platform or language, so its text is remembered and
    // compared. It stays empty when the box has no Ok button.
    const QString okText = box.button(QMessageBox::Ok) ? box.button(QMessageBox::Ok)->text() : QString();
    box.setStyleSheet(QStringLiteral("QLabel { color: red; }"));
    const int count = box.buttons().size();
    Utility::styleMessageBox(&box);

    // An unchanged count shows that styling did not add the standard buttons the box lacks.
    QCOMPARE(box.buttons().size(), count);
    QStringList seen;
    // button() returns null for a standard button the box does not have. The order here must match
    // the order of the texts in the rows.
    for (auto which : { QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel }) {
        if (QAbstractButton* button = box.button(which)) {
            seen << button->text();
        }
    }
    // The texts are compared exactly, so a mnemonic such as "&Yes" would fail.
    QCOMPARE(seen, texts);
    if (!okText.isEmpty()) {
        QCOMPARE(box.button(QMessageBox::Ok)->text(), okText);
    }
    QVERIFY(!box.styleSheet().contains(QStringLiteral("red")));
    QVERIFY(box.styleSheet().contains(QStringLiteral("background-color: #408BE7;")));
}

void TestStyleHelpers::shadowText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("role");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("mainColour"); // text pixels in the role's colour
    QTest::addColumn<bool>("shadowColour"); // pixels in the shadow colour

    QTest::newRow("role") << "X" << int(QPalette::ButtonText) << true << true << true;
    // With NoRole, QStyle leaves the painter's pen alone, so the main text is drawn in the pen of
    // the shadow pass and no blue appears.
    QTest::newRow("no role: all in the shadow pen") << "X" << int(QPalette::NoRole) << true << false << true;
    QTest::newRow("empty text") << "" << int(QPalette::ButtonText) << true << false << false;
}

void TestStyleHelpers::shadowText()
{
    QFETCH(QString, text);
    QFETCH(int, role);
    QFETCH(bool, enabled);
    QFETCH(bool, mainColour);
    QFETCH(bool, shadowColour);

    ShadowTextStyle style;
    style.setColor(Qt::red);
    QPalette palette;
    palette.setColor(QPalette::ButtonText, Qt::blue);
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font = painter.font();
    // Large enough for the strokes of the X to hold fully covered pixels, which the exact colour
    // count needs.
    font.setPixelSize(30);
    painter.setFont(font);
    // A colour and width that differ from both text colours, so a changed pen is noticed.
    const QPen callerPen(Qt::green, 3);
    painter.setPen(callerPen);
    style.drawItemText(&painter, image.rect(), Qt::AlignCenter, palette, enabled, text, QPalette::ColorRole(role));
    // With nothing to draw, the style must return without touching the caller's pen.
    if (text.isEmpty()) {
        QCOMPARE(painter.pen(), callerPen);
    }
    // Painting is finished before the pixels are read.
    painter.end();

    QCOMPARE(colourCount(image, QColor(Qt::blue).rgb()) > 0, mainColour);
    QCOMPARE(colourCount(image, QColor(Qt::red).rgb()) > 0, shadowColour);
}

void TestStyleHelpers::tahomaFont_data()
{
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::newRow("plain") << false << false;
    QTest::newRow("bold") << true << false;
    QTest::newRow("italic") << false << true;
}

// Weight and slant are set only when asked for; a label given a plain one keeps what its window's font says.
void TestStyleHelpers::tahomaFont()
{
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    const QFont font = StyleFont::tahoma(12, bold, italic);
    // family() returns the requested name, not the font found for it, so this holds on machines
    // without Tahoma.
    QCOMPARE(font.family(), QStringLiteral("Tahoma"));
    QCOMPARE(font.pixelSize(), 12);
    QCOMPARE(font.bold(), bold);
    QCOMPARE(font.italic(), italic);

    QWidget window;
    QFont heavy = window.font();
    // Bold and italic are set on the window so that the label has something to inherit.
    heavy.setBold(true);
    heavy.setItalic(true);
    window.setFont(heavy);
    auto* label = new QLabel(&window);
    // Qt merges a widget's font with its parent's and fills in the attributes that were never set.
    // An explicit setBold(false) would count as set and make the plain label lose the window's
    // bold.
    label->setFont(font);
    QCOMPARE(label->font().family(), QStringLiteral("Tahoma"));
    QCOMPARE(label->font().pixelSize(), 12);
    // True for all three rows: the plain font inherits both attributes, while the bold and italic
    // ones each inherit the one they lack.
    QVERIFY(label->font().bold());
    QVERIFY(label->font().italic());
}

QTEST_MAIN(TestStyleHelpers)
#include "tst_stylehelpers.moc"

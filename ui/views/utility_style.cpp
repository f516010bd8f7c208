/*
 * Builds Qt style sheets out of string pieces and sets them on widgets, so that a look is chosen
 * by one call. The helpers in the unnamed namespace turn picture names and colours into sheet
 * text, buttonRules joins them into the rules of one look, and styleButton puts the result on the
 * button. Combo boxes pass their popup list through styleListView, and message boxes borrow the
 * flat blue button rules. The style functions replace the sheet a widget had, save styleButton,
 * which adds to it, and styleWidget, which sets a shadow effect instead. Nothing but constant
 * strings and colours is shared between calls.
 */
#include "ui/views/utility_style.h"

#include "core/utility.h"
#include "ui/views/shadowtextstyle.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QGraphicsDropShadowEffect>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

namespace {

// Ends in a slash because image() puts the file name straight after it.
const QString iconFolder = QStringLiteral(":/vellumo/resources/Icons for Vellumo/");

// Quoted: the folder's name has blanks in it.
QString image(const QString& name) { return QStringLiteral("url(\"%1%2\")").arg(iconFolder, name); }

// The subfolder is joined to the name first, so that image() can put its quotes round the whole
// path: "left.png" ends up as url(":/vellumo/resources/Icons for Vellumo/wizard/left.png").
QString wizardImage(const QString& name) { return image(QStringLiteral("wizard/") + name); }

// These pictures lie under another resource root, so iconFolder and image() do not serve for them.
QString redImage(const QString& name) { return QStringLiteral("url(\":/resources/%1\")").arg(name); }

// Channels are printed as plain decimals into rgba(), so each must stay within 0 to 255; nothing
// clamps them.
struct Rgb {
    int r;
    int g;
    int b;
};

// Stop 0 lies at the bottom of the button and stop 1 at its top.
QString gradient(Rgb bottom, Rgb top, int alpha = 255)
{
    // Each arg() call fills the lowest marker left, so the calls must keep the order bottom, top,
    // alpha. %7 stands twice and one call fills both, giving the two stops the same opacity. With
    // yellowBottom, yellowTop and 130 the stops read rgba(207, 144, 64, 130) and rgba(244, 233,
    // 121, 130).
    return QStringLiteral("qlineargradient(spread:pad, x1:1, y1:0.989, x2:1, y2:0, stop:0 rgba(%1, %2, %3, %7), "
                          "stop:1 rgba(%4, %5, %6, %7))")
        .arg(bottom.r)
        .arg(bottom.g)
        .arg(bottom.b)
        .arg(top.r)
        .arg(top.g)
        .arg(top.b)
        .arg(alpha);
}

// Touches only border and outline, so the background set by an earlier hover rule survives while
// the button has the focus.
const QString focusRule = QStringLiteral("QPushButton:focus { border: none; outline: none; }\n");
const QString activeRule = QStringLiteral("QPushButton:active { position: relative; top: 1px; }\n");
// Bare declarations rather than a rule, closed by a semicolon so that a caller can add more behind
// them.
const QString linkHover = QStringLiteral("color: rgba(91, 134, 196, 255);");

// The selector is glued to the type name, so a state must bring its own colon: ":hover" gives
// "QPushButton:hover { ... }", and an empty string gives the plain rule that holds in every state.
QString rule(const QString& selector, const QString& body)
{
    return QStringLiteral("QPushButton%1 { %2 }\n").arg(selector, body);
}

// Kept as a pair because the hover rules pass the same two colours in reverse, which turns the
// gradient upside down.
const Rgb yellowBottom { 207, 144, 64 };
const Rgb yellowTop { 244, 233, 121 };

// Opacity and text colour are parameters because the disabled look repeats the whole body with a
// paler gradient (130 instead of 255) and grey text.
QString yellowBody(int alpha, const QString& text)
{
    return QStringLiteral("border: none; border-radius: 2px; color: %1; font-family: \"Tahoma\"; font-size: 12px; "
                          "font-weight: bold; padding: 6px 24px; text-decoration: none; background: %2;")
        .arg(text, gradient(yellowBottom, yellowTop, alpha));
}

QString greenBody(int alpha)
{
    return QStringLiteral("border: 1px solid #2f7d2f; border-radius: 4px; color: #fff; font-family: \"Tahoma\"; "
                          "font-size: 16px; font-weight: bold; line-height: 15px; text-align: center; padding: 15px; "
                          "text-decoration: none; background: %1;")
        .arg(gradient({ 35, 161, 35 }, { 51, 210, 51 }, alpha));
}

QString blueBody(int alpha)
{
    return QStringLiteral("border: 1px solid #2f4d7d; border-radius: 4px; color: #fff; font-family: \"Segoe-UI\"; "
                          "font-size: 13px; font-weight: bold; line-height: 15px; text-align: center; "
                          "padding: 3px 15px 4px 15px; text-decoration: none; background: %1;")
        .arg(gradient({ 92, 161, 235 }, { 81, 124, 186 }, alpha));
}

// Selects by widget type only, so the same text works on a single button and on a parent, where it
// reaches the push buttons inside. styleMessageBox relies on that.
QString flatBlueRules()
{
    // The four plain rules share a selector but set different properties, so they add up; the
    // hover rule then overrides the background alone.
    return rule(QString(), QStringLiteral("border-radius: 2px;"))
        + rule(QString(), QStringLiteral("color: white; font-size: 12px; font-family: \"Segoe UI\";"))
        + rule(QString(), QStringLiteral("padding: 3px 15px 4px 15px;"))
        + rule(QString(), QStringLiteral("background-color: #408BE7;"))
        + rule(QStringLiteral(":hover"), QStringLiteral("background-color: #63A0EB;"));
}

// The rules of one look, in the order normal, hovered, then the state rules; sizes are set on the way.
QString buttonRules(QPushButton* button, Utility::ButtonStyle style)
{
    // Order matters within each look: where two matching rules are equally specific, Qt lets the
    // later one win. A pressed button is normally hovered too, so :pressed has to follow :hover or
    // its picture would not show.
    switch (style) {
    case Utility::GreenButton:
        return rule(QString(), greenBody(255))
            + rule(QStringLiteral(":hover"),
                QStringLiteral("background: %1;").arg(gradient({ 51, 210, 51 }, { 35, 161, 35 })))
            + activeRule + focusRule + rule(QStringLiteral(":disabled"), greenBody(150));
    // The pressed rule is written out because it lists two selectors and rule() puts the type name
    // before one only.
    case Utility::RedButton:
        return rule(QString(), QStringLiteral("background-image: %1;").arg(redImage(QStringLiteral("button_red.png"))))
            + rule(QStringLiteral(":hover"),
                QStringLiteral("background-image: %1;").arg(redImage(QStringLiteral("button_red_hover.png"))))
            + QStringLiteral("QPushButton:pressed, QPushButton:focus:pressed { background-image: %1; }\n")
                  .arg(redImage(QStringLiteral("button_red_down.png")))
            + rule(QStringLiteral(":disabled"),
                QStringLiteral("background-image: %1;").arg(redImage(QStringLiteral("button_red.png"))));
    case Utility::YellowButton:
    case Utility::YellowButtonAlt:
        return rule(QString(), yellowBody(255, QStringLiteral("black")))
            + rule(QStringLiteral(":hover"), QStringLiteral("background: %1;").arg(gradient(yellowTop, yellowBottom)))
            + activeRule + focusRule + rule(QStringLiteral(":disabled"), yellowBody(130, QStringLiteral("#888888")));
    // Hovering uses a colour pair of its own instead of the swapped one: the lighter blue moves
    // from the bottom to the top, and both shades change slightly.
    case Utility::BlueButton:
        return rule(QString(), blueBody(255))
            + rule(QStringLiteral(":hover"),
                QStringLiteral("background: %1;").arg(gradient({ 91, 134, 196 }, { 102, 171, 245 })))
            + activeRule + focusRule + rule(QStringLiteral(":disabled"), blueBody(130));
    case Utility::SmallYellowButton:
        return rule(QString(),
                   QStringLiteral("border: none; border-radius: 2px; color: black; font-family: \"Tahoma\"; "
                                  "font-size: 9px; font-weight: bold; padding: 6px 7px; text-decoration: none; "
                                  "background: %1;")
                       .arg(gradient(yellowBottom, yellowTop)))
            + rule(QStringLiteral(":hover"), QStringLiteral("background: %1;").arg(gradient(yellowTop, yellowBottom)))
            + activeRule + focusRule + rule(QStringLiteral(":disabled"), yellowBody(130, QStringLiteral("#888888")));
    case Utility::LinkButton:
        return rule(QString(), QStringLiteral("color: #232323; font-family: \"Segoe-UI\"; font-size: 11px;"))
            + rule(QStringLiteral(":hover"), linkHover) + focusRule;
    // The hover body becomes "color: rgba(91, 134, 196, 255); font-size: 14px;", which is valid
    // only because linkHover ends in a semicolon.
    case Utility::LargeLinkButton:
        return rule(QString(), QStringLiteral("color: #232323; font-size: 14px;"))
            + rule(QStringLiteral(":hover"), linkHover + QStringLiteral(" font-size: 14px;")) + focusRule;
    case Utility::WizardGreenButton:
        // A background picture does not count in a button's size hint, so without this minimum a
        // layout could shrink the button and crop the picture. No other look takes the minimum
        // back if the button is styled again.
        button->setMinimumSize(217, 61);
        return rule(QString(),
                   QStringLiteral("border: none; font-family: \"Segoe-UI\"; font-size: 15px; font-weight: bold; "
                                  "color: #2e7703; background-image: %1;")
                       .arg(wizardImage(QStringLiteral("green_button.png"))))
            + rule(QStringLiteral(":hover"),
                QStringLiteral("background-image: %1;").arg(wizardImage(QStringLiteral("green_button_hover.png"))))
            + rule(QStringLiteral(":pressed"),
                QStringLiteral("background-image: %1;").arg(wizardImage(QStringLiteral("green_button_active.png"))))
            + rule(QStringLiteral(":disabled"),
                QStringLiteral("background-image: %1;").arg(wizardImage(QStringLiteral("green_button_disabled.png"))))
            + focusRule;
    // Has no :disabled rule, so a disabled button goes on showing the picture of the plain rule.
    case Utility::WizardBlueButton:
        button->setMinimumSize(217, 61);
        return rule(QString(),
                   QStringLiteral("border: none; font-family: \"Segoe-UI\"; font-size: 15px; font-weight: bold; "
                                  "color: #2f5095; margin: 0px; background-image: %1;")
                       .arg(wizardImage(QStringLiteral("blue_button.png"))))
            + rule(QStringLiteral(":hover"),
                QStringLiteral("background-image: %1;").arg(wizardImage(QStringLiteral("blue_button_hover.png"))))
            + rule(QStringLiteral(":pressed"),
                QStringLiteral("background-image: %1;").arg(wizardImage(QStringLiteral("blue_button_down.png"))))
            + focusRule;
    case Utility::SmallBlueButton:
        // Matches the 53 by 25 in the picture names; as a minimum it still lets a longer text
        // widen the button, and no-repeat then keeps the picture from tiling.
        button->setMinimumSize(53, 25);
        return rule(QString(),
                   QStringLiteral("border: none; font-family: \"Segoe-UI\"; font-size: 12px; font-weight: bold; "
                                  "color: white; background-repeat: no-repeat; background-image: %1;")
                       .arg(wizardImage(QStringLiteral("blue_button_53_25.png"))))
            + rule(QStringLiteral(":hover"),
                QStringLiteral("background-image: %1;").arg(wizardImage(QStringLiteral("blue_button_hover_53_25.png"))))
            + rule(QStringLiteral(":pressed"),
                QStringLiteral("background-image: %1;").arg(wizardImage(QStringLiteral("blue_button_down_53_25.png"))))
            + rule(QStringLiteral(":disabled"),
                QStringLiteral("background-repeat: no-repeat; background-image: %1;")
                    .arg(wizardImage(QStringLiteral("blue_button_disabled_53_25.png"))))
            + focusRule;
    case Utility::LeftArrowButton:
    case Utility::RightArrowButton: {
        // The two arrows differ only in the stem of their file names: for LeftArrowButton the
        // pictures are left.png, left_hover.png, left_active.png and left_disabled.png. The braces
        // round this case are needed, as later labels may not jump past the initialisation of a
        // local variable.
        const QString side = style == Utility::LeftArrowButton ? QStringLiteral("left") : QStringLiteral("right");
        return rule(QString(),
                   QStringLiteral("border: none; background-repeat: no-repeat; background-image: %1;")
                       .arg(wizardImage(side + QStringLiteral(".png"))))
            + rule(QStringLiteral(":hover"),
                QStringLiteral("background-repeat: no-repeat; background-image: %1;")
                    .arg(wizardImage(side + QStringLiteral("_hover.png"))))
            + rule(QStringLiteral(":pressed"),
                QStringLiteral("background-image: %1;").arg(wizardImage(side + QStringLiteral("_active.png"))))
            + rule(QStringLiteral(":disabled"),
                QStringLiteral("background-repeat: no-repeat; background-image: %1;")
                    .arg(wizardImage(side + QStringLiteral("_disabled.png"))))
            + focusRule;
    }
    case Utility::BoldLinkButton:
        return rule(QString(),
                   QStringLiteral("color: #232323; font-weight: bold; font-family: \"Segoe-UI\"; font-size: 11px;"))
            + rule(QStringLiteral(":hover"), linkHover) + focusRule;
    // Has no state rules, so hovering or pressing changes nothing. The gradient's centre lies
    // above the button, at -0.9 of its height, which leaves the pale colour near the top and the
    // orange further down.
    case Utility::OrangeButton:
        button->setFixedSize(217, 100);
        return rule(QString(),
            QStringLiteral("color: #333; font-family: \"Segoe-UI\"; font-size: 15px; font-weight: bold; "
                           "border: 1px solid #E3E3E3; border-radius: 10px; padding: 8px; "
                           "background: qradialgradient(cx:0.1, cy:-0.9, radius:2, fx:0.9, fy:-0.9, "
                           "stop:0 #FEF0C9, stop:1 #FF8C00);"));
    case Utility::FlatBlueButton:
        return flatBlueRules();
    }
    // Reached by a style without a case; styleButton then adds nothing and the sheet keeps its
    // rules.
    return QString();
}

// Meant to be appended to the sheet of a view, whose scroll bars inherit it. The zero-sized
// add-line takes away the lower arrow button, and min-height keeps the handle large enough to grab
// in a long list.
const QString scrollBarHandleRules
    = QStringLiteral("QScrollBar:vertical { border: none; background: white; width: 10px; }\n"
                     "QScrollBar::add-line:vertical { width: 0px; height: 0px; background: white; border: none; }\n"
                     "QScrollBar::up-arrow:vertical { border: none; background: none; }\n"
                     "QScrollBar::handle:vertical { border: 1px solid #888; background: #4182d7; min-height: 20px; "
                     "border-radius: 2px; }\n");

}

// The pixel size must be above zero; Qt warns about other values and ignores them.
QFont StyleFont::tahoma(int pixels, bool bold, bool italic)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixels);
    // Tested instead of always setting a weight, because even a normal weight would count as an
    // explicit choice and override the one the widget would inherit.
    if (bold)
        font.setWeight(QFont::Bold);
    if (italic)
        font.setItalic(true);
    return font;
}

// Taking the text off and putting it back makes the button drop its cached size hint and ask for a
// new layout once the look is in place. Qt also resets a button's shortcut on each change of text,
// so a shortcut of its own has to be set after this call.
void Utility::styleButton(QPushButton* button, ButtonStyle style)
{
    const QString text = button->text();
    button->setText(QString());
    // New rules go behind the old ones and win where both set a property; properties set only by
    // the old rules stay. A sheet already on the button must consist of full rules with selectors,
    // since bare declarations cannot be joined with rules.
    button->setStyleSheet(button->styleSheet() + buttonRules(button, style));
    if (style == WizardGreenButton || style == WizardBlueButton) {
        // Qt's setStyle takes no ownership; as the button's child the style goes exactly when the button does.
        auto* shadow = new ShadowTextStyle;
        shadow->setParent(button);
        // Qt keeps the sheet in force when a style is set on the widget, so the wizard pictures
        // remain and this style works beneath them.
        button->setStyle(shadow);
    }
    button->setText(text);
}

void Utility::styleToolButton(QToolButton* button, ToolButtonStyle style)
{
    QString normal = QStringLiteral("border: none; background: transparent; text-align: left;");
    switch (style) {
    case LinkToolButton:
        button->setIconSize(QSize(16, 32));
        break;
    case ItalicLinkToolButton:
        button->setIconSize(QSize(16, 16));
        normal += QStringLiteral(" color: #444; font-family: \"Tahoma\"; font-size: 11px; font-style: italic;");
        break;
    // Leaves before the shared part below, so a style without a case keeps its sheet, cursor and
    // icon size untouched.
    default:
        return;
    }
    button->setStyleSheet(
        QStringLiteral("QToolButton { %1 }\n"
                       "QToolButton:pressed { border: none; padding-bottom: 0px; text-align: left; }\n"
                       "QToolButton:hover { text-decoration: underline; }\n")
            .arg(normal));
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoRaise(true);
    // Needed for the text to appear at all, as a tool button shows only its icon by default.
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

void Utility::styleWidget(QWidget* widget, QColor color)
{
    auto* effect = new QGraphicsDropShadowEffect(widget);
    effect->setBlurRadius(5.0);
    effect->setOffset(1.0, 1.0);
    effect->setColor(color);
    // The widget takes ownership and holds one effect at a time, so a second call deletes the
    // earlier shadow instead of adding to it.
    widget->setGraphicsEffect(effect);
}

void Utility::styleCheckbox(QCheckBox* checkBox)
{
    // The four pictures must be passed in the order unchecked, unchecked hovered, checked, checked
    // hovered, as the markers are filled by position.
    checkBox->setStyleSheet(
        QStringLiteral("QCheckBox { color: #444; font-family: \"Tahoma\"; font-size: 11px; }\n"
                       "QCheckBox:focus { outline: none; border: none; }\n"
                       "QCheckBox::indicator { width: 19px; height: 22px; }\n"
                       "QCheckBox::indicator:unchecked { image: %1; }\n"
                       "QCheckBox::indicator:unchecked:hover { image: %2; }\n"
                       "QCheckBox::indicator:checked { image: %3; }\n"
                       "QCheckBox::indicator:checked:hover { image: %4; }\n")
            .arg(image(QStringLiteral("checkbox.png")), image(QStringLiteral("checkbox_hover.png")),
                image(QStringLiteral("checkbox_checked.png")), image(QStringLiteral("checkbox_checked_hover.png"))));
}

void Utility::styleCombobox(QComboBox* comboBox)
{
    const QString normalGradient = QStringLiteral(
        "qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgba(107, 159, 232, 255), stop:1 rgba(22, 119, 222, 255))");
    const QString openGradient = QStringLiteral(
        "qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgba(1, 114, 221, 255), stop:1 rgba(48, 128, 225, 255))");
    // The :on state means that the popup is open; it swaps in the second gradient and shifts the
    // arrow by one pixel. The 18px of padding on the right keep the text clear of the arrow.
    comboBox->setStyleSheet(
        QStringLiteral(
            "QComboBox { margin-bottom: 5px; font-family: \"Tahoma\"; font-size: 12px; color: white; outline: none; "
            "background: %1; border: 1px solid #0056c1; border-radius: 7px; padding: 2px 18px 2px 10px; "
            "min-width: 6em; min-height: 1.2em; }\n"
            "QComboBox:on { padding: 2px 18px 2px 10px; border: 1px solid #0d5cbe; color: white; background: %2; }\n"
            "QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: top right; border: none; "
            "background: none; }\n"
            "QComboBox::drop-down:on { border: none; background: none; }\n"
            "QComboBox::down-arrow { border: none; outline: none; image: %3; }\n"
            "QComboBox::down-arrow:on { top: 1px; left: 1px; image: %4; }\n")
            .arg(normalGradient, openGradient, image(QStringLiteral("wizard/ComboBoxArrowBlue.png")),
                image(QStringLiteral("wizard/ComboBoxArrowBlue_Inverted.png"))));

    // Replaces the combo box's built-in popup list, so that the list can carry its own sheet and
    // scroll settings.
    auto* view = new QListView(comboBox);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    const QString sheet = QStringLiteral(
        "QListView { border: 1px solid #0056c1; font-family: \"Tahoma\"; padding-left: 4px; padding-right: 4px; "
        "color: white; background: %1; }\n"
        "QListView:focus { outline: none; }\n"
        "QListView::item { margin-left: 1px; margin-right: 1px; padding: 1px 2px; color: white; }\n"
        "QListView::item:selected, QListView::item:hover { padding: 1px -1px; margin: 0px; "
        "border: 1px solid #2b6cc6; background: #427ac7; }\n")
                              .arg(normalGradient);
    styleListView(view, sheet);
    // Hands the view over to the combo box, which also connects it to its model, so the entries
    // need no copying.
    comboBox->setView(view);
}

void Utility::styleListView(QListView* view, QString sheet)
{
    // Replaces the view's sheet. The scroll bar rules come last, so they win over equally specific
    // ones in the sheet passed in, which must be made of full rules.
    view->setStyleSheet(sheet + scrollBarHandleRules);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void Utility::styleScrollBar(QScrollBar* scrollBar)
{
    // The selectors name :vertical, so a horizontal bar given to this function keeps its look.
    scrollBar->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { border: none; background: white; width: 10px; margin-top: 0px; margin-bottom: 0px; "
        "}\n"
        "QScrollBar::add-line:vertical { width: 0px; height: 0px; background: white; border: none; }\n"
        "QScrollBar::up-arrow:vertical, QScrollBar::down-arrow:vertical { border: none; }\n"
        "QScrollBar::handle:vertical { border: 1px solid black; background: rgba(173, 168, 168, 255); "
        "min-height: 5px; max-height: 15px; border-radius: 5px; }\n"));
}

// Call it after the standard buttons have been added: the sheet also reaches buttons added later,
// but their labels are set only here.
void Utility::styleMessageBox(QMessageBox* box)
{
    box->setStyleSheet(QStringLiteral("QMessageBox { background-color: #fff; }\n"
                                      "QLabel { color: #444; font-family: \"Tahoma\"; font-size: 12px; }\n")
        + flatBlueRules());
    // The macro marks the words for translation without translating them. Its context has to be
    // "QObject", since QObject::tr looks them up under that name in the loop below.
    const struct {
        QMessageBox::StandardButton which;
        const char* text;
    } texts[] = { { QMessageBox::Yes, QT_TRANSLATE_NOOP("QObject", "Yes") },
        { QMessageBox::No, QT_TRANSLATE_NOOP("QObject", "No") },
        { QMessageBox::Cancel, QT_TRANSLATE_NOOP("QObject", "Cancel") } };
    for (const auto& entry : texts) {
        // button() returns null for a button the box does not have, so the table may list more
        // than a given box shows.
        if (QAbstractButton* button = box->button(entry.which)) {
            button->setText(QObject::tr(entry.text));
        }
    }
}

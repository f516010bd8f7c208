/*
 * Builds the window's widget tree in code and gives it its texts. setupUi runs the steps in a
 * fixed order: the frame comes first because it creates the stacked widget, then each page step
 * builds one page and appends it, so the order of the calls decides the page numbers. Small
 * helpers create named widgets, layouts and spacers, and ownership passes to Qt through parents
 * and layouts. retranslateUi runs once all pages exist, since it writes to widgets on each of
 * them. The window class reaches the widgets through the pointers filled in here and adds
 * behaviour by connecting their signals.
 */
#include "app/ui_syncmanager.h"

#include "ui/views/clickabletableview.h"
#include "ui/views/clickablewidgets.h"
#include "ui/views/draganddropwidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Margins written as -1 stay unset, so the style's value (or 0 for a nested layout) applies.
const int d = -1;

// The horizontal policy comes before the vertical one. The item has no parent, so it has to be
// handed to a layout, which then deletes it.
QSpacerItem* spacer(int w, int h, QSizePolicy::Policy hp, QSizePolicy::Policy vp)
{
    return new QSpacerItem(w, h, hp, vp);
}

// Takes up spare width, which pushes its neighbours to the sides; one at each end of a row centres
// what lies between. The height acts as a lower bound for the row.
QSpacerItem* hExpanding(int w = 40, int h = 20) { return spacer(w, h, QSizePolicy::Expanding, QSizePolicy::Minimum); }

// The same for columns: it takes up spare height, and its width is a lower bound.
QSpacerItem* vExpanding(int w = 20, int h = 40) { return spacer(w, h, QSizePolicy::Minimum, QSizePolicy::Expanding); }

// For layouts nested in another layout. The result belongs to nobody until addLayout or setLayout
// takes it, so a layout made here and not added would leak. A negative spacing leaves the style's
// own value in force.
template <typename Layout> Layout* layout(const char* name, int spacing, int l = d, int t = d, int r = d, int b = d)
{
    auto* result = new Layout;
    result->setObjectName(QString::fromLatin1(name));
    if (spacing >= 0)
        result->setSpacing(spacing);
    result->setContentsMargins(l, t, r, b);
    return result;
}

// For a widget's top-level layout: the constructor installs it on the owner, which deletes it
// later. A widget holds one such layout, so use this form once per widget and the form without an
// owner for everything nested inside.
template <typename Layout>
Layout* layout(QWidget* owner, const char* name, int spacing, int l = d, int t = d, int r = d, int b = d)
{
    auto* result = new Layout(owner);
    result->setObjectName(QString::fromLatin1(name));
    if (spacing >= 0)
        result->setSpacing(spacing);
    result->setContentsMargins(l, t, r, b);
    return result;
}

// The parent owns the result. The object name is more than a label: style rules such as
// "#centralWidget" and the automatic slot connection at the end of setupUi find widgets by it, so
// renaming one here can silently switch off a rule or a slot.
template <typename W> W* make(QWidget* parent, const char* name)
{
    auto* result = new W(parent);
    result->setObjectName(QString::fromLatin1(name));
    return result;
}

// Only the family is asked for unless a size or weight is given; the rest comes from the parent.
QFont tahoma(int pointSize = -1, int weight = -1)
{
    QFont font;
    font.setFamily(QStringLiteral("Tahoma"));
    // Sizes of zero or less are invalid for QFont, so -1 can stand for "not given" and the point
    // size stays inherited.
    if (pointSize > 0)
        font.setPointSize(pointSize);
    if (weight >= 0)
        font.setWeight(weight);
    return font;
}

QFont arial(int pointSize)
{
    QFont font;
    font.setFamily(QStringLiteral("Arial"));
    font.setPointSize(pointSize);
    return font;
}

// Equal minimum and maximum pin the height whatever the size policy says. Change such a height
// through this helper, since altering one bound alone would make it flexible again.
void fixHeight(QWidget* w, int h)
{
    w->setMinimumHeight(h);
    w->setMaximumHeight(h);
}

void fixWidth(QWidget* w, int width)
{
    w->setMinimumWidth(width);
    w->setMaximumWidth(width);
}

// Looks texts up under the window's class name, the context that SyncManager's own tr() uses, so
// the form and the window share one set of translations.
QString tr(const char* text) { return QCoreApplication::translate("SyncManager", text); }

// Makes a tool button look like a text link: no frame, and an underline while the pointer is over
// it. The links on the home tab share it.
const char* const linkStyle = "QToolButton {border:none;background:transparent;text-align:left;}\n"
                              "QToolButton:pressed {border:none;padding-bottom:0px;text-align:left;}\n"
                              "QToolButton:hover {text-decoration:underline;}";

// A tighter variant for the two small links below the sync status. The negative right margin pulls
// the text towards the right edge, where the status line above it is aligned as well.
const char* const smallLinkStyle
    = "QToolButton {border:none;background:transparent;text-align:left;margin-top:0;padding:0;margin-right:-5px;}\n"
      "QToolButton:pressed {border:none;padding-bottom:0px;text-align:left;}\n"
      "QToolButton:hover {text-decoration:underline;}";

// The gradient runs from the bottom (y1:1) to the top (y2:0), so the darker grey 180 lies at the
// bottom and the lighter 234 at the top. The plain QWidget selector also reaches child widgets,
// which is why the labels on these strips ask for a transparent background.
const char* const bottomGradient
    = "QWidget {background-color: qlineargradient(spread:pad, x1:0, y1:1, x2:0, y2:0, stop:0 rgba(180, 180, 180, "
      "255), stop:1 rgba(234, 234, 234, 255));}\n";

const char* const createButtonStyle = "QPushButton {border-radius:4px;padding:3px 15px 4px 15px; margin: 0 7px 4px 0;}";

// Shared by the error lines of the sign-up page, so they look alike and can be restyled in one
// place.
const char* const caErrorStyle = "QLabel { color: red; font-size: 10px;margin-left: 2px;background:none; }";

// The scroll bar rules both folder grids have in common. Each grid appends its own rule for the
// handle, so the two differ just there.
const char* const gridScrollRules
    = "QScrollBar:vertical {border:none;background:white;width:10px;margin-top:0px;margin-bottom:5px;}\n"
      "QScrollBar::add-line:vertical{width:none;height:none;background:white;border:none;}\n"
      "QScrollBar::up-arrow:vertical{border:none;}\n";

} // namespace

// Call it once per window, before any of the form's pointers is used.
void Ui_SyncManager::setupUi(QMainWindow* window)
{
    // A name given by the caller is kept. The style rules used here name child widgets and not the
    // window, so they do not depend on it.
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("SyncManager"));
    // The window starts at 630 by 458 and may grow to 481 in height, while its width stays capped
    // at the starting value.
    window->resize(630, 458);
    window->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    window->setMaximumSize(630, 481);
    // A style sheet on the window reaches all its children, so push buttons have no border unless
    // their own style sheet brings one back.
    window->setStyleSheet(QStringLiteral("QPushButton {border:none;}\n"
                                         "QPushButton:pressed {border:none;}\n"
                                         "QMainWindow {background: none;}"));

    // Has to come first: it creates the stacked widget the page steps use as parent and container,
    // and the layouts that are joined together further down.
    setupFrame(window);
    // The pages get their numbers from this order: login 0, create account 1, wizard 2, computer
    // name 3, ready 4, main 5. Code that selects or compares pages by number, such as the tray's
    // add-folder action, depends on it, so a new page belongs at the end.
    setupLoginPage();
    setupCreateAccountPage();
    setupWizardPage();
    setupNameComputerPage();
    setupReadyPage();
    setupMainPage();

    // The frame step leaves these layouts loose, and here they are nested from the inside out: the
    // pages go below the holder's spacer, the holder below the header and the message bar, and the
    // whole column into the central widget.
    stackedWidgetHolder->addWidget(stackedWidget);
    verticalLayout->addLayout(stackedWidgetHolder);
    centralLayout->addLayout(verticalLayout);
    // The window takes ownership of the central widget and, through it, of everything built on it.
    window->setCentralWidget(centralWidget);

    // Needs all the pages and tabs in place, because it writes through their pointers without
    // testing for null.
    retranslateUi(window);

    // Number 5 is the main page. It is merely the form's starting state; start-up code such as
    // initiateSettings switches to the login page when nobody is signed in.
    stackedWidget->setCurrentIndex(5);
    btnPage2Next->setDefault(true);
    mainPageTab->setCurrentIndex(0);

    // Connects slots named on_<object>_<signal> to the window's children. It searches by object
    // name among the children present at this moment, so it has to stay after the last widget has
    // been created and attached.
    QMetaObject::connectSlotsByName(window);
}

// Creates the parts that surround the pages: the bordered background, the header area, the message
// bar and the empty stacked widget. The outer layouts are not joined yet; setupUi does that after
// the pages are filled.
void Ui_SyncManager::setupFrame(QMainWindow* window)
{
    centralWidget = make<QWidget>(window, "centralWidget");
    centralWidget->setMaximumWidth(630);
    centralWidget->setFont(tahoma());
    // The selector names this one widget. A bare QWidget rule would draw the border and the
    // rounded corners around the child widgets too.
    centralWidget->setStyleSheet(
        QStringLiteral("QWidget #centralWidget { background: #fff; border: 1px solid #666; border-radius: 10px; }"));
    // The margin of 5 pixels keeps the content clear of the border and its rounded corners.
    centralLayout = layout<QHBoxLayout>(centralWidget, "centralLayout", 0, 5, 5, 5, 5);
    verticalLayout = layout<QVBoxLayout>("verticalLayout", 0, d, d, 0, d);

    // Just an empty area with a grid layout without margins; no header content is created here.
    appHeaderWidget = make<QWidget>(centralWidget, "appHeaderWidget");
    headerLayout = layout<QGridLayout>(appHeaderWidget, "headerLayout", 6, 0, 0, 0, 0);
    verticalLayout->addWidget(appHeaderWidget);

    // The bar consists of an outer white widget that fixes the place in the column and an inner
    // one that carries the yellow background and the content.
    popMessageWidget = make<QWidget>(centralWidget, "popMessageWidget");
    popMessageWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    popMessageWidget->setMaximumHeight(25);
    popMessageWidget->setStyleSheet(QStringLiteral("QWidget{background-color: #fff;}"));
    horizontalLayout_37 = layout<QVBoxLayout>(popMessageWidget, "horizontalLayout_37", 0, 0, 0, 0, 0);
    verticalLayout_35 = layout<QVBoxLayout>("verticalLayout_35", 0, d, 0, d, d);
    popMessageWidget2 = make<QWidget>(popMessageWidget, "popMessageWidget2");
    popMessageWidget2->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // Kept in this order on purpose: the bar's height is what Qt makes of a minimum above the maximum.
    popMessageWidget2->setMinimumHeight(25);
    popMessageWidget2->setMaximumHeight(20);
    popMessageWidget2->setStyleSheet(
        QStringLiteral("QWidget{position: absolute; background-color: rgba(255, 255, 214, 255);}"));
    horizontalLayout_12 = layout<QHBoxLayout>(popMessageWidget2, "horizontalLayout_12", 6, 0, 0, 0, 0);

    lblPopMessageRecieved = make<QLabel>(popMessageWidget2, "lblPopMessageRecieved");
    lblPopMessageRecieved->setMinimumHeight(25);
    lblPopMessageRecieved->setMaximumHeight(20);
    lblPopMessageRecieved->setFont(tahoma(7));
    lblPopMessageRecieved->setFocusPolicy(Qt::TabFocus);
    lblPopMessageRecieved->setStyleSheet(QStringLiteral("QLabel{top:0px;line-height:7px;}"));
    lblPopMessageRecieved->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Wrapping keeps a long message from demanding more width than the window has; the bar's
    // height limits how much of it can be seen.
    lblPopMessageRecieved->setWordWrap(true);
    lblPopMessageRecieved->setMargin(0);
    // The bar shows the service's alerts and drive warnings: never interpret them as markup.
    lblPopMessageRecieved->setTextFormat(Qt::PlainText);
    const QString placeholder = QStringLiteral("This could be a message from the server!!!!");
    lblPopMessageRecieved->setText(
        QStringList { placeholder, placeholder, placeholder, placeholder, placeholder }.join(QLatin1Char(' ')));
    horizontalLayout_12->addWidget(lblPopMessageRecieved);

    btnPopMessage = make<QPushButton>(popMessageWidget2, "btnPopMessage");
    btnPopMessage->setMaximumWidth(15);
    // font() gives read access only, so the font is copied, changed and set again. The same
    // pattern is used for the password link on the login page.
    QFont noKerning = btnPopMessage->font();
    noKerning.setKerning(false);
    btnPopMessage->setFont(noKerning);
    btnPopMessage->setStyleSheet(QStringLiteral("border-bottom:0px;"));
    QIcon closeIcon;
    closeIcon.addFile(
        QStringLiteral(":/vellumo/resources/Icons for Vellumo/delete2_48.png"), QSize(), QIcon::Normal, QIcon::Off);
    btnPopMessage->setIcon(closeIcon);
    btnPopMessage->setIconSize(QSize(10, 20));
    btnPopMessage->setFlat(true);
    // The button shows its icon alone, and retranslateUi leaves it without text in every language.
    btnPopMessage->setText(QString());
    horizontalLayout_12->addWidget(btnPopMessage);

    verticalLayout_35->addWidget(popMessageWidget2);
    horizontalLayout_37->addLayout(verticalLayout_35);
    verticalLayout->addWidget(popMessageWidget);

    // The spacer is the holder's first item and keeps a gap of at least 10 pixels above the pages,
    // which setupUi adds below it.
    stackedWidgetHolder = layout<QVBoxLayout>("stackedWidgetHolder", 0, d, 0, d, d);
    stackedWidgetHolder->addItem(hExpanding(40, 10));
    stackedWidget = make<QStackedWidget>(centralWidget, "stackedWidget");
    stackedWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The height limit of 400 governs all the pages. The main page is laid out to use it exactly,
    // so changing it means revisiting the heights in setupMainPage.
    stackedWidget->setMaximumSize(630, 400);
    // The white background is inherited by everything on the pages. Widgets that should let a
    // gradient or a colour show through therefore set a transparent background themselves.
    stackedWidget->setStyleSheet(QStringLiteral("QWidget {background: #fff;}"));
    stackedWidget->setFrameShape(QFrame::NoFrame);
}

// Page 0. The form stands on the left and a free area on the right, with the password note and the
// clickable sign-up strip below them across the full width.
void Ui_SyncManager::setupLoginPage()
{
    pageLogin = make<QWidget>(stackedWidget, "pageLogin");
    pageLogin->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    pageLogin->setMaximumSize(635, 400);
    pageLogin->setStyleSheet(QStringLiteral("background:white"));
    verticalLayout_2 = layout<QVBoxLayout>(pageLogin, "verticalLayout_2", 6, 0, 0, 0, 0);
    verticalLayout_6 = layout<QVBoxLayout>("verticalLayout_6", 0);
    horizontalLayout_7 = layout<QHBoxLayout>("horizontalLayout_7", 6);
    horizontalLayout_7->addItem(spacer(10, 20, QSizePolicy::Minimum, QSizePolicy::Minimum));

    // Used as a single column: captions and fields both sit in the field role, one row each, so a
    // caption stands above its field and not beside it. Row numbers are given by hand, so
    // inserting a row means renumbering those after it.
    formLayout = new QFormLayout;
    formLayout->setObjectName(QStringLiteral("formLayout"));
    formLayout->setSpacing(6);
    formLayout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    formLayout->setItem(0, QFormLayout::FieldRole, vExpanding());
    // The label column holds nothing but this spacer, which indents the whole form by at least 5
    // pixels.
    formLayout->setItem(1, QFormLayout::LabelRole, spacer(5, 20, QSizePolicy::Minimum, QSizePolicy::Minimum));

    lblLoginStatus = make<QLabel>(pageLogin, "lblLoginStatus");
    lblLoginStatus->setFont(tahoma(13, QFont::Normal));
    lblLoginStatus->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
    lblLoginStatus->setWordWrap(true);
    formLayout->setWidget(1, QFormLayout::FieldRole, lblLoginStatus);

    // Empty until the window writes to it, and emptied again by retranslateUi, as is the error
    // line in the next row.
    lblLoginInfo = make<QLabel>(pageLogin, "lblLoginInfo");
    formLayout->setWidget(2, QFormLayout::FieldRole, lblLoginInfo);
    lblLoginError = make<QLabel>(pageLogin, "lblLoginError");
    lblLoginError->setFont(tahoma());
    // A reason longer than the fields are wide is wrapped, not cut off under the picture.
    lblLoginError->setWordWrap(true);
    formLayout->setWidget(3, QFormLayout::FieldRole, lblLoginError);
    formLayout->setItem(4, QFormLayout::FieldRole, spacer(20, 5, QSizePolicy::Minimum, QSizePolicy::Fixed));

    labelLgnUser = make<QLabel>(pageLogin, "labelLgnUser");
    labelLgnUser->setFont(tahoma(10));
    formLayout->setWidget(5, QFormLayout::FieldRole, labelLgnUser);
    txtUser = make<QLineEdit>(pageLogin, "txtUser");
    formLayout->setWidget(6, QFormLayout::FieldRole, txtUser);
    labelLgnPassword = make<QLabel>(pageLogin, "labelLgnPassword");
    labelLgnPassword->setFont(tahoma(10));
    formLayout->setWidget(7, QFormLayout::FieldRole, labelLgnPassword);
    txtPass = make<QLineEdit>(pageLogin, "txtPass");
    // Typed characters are masked on screen; text() still returns the real password to the code
    // that reads the field.
    txtPass->setEchoMode(QLineEdit::Password);
    formLayout->setWidget(8, QFormLayout::FieldRole, txtPass);
    chbHideAfterLogin = make<QCheckBox>(pageLogin, "chbHideAfterLogin");
    chbHideAfterLogin->setFont(tahoma());
    // Ticked from the start. initiateSettings ticks it again when an automatic login is running.
    chbHideAfterLogin->setChecked(true);
    formLayout->setWidget(9, QFormLayout::FieldRole, chbHideAfterLogin);
    formLayout->setItem(10, QFormLayout::FieldRole, spacer(20, 0, QSizePolicy::Minimum, QSizePolicy::Fixed));

    horizontalLayout_2 = layout<QHBoxLayout>("horizontalLayout_2", 6);
    verticalLayout_3 = layout<QVBoxLayout>("verticalLayout_3", 0);
    // A push button posing as a link: the window's style sheet removes its border, and the blue
    // text and the hand cursor do the rest.
    recoverPassword = make<QPushButton>(pageLogin, "recoverPassword");
    QFont noKerning = recoverPassword->font();
    noKerning.setKerning(false);
    recoverPassword->setFont(noKerning);
    recoverPassword->setCursor(Qt::PointingHandCursor);
    recoverPassword->setStyleSheet(QStringLiteral("color:blue;"));
    verticalLayout_3->addWidget(recoverPassword);
    horizontalLayout_2->addLayout(verticalLayout_3);
    horizontalLayout_2->addItem(hExpanding());
    btnLogin = make<QPushButton>(pageLogin, "btnLogin");
    btnLogin->setMinimumWidth(100);
    btnLogin->setFont(tahoma());
    btnLogin->setFlat(true);
    btnLogin->setStyleSheet(QString());
    // retranslateUi does not touch this text. The window switches the button between its sign-in
    // and cancel states through setLoginButton.
    btnLogin->setText(QStringLiteral("Sign in"));
    horizontalLayout_2->addWidget(btnLogin);
    // Rows 11 and 12 are left free, so the button row follows the spacer in row 10.
    formLayout->setLayout(13, QFormLayout::FieldRole, horizontalLayout_2);
    // Spans both columns with a fixed width of 250 pixels, which keeps the form from becoming
    // narrower than that when its texts are short or empty.
    formLayout->setItem(14, QFormLayout::SpanningRole, spacer(250, 0, QSizePolicy::Fixed, QSizePolicy::Minimum));
    horizontalLayout_7->addLayout(formLayout);
    horizontalLayout_7->addItem(hExpanding());

    verticalLayout_32 = layout<QVBoxLayout>("verticalLayout_32", 6, d, d, 0, d);
    // Reserves 303 by 249 pixels beside the form. Its layout starts out empty, with margins that
    // put whatever is added 100 pixels from the left and 50 from the top.
    rightLoginWidget = make<QWidget>(pageLogin, "rightLoginWidget");
    rightLoginWidget->setMinimumSize(303, 249);
    verticalLayout_5 = layout<QVBoxLayout>(rightLoginWidget, "verticalLayout_5", 6, 100, 50, d, d);
    verticalLayout_32->addWidget(rightLoginWidget);
    horizontalLayout_7->addLayout(verticalLayout_32);
    verticalLayout_6->addLayout(horizontalLayout_7);
    // The whole width of the page, so that a sentence on the password store takes two lines at most.
    lblPasswordNote = make<QLabel>(pageLogin, "lblPasswordNote");
    lblPasswordNote->setFont(tahoma(9));
    lblPasswordNote->setWordWrap(true);
    // The note is shown literally, so characters such as "<" in it are not read as markup.
    lblPasswordNote->setTextFormat(Qt::PlainText);
    lblPasswordNote->setContentsMargins(21, 0, 21, 4);
    lblPasswordNote->setStyleSheet(QStringLiteral("color: #8a5a00;"));
    // A hidden widget takes no room in a layout, so the page has no gap here until the note is
    // shown.
    lblPasswordNote->hide();
    verticalLayout_6->addWidget(lblPasswordNote);

    // The strip reports clicks on its free area through its own signal, which setupConnections
    // ties to the same slot as the two buttons on it. The whole strip thus works as one large
    // sign-up button.
    bottomLoginWidget = make<ClickableWidgets>(pageLogin, "bottomLoginWidget");
    bottomLoginWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    fixHeight(bottomLoginWidget, 113);
    bottomLoginWidget->setCursor(Qt::PointingHandCursor);
    // The rules name the strip itself and leave its children alone. The two buttons on it are
    // transparent, so the gradient and the green hover colour show through behind their texts.
    bottomLoginWidget->setStyleSheet(QStringLiteral(
        "QWidget#bottomLoginWidget {padding-top: 3px;padding-bottom: 3px;background: qlineargradient(spread:pad, "
        "x1:0, y1:1, x2:0, y2:0, stop:0 rgba(180, 180, 180, 255), stop:1 rgba(234, 234, 234, 255));}\n"
        "QWidget#bottomLoginWidget::hover {background-color:rgba( 0,213, 0, 255);}"));
    bottomLayout = layout<QVBoxLayout>(bottomLoginWidget, "bottomLayout", 10, d, d, d, 10);
    // This spacer and its twin after the second button share the spare height equally, which
    // centres the two lines in the strip.
    bottomLayout->addItem(spacer(20, 20, QSizePolicy::Minimum, QSizePolicy::MinimumExpanding));
    signupLabel = make<QToolButton>(bottomLoginWidget, "signupLabel");
    signupLabel->setMaximumWidth(635);
    signupLabel->setFont(tahoma(14));
    signupLabel->setStyleSheet(QStringLiteral("background:transparent;"));
    bottomLayout->addWidget(signupLabel);
    undersignupLabel = make<QToolButton>(bottomLoginWidget, "undersignupLabel");
    undersignupLabel->setMaximumWidth(635);
    undersignupLabel->setFont(tahoma(9));
    undersignupLabel->setStyleSheet(QStringLiteral("background:transparent;"));
    bottomLayout->addWidget(undersignupLabel);
    bottomLayout->addItem(spacer(20, 20, QSizePolicy::Minimum, QSizePolicy::MinimumExpanding));
    verticalLayout_6->addWidget(bottomLoginWidget);
    verticalLayout_2->addLayout(verticalLayout_6);

    stackedWidget->addWidget(pageLogin);
}

// Page 1. The left column holds the title, the field groups, the country and the agreement; the
// right column holds the picture and the buttons. Checks and error texts come from the window's
// slots, which react when a field has been edited.
void Ui_SyncManager::setupCreateAccountPage()
{
    pageCreateAccount = make<QWidget>(stackedWidget, "pageCreateAccount");
    pageCreateAccount->setMaximumWidth(635);
    pageCreateAccount->setStyleSheet(QStringLiteral("background:white"));
    verticalLayout_20 = layout<QVBoxLayout>(pageCreateAccount, "verticalLayout_20", 0, 9, 0, 9, 0);
    createAccountWidget = make<QWidget>(pageCreateAccount, "createAccountWidget");
    createAccountWidget->setAutoFillBackground(false);
    createAccountWidget->setStyleSheet(QString());
    horizontalLayout_17 = layout<QHBoxLayout>(createAccountWidget, "horizontalLayout_17", 0, 0, 0, 0, 0);
    // A short name for the parent of the widgets below. It is the inner widget and not the page,
    // so they belong to the area that the two columns fill.
    QWidget* page = createAccountWidget;

    verticalLayout_23 = layout<QVBoxLayout>("verticalLayout_23", 0, d, d, 0, d);
    horizontalLayout_20 = layout<QHBoxLayout>("horizontalLayout_20", 0, d, 0, d, d);
    verticalLayout_21 = layout<QVBoxLayout>("verticalLayout_21", 0, d, 0, d, d);
    lblSignUp = make<QLabel>(page, "lblSignUp");
    lblSignUp->setEnabled(false);
    lblSignUp->setMaximumHeight(30);
    lblSignUp->setFont(tahoma(11, QFont::Bold));
    lblSignUp->setStyleSheet(QStringLiteral("QLabel { color: #517cba; }"));
    verticalLayout_21->addWidget(lblSignUp);
    horizontalLayout_20->addLayout(verticalLayout_21);
    verticalLayout_23->addLayout(horizontalLayout_20);
    lblSignUpInfomative = make<QLabel>(page, "lblSignUpInfomative");
    lblSignUpInfomative->setMaximumHeight(25);
    lblSignUpInfomative->setFont(tahoma(8));
    verticalLayout_23->addWidget(lblSignUpInfomative);

    horizontalLayout_21 = layout<QHBoxLayout>("horizontalLayout_21", 6, d, 0, 50, d);
    verticalLayout_24 = layout<QVBoxLayout>("verticalLayout_24", 2, 0, 0, 0, 0);

    // The minimum width keeps the column from shrinking while the error texts are empty, as they
    // are at the start.
    auto errorLabel = [page](const char* name) {
        auto* label = make<QLabel>(page, name);
        label->setMinimumWidth(170);
        label->setStyleSheet(QString::fromLatin1(caErrorStyle));
        return label;
    };
    // Common look of the input fields. Password masking is not part of it, so a field that needs
    // masking has to set it after this call.
    auto field = [page](const char* name) {
        auto* edit = make<QLineEdit>(page, name);
        edit->setMinimumHeight(25);
        edit->setFont(tahoma(10));
        edit->setAcceptDrops(true);
        return edit;
    };

    // A field group: a row holding one column, the group's error line above its row of fields.
    auto fieldGroup = [this, &errorLabel](const char* rowName, const char* columnName, int columnTop, int columnBottom,
                          const char* errorName, const char* fieldsName, int fieldsSpacing, QHBoxLayout*& row,
                          QVBoxLayout*& column, QLabel*& error, QHBoxLayout*& fields) {
        // The last four parameters are references to pointers: the helper creates the objects and
        // stores them straight in the form's members, so the caller can go on using those members.
        // The row is appended at the end, which makes the order of the calls the order of the
        // groups on the page.
        row = layout<QHBoxLayout>(rowName, 6, d, 0, 0, d);
        column = layout<QVBoxLayout>(columnName, 0, d, columnTop, 0, columnBottom);
        error = errorLabel(errorName);
        column->addWidget(error);
        fields = layout<QHBoxLayout>(fieldsName, fieldsSpacing, d, 0, d, d);
        column->addLayout(fields);
        row->addLayout(column);
        verticalLayout_24->addLayout(row);
    };

    // First and last name share one row and one error line, so a message has to say which of the
    // two it means.
    fieldGroup("horizontalLayout_301", "verticalLayout_240", 0, 0, "lblCAFullNameError", "horizontalLayout_410", 6,
        horizontalLayout_301, verticalLayout_240, lblCAFullNameError, horizontalLayout_410);
    horizontalLayout_25 = layout<QHBoxLayout>("horizontalLayout_25", 6, d, 0, d, d);
    // Index 1 puts this empty row between the error line at 0 and the row of fields, which moves
    // from 1 to 2. Anything added to it later appears above the fields.
    verticalLayout_240->insertLayout(1, horizontalLayout_25);
    txtCAFirstName = field("txtCAFirstName");
    horizontalLayout_410->addWidget(txtCAFirstName);
    txtCALastName = field("txtCALastName");
    txtCALastName->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    horizontalLayout_410->addWidget(txtCALastName);

    fieldGroup("horizontalLayout_18", "verticalLayout_241", d, d, "lblCAUsernameError", "horizontalLayout_401", 6,
        horizontalLayout_18, verticalLayout_241, lblCAUsernameError, horizontalLayout_401);
    txtCAUsername = field("txtCAUsername");
    txtCAUsername->setMinimumSize(210, 25);
    horizontalLayout_401->addWidget(txtCAUsername);

    fieldGroup("horizontalLayout_302", "verticalLayout_242", 0, d, "lblCAPasswordError", "horizontalLayout_404", 6,
        horizontalLayout_302, verticalLayout_242, lblCAPasswordError, horizontalLayout_404);
    txtCAPassword = field("txtCAPassword");
    // Set on this field and on the repeated one separately, because the shared helper creates
    // plain fields.
    txtCAPassword->setEchoMode(QLineEdit::Password);
    horizontalLayout_404->addWidget(txtCAPassword);

    fieldGroup("horizontalLayout_210", "verticalLayout_22", 0, d, "lblCAPasswordRepeatError", "horizontalLayout_406", 6,
        horizontalLayout_210, verticalLayout_22, lblCAPasswordRepeatError, horizontalLayout_406);
    txtCARepeatPassword = field("txtCARepeatPassword");
    txtCARepeatPassword->setEchoMode(QLineEdit::Password);
    horizontalLayout_406->addWidget(txtCARepeatPassword);

    // The group with a spacing of 0: it holds a single field, so no gap between neighbours is
    // needed.
    fieldGroup("horizontalLayout_304", "verticalLayout_243", 0, d, "lblCAEmailError", "horizontalLayout_409", 0,
        horizontalLayout_304, verticalLayout_243, lblCAEmailError, horizontalLayout_409);
    txtCAEmail = field("txtCAEmail");
    horizontalLayout_409->addWidget(txtCAEmail);

    horizontalLayout_300 = layout<QHBoxLayout>("horizontalLayout_300", 6, d, 0, 0, d);
    verticalLayout_250 = layout<QVBoxLayout>("verticalLayout_250", 6, d, 0, 0, d);
    horizontalLayout_19 = layout<QHBoxLayout>("horizontalLayout_19", 6, d, 0, d, d);
    // The spacer comes first and pushes the caption and the list to the right end of the row.
    horizontalLayout_19->addItem(hExpanding());
    label_12 = make<QLabel>(page, "label_12");
    label_12->setFont(tahoma());
    label_12->setStyleSheet(QStringLiteral("QLabel { background:none; color: #666; }"));
    horizontalLayout_19->addWidget(label_12);
    // Created without entries, so the countries have to be filled in before the user can choose
    // one.
    cmbCACountry = make<QComboBox>(page, "cmbCACountry");
    cmbCACountry->setMaximumWidth(160);
    cmbCACountry->setFont(tahoma(9));
    cmbCACountry->setStyleSheet(QStringLiteral("QComboBox { border: 1px solid #bbb; background-color: #fff; "
                                               "padding: 3px; width: 140px; line-height: 15px;}"));
    horizontalLayout_19->addWidget(cmbCACountry);
    verticalLayout_250->addLayout(horizontalLayout_19);
    horizontalLayout_300->addLayout(verticalLayout_250);
    verticalLayout_24->addLayout(horizontalLayout_300);
    horizontalLayout_21->addLayout(verticalLayout_24);
    verticalLayout_23->addLayout(horizontalLayout_21);

    // A separate widget for the agreement and the message below it, so that these rows have their
    // own margins, independent of the field groups above.
    widget = make<QWidget>(page, "widget");
    horizontalLayout_303 = layout<QHBoxLayout>(widget, "horizontalLayout_303", 6, 0, 5, 1, 0);
    verticalLayout_244 = layout<QVBoxLayout>("verticalLayout_244", 6, 0, d, 50, d);
    horizontalLayout_405 = layout<QHBoxLayout>("horizontalLayout_405", 6, d, 0, d, 0);
    chbCAAcceptAgreement = make<QCheckBox>(widget, "chbCAAcceptAgreement");
    chbCAAcceptAgreement->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    chbCAAcceptAgreement->setFont(tahoma(9));
    chbCAAcceptAgreement->setStyleSheet(QStringLiteral("QWidget { border: none; }"));
    horizontalLayout_405->addWidget(chbCAAcceptAgreement);
    horizontalLayout_405->addItem(spacer(5, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    // Separate from the check box because QCheckBox does not render links, while a label reports a
    // clicked one through linkActivated; the window then shows the agreement. retranslateUi
    // empties this label, so its text has to be set afterwards.
    lblCAAcceptAgreement = make<QLabel>(widget, "lblCAAcceptAgreement");
    lblCAAcceptAgreement->setEnabled(true);
    lblCAAcceptAgreement->setFont(tahoma(9));
    lblCAAcceptAgreement->setStyleSheet(QStringLiteral("QWidget { border: none; background:none;}"));
    lblCAAcceptAgreement->setMargin(0);
    horizontalLayout_405->addWidget(lblCAAcceptAgreement);
    verticalLayout_244->addLayout(horizontalLayout_405);
    horizontalLayout_22 = layout<QHBoxLayout>("horizontalLayout_22", 10, d, 5, d, 5);
    // Equal expanding spacers on both sides keep the message centred, and with a width of 0 they
    // vanish when the text needs all the room.
    horizontalLayout_22->addItem(hExpanding(0, 20));
    lblCreateAccountText = make<QLabel>(widget, "lblCreateAccountText");
    lblCreateAccountText->setStyleSheet(QStringLiteral("QLabel {border: none;}"));
    horizontalLayout_22->addWidget(lblCreateAccountText);
    horizontalLayout_22->addItem(hExpanding(0, 20));
    verticalLayout_244->addLayout(horizontalLayout_22);
    horizontalLayout_303->addLayout(verticalLayout_244);
    verticalLayout_23->addWidget(widget);
    horizontalLayout_17->addLayout(verticalLayout_23);

    verticalLayout_29 = layout<QVBoxLayout>("verticalLayout_29", 6, 0, d, 0, 7);
    verticalLayout_29->addItem(vExpanding());
    label_11 = make<QLabel>(page, "label_11");
    // The label is capped at 271 by 182 and stretches its picture to its own size, so a picture of
    // other proportions would look distorted.
    label_11->setMaximumSize(271, 182);
    label_11->setPixmap(QPixmap(QStringLiteral(":/resources/Connectivity.png")));
    label_11->setScaledContents(true);
    verticalLayout_29->addWidget(label_11);
    verticalLayout_29->addItem(vExpanding());
    horizontalLayout = layout<QHBoxLayout>("horizontalLayout", 9, d, d, 0, d);
    // Pushes both buttons to the right edge. The fixed spacer between them keeps them 10 pixels
    // apart, in addition to the layout's spacing.
    horizontalLayout->addItem(hExpanding());
    btnCreateAccountNow = make<QPushButton>(page, "btnCreateAccountNow");
    btnCreateAccountNow->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    btnCreateAccountNow->setFont(tahoma());
    btnCreateAccountNow->setStyleSheet(QString::fromLatin1(createButtonStyle));
    horizontalLayout->addWidget(btnCreateAccountNow);
    horizontalLayout->addItem(spacer(10, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    btnBackToLogin = make<QPushButton>(page, "btnBackToLogin");
    btnBackToLogin->setStyleSheet(QString::fromLatin1(createButtonStyle));
    horizontalLayout->addWidget(btnBackToLogin);
    verticalLayout_29->addLayout(horizontalLayout);
    horizontalLayout_17->addLayout(verticalLayout_29);

    verticalLayout_20->addWidget(createAccountWidget);
    stackedWidget->addWidget(pageCreateAccount);
}

// Page 2, a frame for a sequence of steps: a bordered area in the middle, a row with back, step
// text and next below it, and a skip button at the bottom. The steps' content is not built here.
void Ui_SyncManager::setupWizardPage()
{
    pageWizard = make<QWidget>(stackedWidget, "pageWizard");
    pageWizard->setMaximumWidth(635);
    pageWizard->setStyleSheet(QStringLiteral("background:white"));
    verticalLayout_212 = layout<QVBoxLayout>(pageWizard, "verticalLayout_212", 0, d, 9, d, d);

    horizontalLayout_33 = layout<QHBoxLayout>("horizontalLayout_33", 6, d, 0, d, d);
    horizontalLayout_33->addItem(hExpanding());
    wizardMiddleWidget = make<QWidget>(pageWizard, "wizardMiddleWidget");
    wizardMiddleWidget->setMinimumSize(550, 310);
    // The selector keeps the blue border on this widget; widgets placed inside it do not inherit
    // the frame.
    wizardMiddleWidget->setStyleSheet(
        QStringLiteral("QWidget#wizardMiddleWidget{ border: 1px solid #2f4d7d; border-radius: 8px; }"));
    // Three pixels on each side keep the content from painting over the border and the rounded
    // corners. The nested layout is the one to put the steps in, and it is empty for now.
    wizardMiddleLayout = layout<QVBoxLayout>(wizardMiddleWidget, "wizardMiddleLayout", 6, 3, 3, 3, 3);
    wizardMiddleWidgetLayout = layout<QVBoxLayout>("wizardMiddleWidgetLayout", 0);
    wizardMiddleLayout->addLayout(wizardMiddleWidgetLayout);
    horizontalLayout_33->addWidget(wizardMiddleWidget);
    horizontalLayout_33->addItem(hExpanding());
    verticalLayout_212->addLayout(horizontalLayout_33);

    horizontalLayout_34 = layout<QHBoxLayout>("horizontalLayout_34", 6, d, 0, d, d);
    // The same fixed 50 pixels close the row on the right, so back and next sit at equal distances
    // from the edges, with the step text centred between them by the expanding spacers.
    horizontalLayout_34->addItem(spacer(50, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    btnWizardBack = make<QPushButton>(pageWizard, "btnWizardBack");
    // Both arrow buttons get a minimum of 32 by 32 pixels, because retranslateUi gives them an
    // empty text and they would otherwise have little to take their size from.
    btnWizardBack->setMinimumSize(32, 32);
    btnWizardBack->setCursor(Qt::PointingHandCursor);
    horizontalLayout_34->addWidget(btnWizardBack);
    horizontalLayout_34->addItem(hExpanding());
    lblWizardSteps = make<QLabel>(pageWizard, "lblWizardSteps");
    lblWizardSteps->setFont(tahoma(11, QFont::Normal));
    lblWizardSteps->setStyleSheet(QStringLiteral("QLabel {color:#8d8d8d;}"));
    lblWizardSteps->setAlignment(Qt::AlignCenter);
    horizontalLayout_34->addWidget(lblWizardSteps);
    horizontalLayout_34->addItem(hExpanding());
    btnWizardNext = make<QPushButton>(pageWizard, "btnWizardNext");
    btnWizardNext->setMinimumSize(32, 32);
    btnWizardNext->setCursor(Qt::PointingHandCursor);
    btnWizardNext->setStyleSheet(QString());
    horizontalLayout_34->addWidget(btnWizardNext);
    horizontalLayout_34->addItem(spacer(50, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    verticalLayout_212->addLayout(horizontalLayout_34);
    // Takes the spare height here, so the skip button is pushed to the bottom and the navigation
    // row stays close to the frame.
    verticalLayout_212->addItem(vExpanding());

    horizontalLayout_35 = layout<QHBoxLayout>("horizontalLayout_35", 6, d, 0, d, d);
    horizontalLayout_35->addItem(hExpanding());
    btnWizardSkip = make<QPushButton>(pageWizard, "btnWizardSkip");
    btnWizardSkip->setText(QStringLiteral("PushButton"));
    horizontalLayout_35->addWidget(btnWizardSkip);
    horizontalLayout_35->addItem(hExpanding());
    verticalLayout_212->addLayout(horizontalLayout_35);

    stackedWidget->addWidget(pageWizard);
}

// Page 3. The upper part has the form on the left and a free area on the right, and below them
// lies the grey strip with a hint. Its continue button leads to onTourCompleted in the window.
void Ui_SyncManager::setupNameComputerPage()
{
    pageNameComputer = make<QWidget>(stackedWidget, "pageNameComputer");
    pageNameComputer->setStyleSheet(QStringLiteral("background:white"));
    QWidget* page = pageNameComputer;
    horizontalLayout_6 = layout<QHBoxLayout>(page, "horizontalLayout_6", 6, 0, d, 0, 0);
    verticalLayout_4 = layout<QVBoxLayout>("verticalLayout_4", 0, 0, 0, d, d);
    horizontalLayout_4 = layout<QHBoxLayout>("horizontalLayout_4", 6);

    verticalLayout_9 = layout<QVBoxLayout>("verticalLayout_9", 6, 10, d, 20, d);
    verticalLayout_9->addItem(spacer(20, 50, QSizePolicy::Minimum, QSizePolicy::Expanding));
    label_6 = make<QLabel>(page, "label_6");
    label_6->setFont(tahoma(14));
    // The negative margin works together with the indent of 5 set further down: one moves the text
    // left, the other right by the same amount. Change both or neither.
    label_6->setStyleSheet(QStringLiteral("margin-left:-5px;"));
    label_6->setWordWrap(true);
    label_6->setMargin(0);
    label_6->setIndent(5);
    verticalLayout_9->addWidget(label_6);
    verticalLayout_9->addItem(spacer(20, 20, QSizePolicy::Minimum, QSizePolicy::Minimum));
    wizLabelNameDesc = make<QLabel>(page, "wizLabelNameDesc");
    wizLabelNameDesc->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    wizLabelNameDesc->setFont(tahoma(10));
    wizLabelNameDesc->setStyleSheet(QStringLiteral("margin-left:-5px;"));
    wizLabelNameDesc->setWordWrap(true);
    wizLabelNameDesc->setMargin(0);
    wizLabelNameDesc->setIndent(5);
    verticalLayout_9->addWidget(wizLabelNameDesc);
    verticalLayout_9->addItem(spacer(20, 10, QSizePolicy::Minimum, QSizePolicy::Minimum));
    wizLabelCompName = make<QLabel>(page, "wizLabelCompName");
    wizLabelCompName->setFont(tahoma());
    wizLabelCompName->setIndent(0);
    verticalLayout_9->addWidget(wizLabelCompName);
    horizontalLayout_8 = layout<QHBoxLayout>("horizontalLayout_8", 6, d, 0, d, d);
    txtComputerName = make<QLineEdit>(page, "txtComputerName");
    // The expanding spacer that follows takes the rest of the row, so the field keeps its 200
    // pixels at the left.
    fixWidth(txtComputerName, 200);
    txtComputerName->setFont(tahoma());
    horizontalLayout_8->addWidget(txtComputerName);
    horizontalLayout_8->addItem(hExpanding());
    verticalLayout_9->addLayout(horizontalLayout_8);
    lblcompNameError = make<QLabel>(page, "lblcompNameError");
    // Reserves the line while there is no error, so the buttons below do not jump when a short
    // message appears.
    lblcompNameError->setMinimumHeight(20);
    verticalLayout_9->addWidget(lblcompNameError);
    horizontalLayout_5 = layout<QHBoxLayout>("horizontalLayout_5", 0, d, 0, d, d);
    // With the second expanding spacer after the continue button this centres the pair, while the
    // fixed spacer keeps the two buttons 40 pixels apart.
    horizontalLayout_5->addItem(hExpanding(20, 20));
    btnCompNameCancel = make<QPushButton>(page, "btnCompNameCancel");
    btnCompNameCancel->setEnabled(true);
    btnCompNameCancel->setMinimumWidth(120);
    horizontalLayout_5->addWidget(btnCompNameCancel);
    horizontalLayout_5->addItem(spacer(40, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    btnPage2Next = make<QPushButton>(page, "btnPage2Next");
    // The width is fixed, so a translation of the text has to fit into 120 pixels.
    fixWidth(btnPage2Next, 120);
    btnPage2Next->setFont(tahoma());
    btnPage2Next->setFlat(true);
    // A form text: the start-up styling names it once, in the language of that moment.
    btnPage2Next->setText(QCoreApplication::translate("SyncManager", "Continue"));
    horizontalLayout_5->addWidget(btnPage2Next);
    horizontalLayout_5->addItem(hExpanding());
    verticalLayout_9->addLayout(horizontalLayout_5);
    verticalLayout_9->addItem(vExpanding());
    horizontalLayout_4->addLayout(verticalLayout_9);
    horizontalLayout_4->addItem(spacer(10, 20, QSizePolicy::Minimum, QSizePolicy::Minimum));
    rightcompNameWidget = make<QWidget>(page, "rightcompNameWidget");
    // The width is fixed at 300 by equal bounds, while the height may vary between 275 and 305.
    rightcompNameWidget->setMinimumSize(300, 275);
    rightcompNameWidget->setMaximumSize(300, 305);
    rightNameWidget = layout<QVBoxLayout>(rightcompNameWidget, "rightNameWidget", 6, d, 0, 0, 20);
    horizontalLayout_4->addWidget(rightcompNameWidget);
    horizontalLayout_4->addItem(spacer(0, 20, QSizePolicy::Minimum, QSizePolicy::Minimum));
    verticalLayout_4->addLayout(horizontalLayout_4);
    // Absorbs the spare height between the form and the hint, which keeps the strip at the lower
    // edge of the page.
    verticalLayout_4->addItem(spacer(20, 180, QSizePolicy::Minimum, QSizePolicy::Expanding));
    // An empty grid just above the strip. While nothing is in it, it needs hardly any height.
    progressContainerNameComputer = layout<QGridLayout>("progressContainerNameComputer", 6);
    verticalLayout_4->addLayout(progressContainerNameComputer);

    bottomWidget = make<QWidget>(page, "bottomWidget");
    // Together with the limit in the next line this fixes the height at 113, the same as the
    // strips on the login and ready pages, so the lower edge does not jump when the pages change.
    bottomWidget->setMinimumHeight(113);
    bottomWidget->setMaximumSize(635, 113);
    bottomWidget->setFont(tahoma());
    bottomWidget->setStyleSheet(QString::fromLatin1(bottomGradient));
    verticalLayout_7 = layout<QVBoxLayout>(bottomWidget, "verticalLayout_7", 6, 11, 11, 11, 11);
    label = make<QLabel>(bottomWidget, "label");
    label->setFont(tahoma(14));
    label->setStyleSheet(QStringLiteral("background:transparent;"));
    // The heading is aligned to the bottom of its half and the text below it to the top of the
    // other, so the two lines meet in the middle of the strip as a pair.
    label->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    verticalLayout_7->addWidget(label);
    label_2 = make<QLabel>(bottomWidget, "label_2");
    label_2->setFont(tahoma(9));
    label_2->setStyleSheet(QStringLiteral("background:transparent;"));
    label_2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    verticalLayout_7->addWidget(label_2);
    verticalLayout_4->addWidget(bottomWidget);
    horizontalLayout_6->addLayout(verticalLayout_4);

    stackedWidget->addWidget(pageNameComputer);
}

// Page 4, the end of the set-up. It follows the pattern of the computer name page: text and button
// on the left, a free area on the right, the grey hint strip below. Its button leads to
// onFinishWizard.
void Ui_SyncManager::setupReadyPage()
{
    pageWizardFinished = make<QWidget>(stackedWidget, "pageWizardFinished");
    pageWizardFinished->setEnabled(true);
    pageWizardFinished->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    pageWizardFinished->setStyleSheet(QStringLiteral("background:white"));
    QWidget* page = pageWizardFinished;
    horizontalLayout_75 = layout<QHBoxLayout>(page, "horizontalLayout_75", 6, 0, 40, 0, 0);
    verticalLayout_11 = layout<QVBoxLayout>("verticalLayout_11", 0, d, d, 0, d);
    horizontalLayout_9 = layout<QHBoxLayout>("horizontalLayout_9", 6, d, d, 26, d);

    // The left column is a widget of its own, and its children have it as parent, so it can be
    // hidden or styled as a unit.
    verticalWidget_21 = make<QWidget>(page, "verticalWidget_21");
    verticalLayout_14 = layout<QVBoxLayout>(verticalWidget_21, "verticalLayout_14", 6, 10, d, 20, d);
    label_3 = make<QLabel>(verticalWidget_21, "label_3");
    label_3->setFont(tahoma(14));
    verticalLayout_14->addWidget(label_3);
    label_8 = make<QLabel>(verticalWidget_21, "label_8");
    label_8->setFont(tahoma(8));
    label_8->setWordWrap(true);
    verticalLayout_14->addWidget(label_8);
    verticalLayout_14->addItem(spacer(20, 20, QSizePolicy::Minimum, QSizePolicy::Minimum));
    chbInactivateBlueFolder = make<QCheckBox>(verticalWidget_21, "chbInactivateBlueFolder");
    chbInactivateBlueFolder->setFont(tahoma());
    chbInactivateBlueFolder->setLayoutDirection(Qt::LeftToRight);
    // Starts unticked, so the option has to be chosen by the user or set by the window.
    chbInactivateBlueFolder->setChecked(false);
    verticalLayout_14->addWidget(chbInactivateBlueFolder);
    verticalLayout_14->addItem(vExpanding());
    horizontalLayout_11 = layout<QHBoxLayout>("horizontalLayout_11", 6, d, 0, d, d);
    // At least 80 pixels stand before the button, while the expanding spacer after it takes most
    // of the spare width, so the button sits left of the middle.
    horizontalLayout_11->addItem(spacer(80, 20, QSizePolicy::Minimum, QSizePolicy::Minimum));
    btnFinishWizard = make<QPushButton>(verticalWidget_21, "btnFinishWizard");
    btnFinishWizard->setMinimumWidth(120);
    horizontalLayout_11->addWidget(btnFinishWizard);
    horizontalLayout_11->addItem(hExpanding(20, 20));
    verticalLayout_14->addLayout(horizontalLayout_11);
    verticalLayout_14->addItem(vExpanding());
    horizontalLayout_9->addWidget(verticalWidget_21);
    horizontalLayout_9->addItem(spacer(40, 20, QSizePolicy::Minimum, QSizePolicy::Minimum));
    verticalLayout_13 = layout<QVBoxLayout>("verticalLayout_13", 6);
    rightWizWidget = make<QWidget>(page, "rightWizWidget");
    rightWizWidget->setMinimumSize(268, 249);
    horizontalLayout_10 = layout<QHBoxLayout>(rightWizWidget, "horizontalLayout_10", 6, d, d, 20, d);
    verticalLayout_13->addWidget(rightWizWidget);
    horizontalLayout_9->addLayout(verticalLayout_13);
    verticalLayout_11->addLayout(horizontalLayout_9);

    bottomWidgetWiz_2 = make<QWidget>(page, "bottomWidgetWiz_2");
    fixHeight(bottomWidgetWiz_2, 113);
    bottomWidgetWiz_2->setStyleSheet(QString::fromLatin1(bottomGradient));
    // Mind the names: bottomWidgetWiz is the layout and bottomWidgetWiz_2 is the strip that
    // carries it.
    bottomWidgetWiz = layout<QVBoxLayout>(bottomWidgetWiz_2, "bottomWidgetWiz", 6, 11, 11, 11, 11);
    label_4 = make<QLabel>(bottomWidgetWiz_2, "label_4");
    label_4->setFont(tahoma(14));
    label_4->setStyleSheet(QStringLiteral("background:transparent;"));
    // Bottom here and top for the next label, so that the two lines stand together in the middle
    // of the strip.
    label_4->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    bottomWidgetWiz->addWidget(label_4);
    label_5 = make<QLabel>(bottomWidgetWiz_2, "label_5");
    label_5->setFont(tahoma(9));
    label_5->setStyleSheet(QStringLiteral("background:transparent;"));
    label_5->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    bottomWidgetWiz->addWidget(label_5);
    verticalLayout_11->addWidget(bottomWidgetWiz_2);
    horizontalLayout_75->addLayout(verticalLayout_11);

    stackedWidget->addWidget(pageWizardFinished);
}

// Page 5, the one used after signing in: the tabs on top and a status area below. It calls the two
// tab steps itself, after the tab widget has been created and before it goes into the layout.
void Ui_SyncManager::setupMainPage()
{
    pageMain = make<QWidget>(stackedWidget, "pageMain");
    pageMain->setEnabled(true);
    pageMain->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    pageMain->setAutoFillBackground(false);
    pageMain->setStyleSheet(QString());
    horizontalLayout_29 = layout<QHBoxLayout>(pageMain, "horizontalLayout_29", 0, 0, 0, 0, 0);
    verticalWidget = make<QWidget>(pageMain, "verticalWidget");
    verticalWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    verticalWidget->setMouseTracking(false);
    // The background accepts the focus by Tab, by click and by mouse wheel, so a click on a free
    // spot takes the focus away from the control that had it.
    verticalWidget->setFocusPolicy(Qt::WheelFocus);
    verticalWidget->setAutoFillBackground(false);
    verticalWidget->setStyleSheet(QStringLiteral("QWidget { background-color: #FFF; }"));
    mainLayout = layout<QVBoxLayout>(verticalWidget, "mainLayout", 0, 0, 0, 0, 0);
    mainLayout->setSizeConstraint(QLayout::SetDefaultConstraint);

    mainPageTab = make<QTabWidget>(verticalWidget, "mainPageTab");
    mainPageTab->setEnabled(true);
    mainPageTab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // 362 for the tabs and 38 for one status strip make 400, the height limit of the stacked
    // widget. Keep that sum when changing either number.
    fixHeight(mainPageTab, 362);
    mainPageTab->setFont(tahoma(8));
    mainPageTab->setLayoutDirection(Qt::LeftToRight);
    mainPageTab->setAutoFillBackground(false);
    // The pane is raised by one pixel so that its top line meets the lower edge of the tabs. The
    // selected tab has no bottom border there, which makes it look joined to the page below.
    mainPageTab->setStyleSheet(QStringLiteral(
        "QTabWidget::pane {background:white;border-top:1px solid #CCC;border-top-right-radius:2px;"
        "border-top-left-radius:2px;position:absolute;top:-1px;border-bottom:0px solid #FFF;}\n"
        "QTabBar::tab:enabled{background:white; border:none;padding-left:15px;padding-right:10px;"
        "padding-top:5px;border-bottom:1px solid #CCC;}\n"
        "QTabBar::tab:selected {background:white;border:1px solid #CCC;border-top-right-radius:4px;"
        "border-top-left-radius:4px;border-bottom:none;padding-left:15px;padding-right:10px;padding-top:5px;}\n"
        "QTabWidget {top:0px;}\n"
        "QTabBar::tab {padding-bottom: 4px;}\n"
        "QTabWidget::tab-bar { alignment: left; }"));
    mainPageTab->setTabPosition(QTabWidget::North);
    mainPageTab->setTabShape(QTabWidget::Rounded);
    // Tab titles are not shortened, and the next line switches the scroll buttons off, so the
    // translated titles together have to fit the width of the window.
    mainPageTab->setElideMode(Qt::ElideNone);
    mainPageTab->setUsesScrollButtons(false);
    mainPageTab->setDocumentMode(false);
    mainPageTab->setTabsClosable(false);
    // Users cannot rearrange the tabs, so a tab's index keeps meaning the same page for code that
    // receives it from currentChanged.
    mainPageTab->setMovable(false);

    // The order gives the tab numbers: home 0, synced 1, following 2. setupUi opens tab 0, and the
    // window is told the number when the user switches.
    setupHomeTab();
    setupGridTabs();
    mainLayout->addWidget(mainPageTab);

    verticalLayout_15 = layout<QVBoxLayout>("verticalLayout_15", 0, d, 0, d, 0);
    verticalLayout_15->setSizeConstraint(QLayout::SetDefaultConstraint);
    // The area has two strips of equal height, one for the normal state and one for progress.
    // There is room for one of them: both together would bring the page to 362 + 76 = 438 pixels,
    // over the limit of 400.
    gridStatusNormal = make<QWidget>(verticalWidget, "gridStatusNormal");
    fixHeight(gridStatusNormal, 38);
    gridStatusNormal->setFont(tahoma(10));
    // The rule names the strip, so labels and bars placed in it do not get the dark background a
    // second time.
    gridStatusNormal->setStyleSheet(QStringLiteral("QWidget #gridStatusNormal {\n"
                                                   "background-color: rgba(0,0,0,0.7); position: absolute;}"));
    // The -1 skips the common spacing, because the next lines set the gaps between columns and
    // between rows to different values.
    gridStatusNormalLayout = layout<QGridLayout>(gridStatusNormal, "gridStatusNormalLayout", -1, 10, 2, 10, 3);
    gridStatusNormalLayout->setHorizontalSpacing(6);
    gridStatusNormalLayout->setVerticalSpacing(2);
    verticalLayout_15->addWidget(gridStatusNormal);
    gridStatusProgress = make<QWidget>(verticalWidget, "gridStatusProgress");
    fixHeight(gridStatusProgress, 38);
    gridStatusProgress->setFont(tahoma(10));
    // Qt's style sheets know no stacking order: a z-index property only drew an "Unknown property" warning at every
    // polish and changed nothing, so it is left out.
    gridStatusProgress->setStyleSheet(QStringLiteral("QWidget #gridStatusProgress {\n"
                                                     "background-color: rgba(0,0,0,0.7);}"));
    gridStatusProgressLayout = layout<QGridLayout>(gridStatusProgress, "gridStatusProgressLayout", -1, 10, 2, 10, 4);
    gridStatusProgressLayout->setHorizontalSpacing(6);
    gridStatusProgressLayout->setVerticalSpacing(2);
    verticalLayout_15->addWidget(gridStatusProgress);
    mainLayout->addLayout(verticalLayout_15);

    horizontalLayout_29->addWidget(verticalWidget);
    stackedWidget->addWidget(pageMain);
}

// Builds tab 0. The left side has the sync buttons above a list of links; the right side is a drop
// area with the status icon, the status text and two small links in its lower part.
void Ui_SyncManager::setupHomeTab()
{
    // Made without a parent, because the tab widget adopts it in addTab at the end of this method.
    // Until then nothing else owns it.
    homePage = make<QWidget>(nullptr, "homePage");
    homePage->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    QWidget* page = homePage;
    middleLayout_2 = layout<QHBoxLayout>(page, "middleLayout_2", 0, 2, 0, 2, 50);
    verticalLayout_17 = layout<QVBoxLayout>("verticalLayout_17", 6, d, d, 0, d);
    verticalLayout_17->addItem(spacer(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed));
    horizontalLayout_3 = layout<QHBoxLayout>("horizontalLayout_3", 0, d, 0, d, 0);
    leftSideContainer = layout<QVBoxLayout>("leftSideContainer", 6, 6, d, d, d);

    // The start, pause and resume buttons lie in one column. A layout gives no room to hidden
    // widgets, so a button that is shown moves into the place of those that are not.
    syncButtonLayout = layout<QVBoxLayout>("syncButtonLayout", 10, 0, d, d, 10);
    syncButtonLayout->setSizeConstraint(QLayout::SetDefaultConstraint);
    syncButtonLayout->addItem(spacer(20, 25, QSizePolicy::Minimum, QSizePolicy::Fixed));
    btnSyncNow = make<QPushButton>(page, "btnSyncNow");
    btnSyncNow->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    // Applies until the first language change: setLanguage gives the three buttons a style sheet
    // with a size in pixels, and that wins over the font set here.
    btnSyncNow->setFont(tahoma(8, QFont::Normal));
    // Keeps the keyboard focus off this button, so pressing the space bar cannot start a sync by
    // accident.
    btnSyncNow->setFocusPolicy(Qt::NoFocus);
    syncButtonLayout->addWidget(btnSyncNow);
    btnPauseSync = make<QPushButton>(page, "btnPauseSync");
    btnPauseSync->setFont(tahoma());
    syncButtonLayout->addWidget(btnPauseSync);
    btnResumeSync = make<QPushButton>(page, "btnResumeSync");
    btnResumeSync->setFont(tahoma());
    syncButtonLayout->addWidget(btnResumeSync);
    syncButtonLayout->addItem(spacer(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    leftSideContainer->addLayout(syncButtonLayout);

    textLayouts = layout<QVBoxLayout>("textLayouts", 10, 9, d, d, d);
    textLayouts->setSizeConstraint(QLayout::SetDefaultConstraint);
    textLayouts->addItem(spacer(20, 30, QSizePolicy::Minimum, QSizePolicy::Expanding));
    // Describes one link line. It holds the addresses of the form's pointers and not their values,
    // because the widgets do not exist yet when the table is written; the loop creates them and
    // stores them through these addresses.
    struct LinkRow {
        QHBoxLayout** row;
        const char* rowName;
        int left, top;
        QLabel** arrow;
        const char* arrowName;
        QToolButton** button;
        const char* buttonName;
    };
    // The order here is the order on screen. A margin given as d stays unset. To add a link, add
    // its members to the form and a row here, then give the arrow and the button their texts in
    // retranslateUi.
    const LinkRow rows[] = {
        { &horizontalLayout_24, "horizontalLayout_24", 0, d, &label_15, "label_15", &btnOpenVellumo, "btnOpenVellumo" },
        { &horizontalLayout_14, "horizontalLayout_14", d, 0, &label_7, "label_7", &btnShareFolder, "btnShareFolder" },
        { &horizontalLayout_26, "horizontalLayout_26", d, d, &label_9, "label_9", &btnAddFolder, "btnAddFolder" },
        { &horizontalLayout_36, "horizontalLayout_36", d, d, &labe_19, "labe_19", &btnFollowWebShare,
            "btnFollowWebShare" },
        { &horizontalLayout_38, "horizontalLayout_38", d, 0, &label_10, "label_10", &btnViewSyncFolders,
            "btnViewSyncFolders" },
        { &horizontalLayout_39, "horizontalLayout_39", d, 0, &label_13, "label_13", &btnOnlineHelp, "btnOnlineHelp" },
    };
    for (const LinkRow& r : rows) {
        *r.row = layout<QHBoxLayout>(r.rowName, 0, r.left, r.top, d, d);
        *r.arrow = make<QLabel>(page, r.arrowName);
        (*r.arrow)->setFont(tahoma(11));
        (*r.arrow)->setStyleSheet(QStringLiteral("color:blue;"));
        (*r.row)->addWidget(*r.arrow);
        *r.button = make<QToolButton>(page, r.buttonName);
        (*r.button)->setFont(arial(10));
        (*r.button)->setStyleSheet(QString::fromLatin1(linkStyle));
        // The share link alone keeps the arrow cursor.
        if (*r.button != btnShareFolder)
            (*r.button)->setCursor(Qt::PointingHandCursor);
        (*r.row)->addWidget(*r.button);
        (*r.row)->addItem(hExpanding());
        // The row layout was created without an owner and passes to the column here, together with
        // its arrow, button and spacer.
        textLayouts->addLayout(*r.row);
    }
    // Has to follow the loop, which creates this label.
    label_15->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    label_15->setAccessibleDescription(QString());
    leftSideContainer->addLayout(textLayouts);
    horizontalLayout_3->addLayout(leftSideContainer);
    // At least 15 pixels apart; spare width goes here as well, which keeps the drop area at the
    // right.
    horizontalLayout_3->addItem(spacer(15, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    rightSideWidget = make<DragAndDropWidget>(page, "rightSideWidget");
    rightSideWidget->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    // Minimum and maximum height are both 285, so the height is fixed, while the width has a lower
    // bound of 305 alone.
    rightSideWidget->setMinimumSize(305, 285);
    rightSideWidget->setMaximumHeight(285);
    rightSideContainer_2 = layout<QVBoxLayout>(rightSideWidget, "rightSideContainer_2", 0, 0, 9, 6, 0);
    // The 500 pixels are a wish and not a demand, since both policies allow shrinking. The two
    // spacers take whatever is left above the status row and so press it to the bottom of the
    // area.
    rightSideContainer_2->addItem(spacer(20, 500, QSizePolicy::Minimum, QSizePolicy::Expanding));
    rightSideContainer_2->addItem(spacer(20, 500, QSizePolicy::Minimum, QSizePolicy::Maximum));
    horizontalLayout_28 = layout<QHBoxLayout>("horizontalLayout_28", 0, d, 0, 0, 0);
    horizontalLayout_28->addItem(hExpanding());
    verticalLayout_16 = layout<QVBoxLayout>("verticalLayout_16", 0, d, d, 10, d);
    verticalLayout_16->addItem(spacer(20, 220, QSizePolicy::Minimum, QSizePolicy::Fixed));
    horizontalLayout_31 = layout<QHBoxLayout>("horizontalLayout_31", 0);
    syncIconStatus = make<QLabel>(rightSideWidget, "syncIconStatus");
    syncIconStatus->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Fixed at 64 by 64, so the text beside it does not move when the icon changes. Scaling is off
    // further down, so an icon is drawn in its own size, centred.
    syncIconStatus->setMinimumSize(64, 64);
    syncIconStatus->setMaximumSize(64, 64);
    // Applies if text is shown in place of a picture; a pixmap is not affected by the font.
    QFont big = syncIconStatus->font();
    big.setPointSize(36);
    syncIconStatus->setFont(big);
    syncIconStatus->setAccessibleDescription(QString());
    syncIconStatus->setLayoutDirection(Qt::LeftToRight);
    syncIconStatus->setStyleSheet(QStringLiteral("border:none;"));
    syncIconStatus->setScaledContents(false);
    syncIconStatus->setAlignment(Qt::AlignCenter);
    horizontalLayout_31->addWidget(syncIconStatus);
    verticalLayout_16->addLayout(horizontalLayout_31);
    horizontalLayout_28->addLayout(verticalLayout_16);

    verticalLayout_10 = layout<QVBoxLayout>("verticalLayout_10", 0, d, d, 6, d);
    verticalLayout_10->addItem(vExpanding());
    verticalLayout_8 = layout<QVBoxLayout>("verticalLayout_8", 0, d, 0, d, d);
    syncTextLabel = make<QLabel>(rightSideWidget, "syncTextLabel");
    syncTextLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    syncTextLabel->setFont(tahoma(14));
    syncTextLabel->setAutoFillBackground(false);
    syncTextLabel->setStyleSheet(QString());
    // Right-aligned towards the window's edge and resting on the links below, so a second line
    // grows upwards and leaves the links where they are.
    syncTextLabel->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignBottom);
    // The column beside the icon is narrower than the longer states: they take a second line instead of losing
    // their start. The width stays within the column's minimum, so wrapping never starts at the second word.
    syncTextLabel->setWordWrap(true);
    syncTextLabel->setMinimumWidth(200);
    syncTextLabel->setMargin(0);
    syncTextLabel->setIndent(0);
    verticalLayout_8->addWidget(syncTextLabel);
    horizontalLayout_13 = layout<QHBoxLayout>("horizontalLayout_13", 0, d, 0, d, d);
    // Takes the spare width on the left, which puts the two links under the right-aligned status
    // text.
    horizontalLayout_13->addItem(spacer(20, 20, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));
    verticalLayout_12 = layout<QVBoxLayout>("verticalLayout_12", 0, d, d, 0, d);
    btnCompName = make<QToolButton>(rightSideWidget, "btnCompName");
    btnCompName->setEnabled(true);
    // Both links are limited to 19 pixels, which holds them to one line each and close to the
    // status text.
    btnCompName->setMaximumHeight(19);
    btnCompName->setFont(tahoma(10));
    btnCompName->setCursor(Qt::PointingHandCursor);
    btnCompName->setToolTip(QString());
    btnCompName->setAccessibleDescription(QString());
    btnCompName->setStyleSheet(QString::fromLatin1(smallLinkStyle));
    btnCompName->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // A form text: the window writes the computer's name into it.
    btnCompName->setText(QStringLiteral("for computer"));
    verticalLayout_12->addWidget(btnCompName);
    btnAbortSync = make<QToolButton>(rightSideWidget, "btnAbortSync");
    btnAbortSync->setMaximumHeight(19);
    btnAbortSync->setFont(tahoma(10));
    btnAbortSync->setCursor(Qt::PointingHandCursor);
    btnAbortSync->setStyleSheet(QString::fromLatin1(smallLinkStyle));
    btnAbortSync->setToolButtonStyle(Qt::ToolButtonTextOnly);
    verticalLayout_12->addWidget(btnAbortSync);
    horizontalLayout_13->addLayout(verticalLayout_12);
    verticalLayout_8->addLayout(horizontalLayout_13);
    verticalLayout_10->addLayout(verticalLayout_8);
    horizontalLayout_28->addLayout(verticalLayout_10);
    rightSideContainer_2->addLayout(horizontalLayout_28);
    horizontalLayout_3->addWidget(rightSideWidget);
    verticalLayout_17->addLayout(horizontalLayout_3);
    verticalLayout_17->addItem(vExpanding());
    middleLayout_2->addLayout(verticalLayout_17);

    // Added without a title; retranslateUi finds the tab through its page and fills the title in.
    mainPageTab->addTab(homePage, QString());
}

// Builds tabs 1 and 2, the grids of synced and followed folders. A shared lambda gives both grids
// the same behaviour, and the lines after each call set what differs.
void Ui_SyncManager::setupGridTabs()
{
    auto setupGrid = [](ClickableTableView* grid) {
        grid->setEnabled(true);
        grid->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The tab widget is 362 high, so 31 pixels remain for the tab bar and the margin above the
        // grid. The cells are 100 high, so three full rows and part of a fourth can be seen.
        fixHeight(grid, 331);
        grid->setToolTip(QString());
        grid->setFrameShape(QFrame::NoFrame);
        grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // A single click selects a cell, and a double click starts editing where the model allows
        // it.
        grid->setEditTriggers(QAbstractItemView::DoubleClicked);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        grid->setSelectionBehavior(QAbstractItemView::SelectItems);
        // Rows are at least 100 pixels high, so scrolling by whole items would jump that far at a
        // time. By pixel, the movement stays smooth.
        grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        grid->setGridStyle(Qt::NoPen);
        grid->setWordWrap(false);
        grid->horizontalHeader()->setVisible(false);
        grid->horizontalHeader()->setDefaultSectionSize(100);
        // Equal default and minimum sizes give cells of 100 by 100 that may become larger but not
        // smaller. Raising the default alone is fine; lowering it has to lower the minimum as
        // well.
        grid->horizontalHeader()->setMinimumSectionSize(100);
        grid->horizontalHeader()->setStretchLastSection(false);
        grid->verticalHeader()->setVisible(false);
        grid->verticalHeader()->setDefaultSectionSize(100);
        grid->verticalHeader()->setMinimumSectionSize(100);
    };

    syncedPage = make<QWidget>(nullptr, "syncedPage");
    syncedPage->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    verticalLayout_31 = layout<QVBoxLayout>(syncedPage, "verticalLayout_31", 0, 0, 0, 0, 0);
    // The grid lies inside a drop area, as the right side of the home tab does, so folders can be
    // dropped on this tab too.
    syncDropWidget = make<DragAndDropWidget>(syncedPage, "syncDropWidget");
    syncDropWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    syncDropWidget->setMinimumHeight(27);
    syncDropWidget->setStyleSheet(QString());
    verticalLayout_18 = layout<QVBoxLayout>(syncDropWidget, "verticalLayout_18", 0, 6, 5, 6, 0);
    tbvSyncFolders = make<ClickableTableView>(syncDropWidget, "tbvSyncFolders");
    setupGrid(tbvSyncFolders);
    tbvSyncFolders->setFrameShadow(QFrame::Plain);
    tbvSyncFolders->setAutoScrollMargin(16);
    tbvSyncFolders->setShowGrid(false);
    tbvSyncFolders->verticalHeader()->setHighlightSections(true);
    // A widget has one style sheet and setting it replaces the old one, so the common rules and
    // the handle's rule have to be joined into one string.
    tbvSyncFolders->setStyleSheet(QString::fromLatin1(gridScrollRules)
        + QStringLiteral("QScrollBar::handle:vertical {background: rgba(238,238,238,255);min-height: 150px;}"));
    verticalLayout_18->addWidget(tbvSyncFolders);
    verticalLayout_31->addWidget(syncDropWidget);
    mainPageTab->addTab(syncedPage, QString());

    // Tab 2 follows the same pattern, but the container around the grid is a plain widget without
    // the drop handling of the synced tab.
    followPage = make<QWidget>(nullptr, "followPage");
    followPage->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    verticalLayout_26 = layout<QVBoxLayout>(followPage, "verticalLayout_26", 0, 0, 0, 0, 0);
    favDropWidget = make<QWidget>(followPage, "favDropWidget");
    favDropWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    favDropWidget->setStyleSheet(QString());
    horizontalLayout_277 = layout<QHBoxLayout>(favDropWidget, "horizontalLayout_277", 0, 6, 5, 6, 5);
    tbvFollowingFolders = make<ClickableTableView>(favDropWidget, "tbvFollowingFolders");
    setupGrid(tbvFollowingFolders);
    // Wide enough for six columns of 100 pixels.
    tbvFollowingFolders->setMinimumWidth(600);
    tbvFollowingFolders->setLineWidth(500);
    tbvFollowingFolders->setShowGrid(true);
    tbvFollowingFolders->setStyleSheet(QString::fromLatin1(gridScrollRules)
        + QStringLiteral("QScrollBar::handle:vertical {border: 1px solid black; background: rgba(173,168,168,255);"
                         "min-height: 150px; border-radius:5px;}"));
    horizontalLayout_277->addWidget(tbvFollowingFolders);
    verticalLayout_26->addWidget(favDropWidget);
    mainPageTab->addTab(followPage, QString());
}

// Writes the form's texts in the current language and needs all the widgets to exist. It also
// empties error and status lines, so calling it again while one is shown wipes the message. Texts
// the window manages itself, such as those of the login button, the continue button and the
// computer name link, are not set here.
void Ui_SyncManager::retranslateUi(QMainWindow* window)
{
    Q_UNUSED(window)
    // Page 0
    lblLoginStatus->setText(tr(" Sign in with your account"));
    // Cleared on purpose: these lines have no fixed text and are filled while the program runs.
    lblLoginInfo->setText(QString());
    lblLoginError->setText(QString());
    labelLgnUser->setText(tr("Username"));
    labelLgnPassword->setText(tr("Password"));
    chbHideAfterLogin->setText(tr("Minimize application after login"));
    recoverPassword->setText(tr("Forgot password?"));
    signupLabel->setText(tr("Sign up for a free account"));
    undersignupLabel->setText(tr("Vellumo ensures that your files are available and protected in the cloud"));

    // Page 1
    lblSignUp->setText(tr("Sign up for a free Vellumo Account"));
    lblSignUpInfomative->setText(tr("Your safe European Sync / Storage account is soon ready to use."));
    // The form starts without errors. The labels keep their minimum width, so the columns hold
    // their shape while the lines are empty.
    lblCAFullNameError->setText(QString());
    lblCAUsernameError->setText(QString());
    lblCAPasswordError->setText(QString());
    lblCAPasswordRepeatError->setText(QString());
    lblCAEmailError->setText(QString());
    // The sign-up fields have no captions beside them. The grey hint inside each one names it and
    // disappears as soon as something is typed.
    txtCAFirstName->setPlaceholderText(tr("First name"));
    txtCALastName->setPlaceholderText(tr("Last name"));
    txtCAUsername->setPlaceholderText(tr("Username"));
    txtCAPassword->setPlaceholderText(tr("Password"));
    txtCARepeatPassword->setPlaceholderText(tr("Repeat password"));
    txtCAEmail->setPlaceholderText(tr("Email"));
    label_12->setText(tr("Country"));
    chbCAAcceptAgreement->setText(tr("I accept the user agreement"));
    lblCAAcceptAgreement->setText(QString());
    lblCreateAccountText->setText(QString());
    // The label shows a picture set earlier. QLabel holds either a text or a picture, so a text
    // written here would replace it.
    label_11->setText(QString());
    btnCreateAccountNow->setText(tr("Create"));
    btnBackToLogin->setText(tr("Cancel"));

    // Page 2
    btnWizardBack->setText(QString());
    lblWizardSteps->setText(QString());
    btnWizardNext->setText(QString());

    // Page 3
    label_6->setText(tr("Name your computer"));
    wizLabelNameDesc->setText(
        tr("Please name this computer, this will make it possible to distinguish all synced devices"));
    wizLabelCompName->setText(tr("Computer name"));
    lblcompNameError->setText(QString());
    btnCompNameCancel->setText(tr("Cancel"));
    label->setText(tr("Did you know?"));
    label_2->setText(
        tr("The name of all synced computers shows up in the iPhone app with date and time of the last update"));

    // Page 4
    label_3->setText(tr("Ready for Vellumo"));
    label_8->setText(
        tr("Vellumo is now running and ready to use. Anything you drop in the Vellumo folder will be available "
           "through mobile apps, synced computers and web browsers. Start sharing with friends and family today."));
    chbInactivateBlueFolder->setText(tr("Inactivate the Vellumo Blue Folder"));
    btnFinishWizard->setText(tr("Open Vellumo"));
    label_4->setText(tr("Did you know?"));
    label_5->setText(tr("Everything in Vellumo is ready to be shared through Facebook, Twitter and Email."));

    // Page 5
    btnSyncNow->setText(tr(" Sync Now"));
    // The leading space is part of the translation key, so it has to stay in the source text and
    // in the translations alike.
    btnPauseSync->setText(tr(" Pause Sync"));
    btnResumeSync->setText(tr(" Resume Sync"));
    // The links' arrows share one text, so they are set in a loop; a new link's arrow has to be
    // added to this list.
    for (QLabel* arrow : { label_15, label_7, label_9, labe_19, label_10, label_13 })
        arrow->setText(tr(">"));
    btnOpenVellumo->setText(tr("Open Vellumo folder"));
    btnShareFolder->setText(tr("Share Folder"));
    btnAddFolder->setText(tr("Add a sync folder"));
    btnFollowWebShare->setText(tr("Follow ZozEdeda"));
    btnViewSyncFolders->setText(tr("View sync folders"));
    btnOnlineHelp->setText(tr("Online Help"));
    // The starting text of the status line. It does not reflect a real state, so the window has to
    // write the current one after each call of this method.
    syncTextLabel->setText(tr("All files protected"));
    btnAbortSync->setText(tr("Abort sync "));
    // The tab is looked up by its page and not by a number, so the titles stay right if the order
    // of the tabs changes.
    mainPageTab->setTabText(mainPageTab->indexOf(homePage), tr("Home"));
    mainPageTab->setTabText(mainPageTab->indexOf(syncedPage), tr("Synced"));
    mainPageTab->setTabText(mainPageTab->indexOf(followPage), tr("Following"));
}

/*
 * Builds the 56-pixel strip at the top of a window: a background picture with either a row of
 * account buttons and a storage bar or a line of text laid over it. The constructor's type picks
 * the content, and background, top row and close box all share cell (0, 0) of one grid, so they
 * overlap instead of sitting side by side. Widgets that a given type does not use are not created,
 * which is why the later setters and updaters test their pointer first and do nothing when it is
 * null. Changes after construction work on the same top row, either restyling its widgets or
 * emptying and refilling it. Dragging the strip with the left mouse button moves the whole window.
 */
#include "ui/views/appheader.h"

#include "store/user.h"
#include "ui/views/shadowtextstyle.h"

#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Only the paths are held here; the pixmaps are loaded in the constructor, because a QPixmap needs
// a running GUI application and these constants are initialised before main.
const QString logoImage = QStringLiteral(":/vellumo/resources/Icons for Vellumo/Vellumo_73756.png");
const QString blueLineImage = QStringLiteral(":/vellumo/resources/Icons for Vellumo/BlueTopLine.png");

// The font argument is a run of complete CSS declarations, each ending in a semicolon, that is
// pasted into the base rule. Anything it sets, such as a padding, therefore also applies to the
// pressed and hover states unless those override it.
QString linkSheet(const QString& font)
{
    return QStringLiteral("QToolButton { border: none; padding-left: 1px; color: white; %1 }\n"
                          "QToolButton:pressed { padding-bottom: 0px; }\n"
                          "QToolButton:hover { text-decoration: underline; }\n")
        .arg(font);
}

// The placeholders go by number, not by place in the text: chunk fills %1 in the second rule and
// border fills %2 in the first.
QString storageBarSheet(const QString& chunk, const QString& border)
{
    return QStringLiteral("QProgressBar { background-color: #FFF; border: %2; margin-left: 6px; margin-right: 6px; }\n"
                          "QProgressBar::chunk { background-color: %1; }\n")
        .arg(chunk, border);
}

const QString informationSheet = QStringLiteral("QLabel { font-family: \"Tahoma\"; font-size: 13px; color: white; "
                                                "background-color: transparent; margin-left: 10px; }");

// The button starts hidden and stays so until showButtons is called. The parent owns it, so
// callers only keep the pointer.
QToolButton* linkButton(QWidget* parent, const QString& font)
{
    auto* button = new QToolButton(parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(linkSheet(font));
    button->hide();
    return button;
}

}

AppHeader::AppHeader(int type, User* user, const QString& informationText, bool compact, QWidget* parent)
    : QWidget(parent)
    , m_mainLayout(new QGridLayout)
    , m_backgroundLabel(new QLabel(this))
    , m_spacerRow(new QHBoxLayout)
    , m_topRow(new QHBoxLayout)
    , m_avatarLabel(new QLabel(this))
    , m_user(user)
{
    setContentsMargins(0, 0, 0, 0);
    setFixedHeight(56);
    // A sheet set here cascades to the child widgets too, so the labels and buttons let the
    // background picture show through unless their own sheet says otherwise.
    setStyleSheet(QStringLiteral("QWidget { background: none; }"));

    // The dialogs' first text decides their background, not their type.
    if (informationText.isEmpty()) {
        m_backgroundLabel->setPixmap(QPixmap(logoImage));
    } else {
        // The picture is stretched to 737 by 56 without keeping its proportions, then cut by the
        // maximum width set in the switch below: type 3, for example, shows only its left 488
        // pixels.
        m_backgroundLabel->setPixmap(
            QPixmap(blueLineImage).scaled(737, 56, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    }
    m_mainLayout->setContentsMargins(0, 0, 0, 0);
    m_mainLayout->addWidget(m_backgroundLabel, 0, 0);

    m_spacerRow->setContentsMargins(0, 0, 0, 0);
    // The expanding spacer lets the shared cell take up the full width of the header.
    m_spacerRow->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_mainLayout->addLayout(m_spacerRow, 0, 0);

    // Shown again only by setAvatar, which also places it in the top row.
    m_avatarLabel->hide();

    // Type 0 gets the account buttons and ignores the text apart from its effect on the
    // background; 1 to 4 get the text and differ only in width. Another type leaves the top row
    // empty, to be filled later, for instance by setupSmallHeader.
    switch (type) {
    case 0:
        m_backgroundLabel->setMaximumWidth(660);
        setupOptionsHeaderButtons(compact);
        break;
    case 1:
    case 2:
        m_backgroundLabel->setMaximumWidth(630);
        setupInformationText(informationText);
        break;
    case 3:
        m_backgroundLabel->setMaximumWidth(488);
        setupInformationText(informationText);
        break;
    case 4:
        m_backgroundLabel->setMaximumWidth(550);
        setupInformationText(informationText);
        break;
    default:
        break;
    }

    updateTexts();
    // The top row was filled before it had a parent layout. That works because its widgets were
    // created as children of the header, so no reparenting is needed when the grid takes the row
    // over.
    m_mainLayout->addLayout(m_topRow, 0, 0, Qt::AlignVCenter);
    setLayout(m_mainLayout);
}

AppHeader::~AppHeader() = default;

// Creates the widgets that updateTexts, showButtons, hideButtons, setValueText and updateValues
// work on. The compact form lays out only the user name and logout, aligned right; the full form
// stacks the name, the storage bar and a line of three links.
void AppHeader::setupOptionsHeaderButtons(bool compact)
{
    m_logoutButton = linkButton(this, QStringLiteral("font-family: \"Lucida Grande\"; font-size: 10px;"));
    m_upgradeButton = linkButton(this, QStringLiteral("font-family: \"Tahoma\"; font-size: 10px;"));
    m_settingsButton = linkButton(this, QStringLiteral("font-family: \"Tahoma\"; font-size: 10px;"));
    m_usernameButton = linkButton(
        this, QStringLiteral("font-family: \"Tahoma\"; font-size: 12px; font-weight: bold; padding-bottom: 1px;"));
    m_usernameButton->setText(tr("Username"));

    m_storageBar = new QProgressBar(this);
    m_storageBar->setAlignment(Qt::AlignCenter);
    QFont barFont(QStringLiteral("sans-serif"));
    barFont.setPixelSize(9);
    m_storageBar->setFont(barFont);
    m_storageBar->setFixedHeight(14);
    // The scale is whole percent, matching what updateValues passes in. The 40 and the gradient
    // are only what shows until its first call.
    m_storageBar->setMaximum(100);
    m_storageBar->setValue(40);
    m_storageBar->setStyleSheet(
        storageBarSheet(QStringLiteral("qlineargradient(x1:0, y1:1, x2:0, y2:0, stop:0 rgba(131, 175, 220, 255), "
                                       "stop:1 rgba(123, 205, 228, 255))"),
            QStringLiteral("1px solid #C8C8C8")));

    // Lies over the logo and makes it clickable.
    m_aboutButton = new QPushButton(this);
    m_aboutButton->setFlat(true);
    m_aboutButton->setFixedSize(280, 50);
    m_aboutButton->setStyleSheet(QStringLiteral("QPushButton { background: transparent; margin-left: 10px; "
                                                "border: none; }\nQPushButton:focus { outline: none; }"));
    m_aboutButton->setToolTip(tr("About Vellumo Sync"));
    m_aboutButton->setCursor(Qt::PointingHandCursor);

    auto* column = new QVBoxLayout;
    if (!compact) {
        m_topRow->setContentsMargins(0, 0, 8, 0);
        m_topRow->setSpacing(0);
        column->setSpacing(0);
        column->addSpacing(8);
        column->addWidget(m_usernameButton, 0, Qt::AlignLeft);
        column->addSpacing(2);
        column->addWidget(m_storageBar);
        auto* links = new QHBoxLayout;
        links->addWidget(m_upgradeButton);
        links->addItem(new QSpacerItem(2, 2, QSizePolicy::Expanding, QSizePolicy::Minimum));
        links->addWidget(m_settingsButton);
        links->addItem(new QSpacerItem(2, 2, QSizePolicy::Expanding, QSizePolicy::Minimum));
        links->addWidget(m_logoutButton);
        column->addLayout(links);
        column->addSpacing(8);
    } else {
        m_topRow->setContentsMargins(0, 5, 0, 0);
        column->setSpacing(2);
        column->addSpacing(10);
        column->addWidget(m_usernameButton, 0, Qt::AlignRight);
        column->addSpacing(10);
        column->addWidget(m_logoutButton, 0, Qt::AlignRight);
        column->addSpacing(10);
        // Not laid out in the compact header; they must not float over the logo.
        m_storageBar->hide();
    }
    m_topRow->addWidget(m_aboutButton);
    // Pushes the logo button to the left edge and the account column to the right.
    m_topRow->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_topRow->addLayout(column);

    updateTexts();
    connect(m_aboutButton, &QPushButton::clicked, this, &AppHeader::onAboutClicked);
    connect(m_settingsButton, &QToolButton::clicked, this, &AppHeader::onOptionsClicked);
    connect(m_usernameButton, &QToolButton::clicked, this, &AppHeader::onUsernameClicked);
    connect(m_logoutButton, &QToolButton::clicked, this, &AppHeader::onLogoutClicked);
    connect(m_upgradeButton, &QToolButton::clicked, this, &AppHeader::onMoreSpaceClicked);
}

void AppHeader::setupInformationText(const QString& text)
{
    m_informationLabel = new QLabel(this);
    // Plain text keeps a name or title that contains markup characters from being rendered as
    // HTML.
    m_informationLabel->setTextFormat(Qt::PlainText);
    m_informationLabel->setText(text);
    m_informationLabel->setStyleSheet(informationSheet);
    m_informationLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_topRow->addWidget(m_informationLabel, 0, Qt::AlignLeft | Qt::AlignVCenter);
}

// Turns the header into a large title. An information label from the constructor is reused, so the
// title replaces its text, and setInformationText later changes the title.
void AppHeader::setupSmallHeader(const QString& title)
{
    if (!m_informationLabel) {
        m_informationLabel = new QLabel(this);
        m_informationLabel->setTextFormat(Qt::PlainText);
    }
    m_informationLabel->setText(title);
    m_informationLabel->setStyleSheet(QStringLiteral(
        "QLabel { font-family: \"Tahoma\"; font-size: 20px; color: white; background-color: transparent; }"));
    m_informationLabel->setAlignment(Qt::AlignVCenter);
    auto* shadow = new ShadowTextStyle;
    // setStyle does not take ownership, so the label is made the parent and the style is deleted
    // with it.
    shadow->setParent(m_informationLabel);
    m_informationLabel->setStyle(shadow);
    m_topRow->addWidget(m_informationLabel, 0, Qt::AlignVCenter);
}

void AppHeader::setupCloseAndMinimize()
{
    // A second call must not stack another box on the first.
    if (m_closeWidget) {
        return;
    }
    m_closeWidget = new QWidget(this);
    // The sheet below selects by this name, so the white frame is drawn around the box only and
    // not around each button in it.
    m_closeWidget->setObjectName(QStringLiteral("closeWidget"));
    m_closeWidget->setFixedHeight(15);
    m_closeWidget->setStyleSheet(
        QStringLiteral("QWidget#closeWidget { background: transparent; border: 1px solid white; border-top: none; }"));
    auto* glow = new QGraphicsDropShadowEffect(m_closeWidget);
    glow->setColor(Qt::white);
    glow->setBlurRadius(5);
    glow->setOffset(1, 1);
    m_closeWidget->setGraphicsEffect(glow);

    const QString active = QStringLiteral("QPushButton { color: white; background: none; border: none; }\n"
                                          "QPushButton:hover { color: black; background-color: white; }");
    auto* minimize = new QPushButton(QStringLiteral("-"), m_closeWidget);
    minimize->setFixedSize(20, 15);
    minimize->setStyleSheet(active);
    // A disabled button serves as the divider: it cannot be clicked and only draws its left and
    // right border lines.
    auto* separator = new QPushButton(m_closeWidget);
    separator->setFixedSize(20, 15);
    separator->setEnabled(false);
    separator->setStyleSheet(QStringLiteral("QPushButton { background: none; border: none; border-left: 1px solid "
                                            "white; border-right: 1px solid white; }"));
    auto* close = new QPushButton(QStringLiteral("X"), m_closeWidget);
    close->setFixedSize(30, 15);
    close->setStyleSheet(active);
    auto* buttons = new QHBoxLayout(m_closeWidget);
    buttons->setSpacing(0);
    buttons->setContentsMargins(0, 0, 0, 0);
    for (QPushButton* button : { minimize, separator, close }) {
        button->setCursor(Qt::PointingHandCursor);
        buttons->addWidget(button);
    }

    // The expanding spacer pushes the box to the right and the fixed one keeps it 20 pixels off
    // the edge. Top alignment holds it above the vertically centred top row.
    auto* row = new QHBoxLayout;
    row->addItem(new QSpacerItem(20, 15, QSizePolicy::Expanding, QSizePolicy::Minimum));
    row->addWidget(m_closeWidget);
    row->addItem(new QSpacerItem(20, 15, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_mainLayout->addLayout(row, 0, 0, Qt::AlignTop);

    connect(close, &QPushButton::clicked, this, &AppHeader::onCloseClicked);
    connect(minimize, &QPushButton::clicked, this, &AppHeader::onMinimizeClicked);
}

// Sets the translated texts again, so it can be called whenever they may have changed. The user
// name in the tooltip is read from m_user each time and is empty without a user.
void AppHeader::updateTexts()
{
    if (m_usernameButton) {
        m_usernameButton->setToolTip(
            tr("Logged in as %1. Click to open Vellumo Web Access and be able to manage your files online.")
                .arg(m_user ? m_user->getUsername() : QString()));
    }
    if (m_logoutButton) {
        m_logoutButton->setText(tr("Logout"));
    }
    if (m_settingsButton) {
        m_settingsButton->setText(tr("Settings"));
    }
    if (m_upgradeButton) {
        m_upgradeButton->setText(tr("Upgrade"));
    }
}

void AppHeader::updateTextsNow() { updateTexts(); }

// The logo button is not in the list, so it stays clickable whether the account widgets are shown
// or hidden.
void AppHeader::showButtons()
{
    for (QWidget* widget : std::initializer_list<QWidget*> {
             m_usernameButton, m_settingsButton, m_logoutButton, m_upgradeButton, m_storageBar }) {
        if (widget) {
            widget->show();
        }
    }
}

void AppHeader::hideButtons()
{
    for (QWidget* widget : std::initializer_list<QWidget*> {
             m_usernameButton, m_settingsButton, m_logoutButton, m_upgradeButton, m_storageBar }) {
        if (widget) {
            widget->hide();
        }
    }
}

// Only the caption comes from the argument; the tooltip is refreshed from m_user, which should
// therefore already carry the new name.
void AppHeader::setUsernameText(const QString& text)
{
    if (m_usernameButton) {
        m_usernameButton->setText(tr("%1").arg(text));
    }
    updateTexts();
}

void AppHeader::setInformationText(const QString& text)
{
    if (m_informationLabel) {
        m_informationLabel->setText(text);
    }
}

// Takes items from the front until takeAt returns null. Deleting a layout item does not delete its
// widget, so the labels live on as children of the header and can be added again.
void AppHeader::clearTopRow()
{
    while (QLayoutItem* item = m_topRow->takeAt(0)) {
        if (QLayout* layout = item->layout()) {
            // Nested rows hold no widget of the dialog header; nothing else is ever nested here.
            delete layout;
        } else {
            delete item;
        }
    }
}

// Rebuilds the row as avatar, text, spacer. Emptying it first keeps repeated calls from piling up
// spacers. Without an information label there is nothing to put beside the picture, so the call
// has no effect.
void AppHeader::setAvatar(QPixmap avatar)
{
    if (!m_informationLabel) {
        return;
    }
    clearTopRow();
    m_avatarLabel->setPixmap(avatar);
    m_avatarLabel->setStyleSheet(QStringLiteral("QLabel { margin-left: 5px; background-color: transparent; }"));
    m_avatarLabel->setAlignment(Qt::AlignLeft);
    m_topRow->addWidget(m_avatarLabel, 0, Qt::AlignLeft);
    m_informationLabel->setStyleSheet(
        QStringLiteral("QLabel { font-family: \"Tahoma\"; font-size: 13px; "
                       "color: #FFF; background-color: transparent; margin-top: 15px; }"));
    m_informationLabel->setAlignment(Qt::AlignLeft);
    m_topRow->addWidget(m_informationLabel, 0, Qt::AlignLeft);
    m_topRow->addItem(new QSpacerItem(20, 15, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_avatarLabel->show();
}

// The label is only hidden and taken out of the row, not deleted, so setAvatar can use it again.
// The text keeps the style setAvatar gave it.
void AppHeader::removeAvatar()
{
    m_avatarLabel->hide();
    m_topRow->removeWidget(m_avatarLabel);
}

void AppHeader::setValueText(const QString& text)
{
    if (m_storageBar) {
        m_storageBar->setFormat(text);
    }
}

void AppHeader::updateValues(qint64 total, qint64 used)
{
    if (!m_storageBar) {
        return;
    }
    // Converting to double before multiplying avoids 64-bit overflow, and a total of zero or less
    // counts as 0 percent instead of dividing by it.
    const double percent = total > 0 ? double(used) * 100.0 / double(total) : 0.0;
    m_storageBar->setValue(int(percent));
    // The colour is chosen from the unrounded value: 181 of 200 is 90.5 percent, so the bar stands
    // at 90 but is red, while exactly 90 percent stays blue.
    if (percent > 90) {
        m_storageBar->setStyleSheet(
            storageBarSheet(QStringLiteral("rgba(218, 58, 58, 255)"), QStringLiteral("1px solid #C8C8C8")));
    } else {
        m_storageBar->setStyleSheet(storageBarSheet(QStringLiteral("rgba(160, 197, 243, 255)"), QStringLiteral("0px")));
    }
}

void AppHeader::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        return;
    }
    m_dragging = true;
    // Global coordinates are needed because local ones shift as the window moves under the cursor.
    m_dragPosition = event->globalPos();
}

void AppHeader::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = false;
    }
}

void AppHeader::mouseMoveEvent(QMouseEvent* event)
{
    // The button state is checked as well as the flag, so a release that never arrived here does
    // not leave the window stuck to the cursor.
    if (!(event->buttons() & Qt::LeftButton) || !m_dragging) {
        return;
    }
    QWidget* top = window();
    top->move(top->pos() + (event->globalPos() - m_dragPosition));
    // Each move is relative to the last one, so the reference point must follow. Pressed at (100,
    // 100) and moved to (110, 105), the window shifts by (10, 5), and the next step is measured
    // from (110, 105).
    m_dragPosition = event->globalPos();
}

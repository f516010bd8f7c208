/*
 * Builds the controls of the welcome pages and turns their clicks into changes on the user or into
 * signals. Each create method stores the controls that later handlers need in members, so a
 * handler can read a field or path back when its button is pressed. A media page works in a round
 * trip: its upload button emits the path shown on its path button, and the matching created slot
 * later writes a confirmation and disables the upload button. Signals must be connected before the
 * device name page is built, because filling its language box already emits localeChanged.
 */
#include "ui/dialogs/wizardwidgethelper.h"

#include "core/utility.h"
#include "store/user.h"
#include "store/usermanager.h"
#include "sync/syncfolder.h"
#include "sync/syncfoldermanager.h"
#include "ui/dialogs/wizardwidget.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <optional>

namespace {

// Holds the one override shared by all helpers. It is returned by reference, so setting and
// resetting act on the same value, and it is created on first use.
std::optional<QLocale>& systemLocaleOverride()
{
    static std::optional<QLocale> locale;
    return locale;
}

// Plain text also holds for texts set later, such as a newly read folder path: a name containing
// <b> shows those characters instead of turning bold.
QLabel* label(const QString& text, const QString& sheet, Qt::Alignment alignment, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(sheet);
    l->setAlignment(alignment);
    // Paths and names shown here come from the disk and the user.
    l->setTextFormat(Qt::PlainText);
    return l;
}

// The two stretches share the spare width equally. The row has no parent yet; the caller must add
// it to a page's layout, which then takes over the row and its widget.
QHBoxLayout* centred(QWidget* widget)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(widget);
    row->addStretch();
    return row;
}

}

// The user may be null; the pages are still built, and the handlers skip what needs a user.
WizardWidgetHelper::WizardWidgetHelper(User* user, QString appFolderPath, QObject* parent)
    : QObject(parent)
    , m_user(user)
    , m_appFolderPath(std::move(appFolderPath))
{
}

// Has to come before createDeviceNameWidget, which reads the locale once to choose the first
// language.
void WizardWidgetHelper::setSystemLocale(const QLocale& locale) { systemLocaleOverride() = locale; }

void WizardWidgetHelper::resetSystemLocale() { systemLocaleOverride().reset(); }

// Gives the code used to look up a translation's name: "de_DE" is cut at the underscore to "de",
// and "nb_NO" first becomes "nb" and then "no".
QString WizardWidgetHelper::preselectedLanguageCode()
{
    const QLocale system = systemLocaleOverride().value_or(QLocale::system());
    // The locale's own ISO code, never letters of the language's English name ("Polish" is not "po").
    const QString code = system.name().section(QLatin1Char('_'), 0, 0);
    // The translations name these two differently from the ISO codes.
    if (code == QLatin1String("nb"))
        return QStringLiteral("no");
    // The script is asked separately because the name holds only language and country. Chinese in
    // another script keeps "zh".
    if (code == QLatin1String("zh") && system.script() == QLocale::TraditionalChineseScript)
        return QStringLiteral("tw");
    return code;
}

// Builds the first page: name field, Ok button and language box. The labels are made before the
// page because its constructor writes their texts at once.
QWidget* WizardWidgetHelper::createDeviceNameWidget(QWidget* parent)
{
    // The labels join the page through its layout; the page needs them to write its texts.
    QLabel* heading = label(QString(), QStringLiteral("QLabel {color:black;font-family:Tahoma;font-size: 20px;}"),
        Qt::AlignHCenter, nullptr);
    QLabel* third = label(QString(), QStringLiteral("QLabel {color:#000;font-family:Tahoma;font-size: 12px;}"),
        Qt::AlignHCenter, nullptr);
    QLabel* body
        = label(QString(), QStringLiteral("QLabel {background:none;color:black;font-family:Tahoma;font-size: 10px;}"),
            Qt::AlignLeft, nullptr);
    body->setMaximumWidth(280);
    body->setWordWrap(true);
    auto* page = new WizardWidget(WizardWidget::DeviceNamePage, heading, body, third, parent);

    m_deviceName = new QLineEdit(page);
    // Only a suggestion that the user can edit: USER set to "anna" gives "anna-VLSYNC".
    m_deviceName->setText(QString::fromLocal8Bit(qgetenv("USER")) + QStringLiteral("-VLSYNC"));
    m_deviceName->setFocus();
    m_deviceName->setMinimumWidth(200);
    Utility::styleWidget(m_deviceName, QColor(160, 160, 160, 150));
    m_deviceName->setStyleSheet(QStringLiteral("QLineEdit {font-size: 13px; }"));

    auto* ok = new QPushButton(tr("Ok"), page);
    Utility::styleButton(ok, Utility::ButtonStyle(10));
    connect(ok, &QPushButton::clicked, this, &WizardWidgetHelper::onDeviceBtn);

    // Assigned before the connection, since onLocaleChange reads the current text from this
    // member.
    m_language = new QComboBox(page);
    // Connected before the first entry, so the entries added and the preselection announce their language.
    connect(m_language, qOverload<int>(&QComboBox::currentIndexChanged), this, &WizardWidgetHelper::onLocaleChange);
    // The first entry of an empty box becomes current at once, so English is announced here.
    // Entries added later do not move the index.
    m_language->addItem(QStringLiteral("English"));
    // Without a locale folder the list is empty and English stays the only choice.
    const QFileInfoList files = QDir(m_appFolderPath + QStringLiteral("/locale"))
                                    .entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& file : files) {
        const QString name = file.fileName();
        // Accepts two characters followed by ".qm": "de.qm" passes, while "pt_BR.qm" is too long.
        if (name.size() != 5 || name.mid(2) != QLatin1String(".qm"))
            continue;
        const QString native = Utility::getLanguageName(name.left(2));
        // A code without a known language name gets no entry.
        if (!native.isEmpty())
            m_language->addItem(native);
    }
    // Entries are matched by their shown name, not by code. A system language without a
    // translation file gives -1 and falls back to English.
    int selected = m_language->findText(Utility::getLanguageName(preselectedLanguageCode()), Qt::MatchExactly);
    if (selected < 0)
        selected = m_language->findText(QStringLiteral("English"), Qt::MatchExactly);
    // If the chosen entry is already current, no second localeChanged follows.
    m_language->setCurrentIndex(selected < 0 ? 0 : selected);
    Utility::styleCombobox(m_language);

    // Adding the labels to this layout makes the page their parent, so they are freed with it.
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(heading);
    layout->addSpacing(20);
    layout->addLayout(centred(body));
    layout->addSpacing(10);
    auto* nameRow = new QHBoxLayout;
    nameRow->addStretch();
    nameRow->addWidget(m_deviceName);
    nameRow->addWidget(ok);
    nameRow->addStretch();
    layout->addLayout(nameRow);
    layout->addSpacing(20);
    auto* languageRow = new QHBoxLayout;
    languageRow->addStretch();
    languageRow->addWidget(third);
    languageRow->addWidget(m_language);
    languageRow->addStretch();
    layout->addLayout(languageRow);
    layout->addStretch();
    return page;
}

// Builds the page about the root folder. Its labels get their texts directly here, so it needs no
// WizardWidget. Without a user the path label starts empty.
QWidget* WizardWidgetHelper::createBlueFolderWidget(QWidget* parent)
{
    auto* page = new QWidget(parent);
    const QString textSheet = QStringLiteral("QLabel {color:#444;font-family:Tahoma;font-size: 13px;text-align:left;}");
    QLabel* heading = label(tr("THE BLUE FOLDER- ONE'S IT'S THERE ITS EVERYWHERE!"),
        QStringLiteral("QLabel {color:black;font-family:Tahoma;font-size: 20px;}"), Qt::AlignHCenter, page);
    QLabel* first = label(tr("1. Anything you put in the Blue Folder appears on all\n    your connected devices."),
        textSheet, Qt::AlignLeft, page);
    QLabel* second = label(tr("2. Anything you then do, like erasing or changing files\n    will appear instantly on "
                              "all your connected devices."),
        textSheet, Qt::AlignLeft, page);
    QLabel* third = label(tr("3. The Blue Folder has been installed to..."), textSheet, Qt::AlignLeft, page);
    m_rootPath = label(m_user ? m_user->getLocalVellumoFolderPath() : QString(),
        QStringLiteral("QLabel {color:#444;font-family:Tahoma;font-size: 11px;text-align:left;}"), Qt::AlignLeft, page);
    QLabel* question = label(tr("Don't want to sync the Blue Folder?"),
        QStringLiteral("QLabel {color:#444;font-family:Tahoma;font-size: 12px;text-align:left;}"), Qt::AlignLeft, page);

    m_inactivate = new QCheckBox(tr("Inactivate Blue Folder"), page);
    Utility::styleCheckbox(m_inactivate);
    // clicked reacts to the user's press and not to setChecked, so setting the box from code does
    // not change the folder.
    connect(m_inactivate, &QCheckBox::clicked, this, &WizardWidgetHelper::onInactivateBlueFolder);

    m_open = new QPushButton(tr("Open Vellumo Folder"), page);
    m_open->setMinimumSize(217, 61);
    Utility::styleButton(m_open, Utility::ButtonStyle(9));
    connect(m_open, &QPushButton::clicked, this, &WizardWidgetHelper::onOpenVellumoFolder);

    auto* picture = new QWidget(page);
    // The widget has no content to give it a size; the minimum keeps room for its background
    // picture.
    picture->setMinimumSize(199, 160);
    picture->setStyleSheet(QStringLiteral("QWidget {background-image: url(:/vellumo/resources/Icons for "
                                          "Vellumo/wizard/blue_folder_explorer.png);background-repeat:no-repeat;}"));

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(centred(heading));
    auto* middle = new QHBoxLayout;
    auto* text = new QVBoxLayout;
    text->addWidget(first);
    text->addWidget(second);
    text->addWidget(third);
    text->addWidget(m_rootPath);
    text->addWidget(question);
    text->addWidget(m_inactivate);
    middle->addLayout(text);
    middle->addWidget(picture);
    layout->addLayout(middle);
    layout->addStretch();
    layout->addLayout(centred(m_open));
    return page;
}

// Shared builder of the three media pages. The caller passes the page kind, the first path, the
// addresses of the members to fill and the slots for the two buttons, so the pages differ only in
// these. The members are filled at the end, before the page can be used.
QWidget* WizardWidgetHelper::createMediaWidget(QWidget* parent, int kind, const QString& startPath,
    const MediaPage& members, void (WizardWidgetHelper::*uploadSlot)(), void (WizardWidgetHelper::*pathSlot)())
{
    QLabel* heading = label(QString(), QStringLiteral("QLabel {color:black;font-family:Tahoma;font-size: 20px;}"),
        Qt::AlignHCenter, nullptr);
    QLabel* body = label(QString(), QStringLiteral("QLabel {color:#444;font-family:Tahoma;font-size: 14px;}"),
        Qt::AlignHCenter, nullptr);
    QLabel* note = label(QString(), QStringLiteral("QLabel {color:#666;font-family:Tahoma;font-size: 10px;}"),
        Qt::AlignHCenter, nullptr);
    // Made without a parent because the page's constructor needs it to set its text; it is moved
    // into the page right after.
    auto* upload = new QPushButton;
    upload->setMinimumSize(217, 61);
    auto* page = new WizardWidget(WizardWidget::WIZARDPAGE(kind), heading, body, note, upload, parent);
    upload->setParent(page);
    Utility::styleButton(upload, Utility::ButtonStyle(8));
    connect(upload, &QPushButton::clicked, this, uploadSlot);

    // Stays empty until confirmCreated writes the success text.
    QLabel* status = label(
        QString(), QStringLiteral("QLabel {color:green;font-family:Tahoma;font-size: 11px;}"), Qt::AlignHCenter, page);
    auto* path = new QToolButton(page);
    Utility::styleToolButton(path, Utility::ToolButtonStyle(1));
    // The button's text is the only place where the chosen path is kept: browsing replaces it and
    // the upload click reads it back.
    path->setText(startPath);
    connect(path, &QToolButton::clicked, this, pathSlot);

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(centred(heading));
    layout->addSpacing(20);
    layout->addWidget(body);
    layout->addSpacing(20);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    column->addWidget(path, 0, Qt::AlignHCenter);
    column->addLayout(centred(upload));
    column->addWidget(status);
    layout->addLayout(column);
    layout->addStretch();
    layout->addLayout(centred(note));

    *members.status = status;
    *members.path = path;
    *members.button = upload;
    return page;
}

// The braces follow the order of MediaPage: status, path, button. writableLocation can give an
// empty path when the platform knows no such folder.
QWidget* WizardWidgetHelper::createPhotosWidget(QWidget* parent)
{
    return createMediaWidget(parent, WizardWidget::PhotosPage,
        QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
        { &m_photosStatus, &m_photosPath, &m_photosButton }, &WizardWidgetHelper::onBtnPhotosClicked,
        &WizardWidgetHelper::onBtnPhotosPathClicked);
}

// The members and slots must all belong to the same medium. Mixing in those of another would still
// compile, but clicks and confirmations would then reach the wrong page.
QWidget* WizardWidgetHelper::createMusicWidget(QWidget* parent)
{
    return createMediaWidget(parent, WizardWidget::MusicPage,
        QStandardPaths::writableLocation(QStandardPaths::MusicLocation),
        { &m_musicStatus, &m_musicPath, &m_musicButton }, &WizardWidgetHelper::onBtnMusicClicked,
        &WizardWidgetHelper::onBtnMusicPathClicked);
}

QWidget* WizardWidgetHelper::createMoviesWidget(QWidget* parent)
{
    return createMediaWidget(parent, WizardWidget::MoviesPage,
        QStandardPaths::writableLocation(QStandardPaths::MoviesLocation),
        { &m_moviesStatus, &m_moviesPath, &m_moviesButton }, &WizardWidgetHelper::onBtnMoviesClicked,
        &WizardWidgetHelper::onBtnMoviesPathClicked);
}

bool WizardWidgetHelper::hasCheckedLearnMoreAboutFolders() const { return m_learnMore && m_learnMore->isChecked(); }

void WizardWidgetHelper::onDeviceBtn()
{
    if (m_deviceName && m_user)
        m_user->setDeviceName(m_deviceName->text());
    // The blue folder page was built before the name was confirmed, so its path is read again
    // before that page slides in.
    if (m_rootPath && m_user)
        m_rootPath->setText(m_user->getLocalVellumoFolderPath());
    if (m_user)
        UserManager::updateUser(m_user);
    // Sent without a user too, so the wizard can still move on.
    emit pageNext();
}

// The index is ignored; the code is found from the entry's text, and a text without a code sends
// nothing.
void WizardWidgetHelper::onLocaleChange(int)
{
    const QString code = Utility::getLanguageCode(m_language ? m_language->currentText() : QString());
    if (!code.isEmpty())
        emit localeChanged(code);
}

// Applies the checkbox to the first root folder in the user's list and stops there. Null entries
// and other folder types are passed over, and without a root folder nothing happens.
void WizardWidgetHelper::onInactivateBlueFolder(bool checked)
{
    if (!m_user)
        return;
    for (int i = 0; i < m_user->getFolderCount(); ++i) {
        SyncFolder* folder = m_user->getFolder(i);
        if (folder && folder->getFolderType() == SyncFolder::VellumoRootFolder) {
            SyncFolderManager::setInactivated(folder, checked);
            return;
        }
    }
}

void WizardWidgetHelper::onOpenVellumoFolder()
{
    // fromLocalFile builds a proper file URL, so a "#" or a space in the path is not read as URL
    // syntax.
    if (m_user)
        QDesktopServices::openUrl(QUrl::fromLocalFile(m_user->getLocalVellumoFolderPath()));
}

// Only asks for the folder. The button stays enabled until onCreatedPhotosFolder answers, so an
// unanswered request can be repeated.
void WizardWidgetHelper::onBtnPhotosClicked()
{
    emit createPhotosFolder(m_photosPath ? m_photosPath->text() : QString());
}

void WizardWidgetHelper::onBtnMusicClicked() { emit createMusicFolder(m_musicPath ? m_musicPath->text() : QString()); }

void WizardWidgetHelper::onBtnMoviesClicked()
{
    emit createMoviesFolder(m_moviesPath ? m_moviesPath->text() : QString());
}

void WizardWidgetHelper::choosePath(QToolButton* pathButton)
{
    if (!pathButton)
        return;
    // Browsing starts from the path now shown; an empty answer leaves it as it was.
    const QString chosen = Utility::onBrowseLocal(pathButton->text());
    if (!chosen.isEmpty())
        pathButton->setText(chosen);
}

void WizardWidgetHelper::onBtnPhotosPathClicked() { choosePath(m_photosPath); }

void WizardWidgetHelper::onBtnMusicPathClicked() { choosePath(m_musicPath); }

void WizardWidgetHelper::onBtnMoviesPathClicked() { choosePath(m_moviesPath); }

// Disabling the upload button keeps the same page from asking for a folder again after success.
// The null checks let an answer arrive before the page is built.
void WizardWidgetHelper::confirmCreated(QLabel* status, QPushButton* button, const QString& text)
{
    if (status)
        status->setText(text);
    if (button)
        button->setEnabled(false);
}

void WizardWidgetHelper::onCreatedPhotosFolder()
{
    confirmCreated(m_photosStatus, m_photosButton,
        tr("Successfully started uploading your photos, you can view the settings after the tour."));
}

void WizardWidgetHelper::onCreatedMusicFolder()
{
    confirmCreated(m_musicStatus, m_musicButton,
        tr("Successfully started uploading your music, you can view the settings after the tour."));
}

void WizardWidgetHelper::onCreatedMoviesFolder()
{
    confirmCreated(m_moviesStatus, m_moviesButton,
        tr("Successfully started uploading your movies, you can view the settings after the tour."));
}

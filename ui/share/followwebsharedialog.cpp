// FollowWebshareDialog: the form, the pages, the two ways of naming a share and the follow request.
#include "ui/share/followwebsharedialog.h"

#include "app/focusermac.h"
#include "core/cloudselectfoldercache.h"
#include "service/vellumorequest.h"
#include "service/vellumounthreaded.h"
#include "store/user.h"
#include "ui/share/ui_followwebsharedialog.h"
#include "ui/views/appheader.h"
#include "ui/views/progressspinner.h"
#include "ui/views/webaddress.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QUrl>

namespace {

// Lets the user name another user's share, by link or by owner and name, and asks the service to
// follow it. Input runs from onBtnNext through validateFollow, which fills m_followShare, to
// startFollow. The client's answer comes back through onFollowAnswered or onFollowRefused and
// leads to the sync step, the password page or an error text. What the two buttons do depends on
// the page in stackedWidget, so code that calls their slots has to change the page first.
// m_copyLinkActive picks the input group that is read.
const QString activeGroupStyle
    = QStringLiteral("QWidget {color: #000;}QWidget:disabled {color: #999;}QGroupBox{border:none;}");
const QString inactiveGroupStyle
    = QStringLiteral("QWidget {color: #999;}QWidget:disabled {color: #999;}QGroupBox{border:none;}");

}

const QString FollowWebshareDialog::placeholderWebShareId = QStringLiteral("649139");

FollowWebshareDialog::FollowWebshareDialog(User* user, VellumoUnthreaded* client, FolderModelSync* folderModel,
    SyncController* syncController, bool frameless, QWidget* parent)
    : QDialog(parent)
    , m_ui(new Ui::FollowWebshareDialog)
    , m_folderModel(folderModel)
    , m_syncController(syncController)
    , m_client(client)
    , m_user(user)
    , m_followCall(client)
    , m_favoritesCall(client)
    , m_avatarCall(client)
{
    m_ui->webAddress = webAddress();
    m_ui->setupUi(this);
    if (frameless) {
        setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
        setAttribute(Qt::WA_TranslucentBackground);
        m_ui->centralWidget->setStyleSheet(QStringLiteral(
            "QWidget #centralWidget{background:#fff; border-radius: 10px; border: 1px solid #000; margin: 6px;}"));
        m_ui->verticalLayout->setContentsMargins(6, 6, 6, 6);
    } else {
        m_ui->centralWidget->setStyleSheet(
            QStringLiteral("QWidget #centralWidget{background:#fff; border:none; margin: 0px;}"));
        m_ui->verticalLayout->setContentsMargins(0, 0, 0, 0);
        // The frameless window spends 6 pixels left and 6 right on its margin; a framed one has
        // none, so its maximum width shrinks by these 12.
        setMaximumWidth(maximumWidth() - 12);
    }

    m_ui->lblFailed->clear();
    m_ui->lblManualUrl->setText(webAddress());

    m_headerText = tr("You can sync your followed WebShares in the next step");
    m_header = new AppHeader(3, user, m_headerText, frameless, nullptr);
    m_ui->headerLayout->addWidget(m_header, 0, 0);

    m_spinner = new ProgressSpinner(m_ui->progressWidget);
    m_spinner->setColor(QColor(52, 121, 195, 255));
    m_spinner->setSize(30, 30);
    m_statusLabel = new QLabel(m_ui->progressWidget);
    m_statusLabel->setStyleSheet(QStringLiteral("QLabel { color: #444; }"));
    m_ui->progressLayout->addWidget(m_spinner);
    m_ui->progressLayout->addItem(new QSpacerItem(6, 10, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_ui->progressLayout->addWidget(m_statusLabel);
    m_spinner->hide();
    m_statusLabel->hide();

    // m_copyLinkActive starts as false, so this first switch turns it to true and the form opens
    // with the link group active.
    switchActiveGroupBox();

    m_ui->lblPasswordTitle->setStyleSheet(QStringLiteral("QLabel #lblPasswordTitle {color: #000;}"));
    m_ui->txtPassword->setStyleSheet(QStringLiteral("QLineEdit #txtPassword {padding: 3px;color: #000;}"));

    if (frameless) {
        for (QPushButton* button : { m_ui->btnBack, m_ui->btnNext, m_ui->btnBrowseLocal })
            Utility::styleButton(button, Utility::SmallBlueButton);
        Utility::styleWidget(m_ui->txtCopyLink, QColor(0, 0, 0));
        for (QWidget* widget : std::initializer_list<QWidget*> { m_ui->txtPassword, m_ui->txtLocalPath,
                 m_ui->txtUsername, m_ui->txtWebshareName, m_ui->grbManualInput, m_ui->grbCopyLink })
            Utility::styleWidget(widget, QColor(160, 160, 160, 150));
    } else {
        for (QPushButton* button : { m_ui->btnBack, m_ui->btnNext, m_ui->btnBrowseLocal })
            Utility::styleButton(button, Utility::FlatBlueButton);
    }

    QFont small;
    small.setFamily(QStringLiteral("Tahoma"));
    small.setPixelSize(11);
    for (QWidget* widget :
        std::initializer_list<QWidget*> { m_ui->lblShareLink, m_ui->label, m_ui->txtCopyLink, m_ui->lblmanInput,
            m_ui->label_3, m_ui->lblUsername, m_ui->txtUsername, m_ui->lblSharename, m_ui->txtWebshareName,
            m_ui->lblUrl, m_ui->lblFailed, m_ui->txtPassword, m_ui->txtLocalPath, m_ui->lblOpenWeb })
        widget->setFont(small);

    m_ui->lblOpenWeb->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                                  .arg(buildLink().toHtmlEscaped(), tr("Click here to view this ZozEdeda")));

    connect(m_header, &AppHeader::onCloseClicked, this, &QDialog::close);
    connect(m_header, &AppHeader::onMinimizeClicked, this, &QWidget::showMinimized);
    connect(m_ui->txtUsername, &QLineEdit::textChanged, this, &FollowWebshareDialog::onUpdateManualUrlLabel);
    connect(m_ui->txtWebshareName, &QLineEdit::textChanged, this, &FollowWebshareDialog::onUpdateManualUrlLabel);
    connect(m_ui->rbCopyLink, &QRadioButton::clicked, this, &FollowWebshareDialog::onGrbCopyLinkClicked);
    connect(m_ui->rbManual, &QRadioButton::clicked, this, &FollowWebshareDialog::onGrbManualInputClicked);
    for (ClickableLineEdit* field : { m_ui->txtUsername, m_ui->txtWebshareName }) {
        connect(field, &ClickableLineEdit::onMouseClicked, this, &FollowWebshareDialog::onGrbManualInputClicked);
        // A selection change activates the group too, which covers text selected without a mouse
        // click in the field.
        connect(field, &QLineEdit::selectionChanged, this, &FollowWebshareDialog::onGrbManualInputClicked);
    }
    connect(
        m_ui->grbManualInput, &ClickableGroupBox::onMouseClicked, this, &FollowWebshareDialog::onGrbManualInputClicked);
    connect(m_ui->grbCopyLink, &ClickableGroupBox::onMouseClicked, this, &FollowWebshareDialog::onGrbCopyLinkClicked);
    connect(m_ui->txtCopyLink, &ClickableLineEdit::onMouseClicked, this, &FollowWebshareDialog::onGrbCopyLinkClicked);
    connect(m_ui->txtCopyLink, &QLineEdit::selectionChanged, this, &FollowWebshareDialog::onGrbCopyLinkClicked);
    connect(m_ui->btnBrowseLocal, &QPushButton::clicked, this, &FollowWebshareDialog::onBtnBrowseLocal);
    connect(m_ui->toggleName, &QCheckBox::clicked, this, &FollowWebshareDialog::setSyncPath);
    connect(m_ui->btnBack, &QPushButton::clicked, this, &FollowWebshareDialog::onBtnBack);
    connect(m_ui->btnNext, &QPushButton::clicked, this, &FollowWebshareDialog::onBtnNext);
    for (ClickableLineEdit* field : { m_ui->txtPassword, m_ui->txtCopyLink, m_ui->txtUsername, m_ui->txtWebshareName })
        connect(field, &ClickableLineEdit::onEnterPressed, this, &FollowWebshareDialog::onBtnNext);
    connect(this, &QDialog::rejected, this, &FollowWebshareDialog::onClose);

    qDebug().nospace() << "FollowWebshareDialog geometry: (" << width() << "," << height() << ")";
    activateAllInputUI();
    setMaximumSize(size());
}

// Ends the three calls and disconnects their answers while the widgets still exist, so that no
// handler runs on a half-destroyed dialog. m_ui goes last; it holds pointers to the widgets, which
// Qt deletes afterwards as children of the dialog.
FollowWebshareDialog::~FollowWebshareDialog()
{
    dropFollow();
    disconnectFavorites();
    disconnectAvatar();
    m_favoritesCall.end();
    m_avatarCall.end();
    forgetNewSyncFolder();
    CloudSelectFolderCache::getInstance()->clear();
    delete m_ui;
}

QString FollowWebshareDialog::webAddress() const { return WebAddress::root(m_client); }

// Puts no slash between address and owner, so the address has to end with one: owner "testuser"
// and share "photos" give the address followed by testuser/photos.
QString FollowWebshareDialog::buildLink() const
{
    return webAddress() + m_followShare.sharingUsername + QLatin1Char('/') + m_followShare.name;
}

Utility::ZozEdeda FollowWebshareDialog::readLink(const QString& link) const
{
    // The parser knows one web address; a link to this client's own web site is read as if it were under it.
    const QString base = webAddress();
    // For an https address the http form is accepted as well: replacing the first 5 characters,
    // "https", by "http" leaves "://" and the rest alone. For an http address both prefixes are
    // equal.
    QString httpBase = base;
    if (httpBase.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        httpBase.replace(0, 5, QStringLiteral("http"));
    for (const QString& prefix : { base, httpBase }) {
        // Case is ignored in the prefix, which is cut off by length, so owner and share name keep
        // their spelling. A link under another address falls through to the empty share below,
        // which validateFollow reports as an incorrect URL.
        if (link.startsWith(prefix, Qt::CaseInsensitive))
            return Utility::getWebshareInformationFromUrl(webBaseUrl + link.mid(prefix.size()));
    }
    return Utility::ZozEdeda();
}

void FollowWebshareDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        m_ui->retranslateUi(this);
}

// Flips the flag first, then brings styles, focus and radio buttons in line with it. A
// selectionChanged signal caused by setFocus() thus finds its group already active and stops
// there, and setChecked() doesn't emit clicked().
void FollowWebshareDialog::switchActiveGroupBox()
{
    m_copyLinkActive = !m_copyLinkActive;
    m_ui->grbCopyLink->setStyleSheet(m_copyLinkActive ? activeGroupStyle : inactiveGroupStyle);
    m_ui->grbManualInput->setStyleSheet(m_copyLinkActive ? inactiveGroupStyle : activeGroupStyle);
    if (m_copyLinkActive)
        m_ui->txtCopyLink->setFocus();
    else
        m_ui->txtUsername->setFocus();
    m_ui->rbCopyLink->setChecked(m_copyLinkActive);
    m_ui->rbManual->setChecked(!m_copyLinkActive);
}

void FollowWebshareDialog::onGrbCopyLinkClicked()
{
    // One mouse click can reach this slot twice, as a click and as a selection change; without the
    // test the second call would switch back to the other group.
    if (!m_copyLinkActive)
        switchActiveGroupBox();
}

void FollowWebshareDialog::onGrbManualInputClicked()
{
    if (m_copyLinkActive)
        switchActiveGroupBox();
}

void FollowWebshareDialog::onUpdateManualUrlLabel(QString)
{
    m_ui->lblManualUrl->setText(
        webAddress() + m_ui->txtUsername->text() + QLatin1Char('/') + m_ui->txtWebshareName->text());
}

// Locks the form while a follow is running. The Back button stays enabled as Cancel, because on
// the password and invitation pages onBtnBack uses it to drop the request.
void FollowWebshareDialog::inactivateAllInputUI()
{
    m_spinner->show();
    m_spinner->startAnimation();
    m_statusLabel->clear();
    m_statusLabel->show();
    m_ui->btnNext->setEnabled(false);
    m_ui->grbCopyLink->setEnabled(false);
    m_ui->grbManualInput->setEnabled(false);
    m_ui->btnBack->setText(tr("Cancel"));
    m_ui->btnBack->setFocus();
}

void FollowWebshareDialog::activateAllInputUI()
{
    m_spinner->hide();
    m_spinner->stopAnimation();
    m_statusLabel->clear();
    m_statusLabel->hide();
    m_ui->btnNext->setEnabled(true);
    m_ui->grbCopyLink->setEnabled(true);
    m_ui->grbManualInput->setEnabled(true);
    // Flipping the flag before a call that flips it again keeps the active group, for example
    // true, false, true, yet sets both group styles anew. This removes the red border that
    // setFailed leaves.
    m_copyLinkActive = !m_copyLinkActive;
    switchActiveGroupBox();
}

// The red border replaces the group's whole style sheet, so it stays until switchActiveGroupBox
// sets a style again. With a null group just the text is shown.
void FollowWebshareDialog::setFailed(QWidget* group, const QString& text)
{
    if (group)
        group->setStyleSheet(QStringLiteral("QGroupBox {color: #000; border: 1px solid red; border-radius: 2px;}"));
    m_ui->lblFailed->setText(text);
}

void FollowWebshareDialog::resetInputs()
{
    m_ui->txtCopyLink->clear();
    m_ui->txtPassword->clear();
    m_ui->txtUsername->clear();
    m_ui->txtWebshareName->clear();
    m_ui->lblPendingInvites->clear();
}

// Prepares texts and buttons, then shows the page. The page being left is read first because two
// cases depend on it: PageInput asks for new favourites when it follows page 2 or 3, and
// PagePassword following itself means that a password was refused. An unknown page number changes
// nothing.
void FollowWebshareDialog::changePage(int page)
{
    const int current = m_ui->stackedWidget->currentIndex();
    switch (page) {
    case PageInput:
        setWindowTitle(tr("Follow ZozEdeda"));
        m_ui->lblOpenWeb->hide();
        activateAllInputUI();
        m_header->setInformationText(tr("You can sync your followed WebShares in the next step"));
        if (current >= PageWebshareInvite) {
            m_ui->lblFailed->clear();
            getAllFavorites(false);
        }
        m_ui->btnNext->setVisible(true);
        m_ui->btnNext->setEnabled(true);
        m_ui->btnBack->setEnabled(true);
        m_ui->btnBack->setText(m_newFollowMode ? tr("Close") : tr("Back"));
        m_ui->btnNext->setText(tr("Follow"));
        m_ui->txtCopyLink->setFocus();
        break;
    case PagePassword:
        m_header->setInformationText(tr("ZozEdeda '%1' requires a password...").arg(m_followShare.name));
        // A first attempt from the input page arrives with current at 0 and gets no error text. If
        // the password typed here is refused, the stack is still on page 1 and the message
        // appears.
        if (current == PagePassword)
            m_ui->lblPasswordFailed->setText(tr("Wrong Password, please try again..."));
        else
            m_ui->lblPasswordFailed->clear();
        m_ui->lblOpenWeb->hide();
        m_ui->btnNext->setVisible(true);
        m_ui->btnNext->setEnabled(true);
        m_ui->btnBack->setText(tr("Back"));
        m_ui->btnNext->setText(tr("OK"));
        m_ui->lblPasswordText->setText(
            tr("ZozEdeda: %1\nThis shared link requires a password!").arg(m_followShare.name));
        m_ui->txtPassword->setFocus();
        break;
    case PageWebshareInvite:
        activateAllInputUI();
        setWindowTitle(tr("Follow ZozEdeda"));
        fetchAvatar();
        updateWebshareInviteTexts();
        m_ui->btnBack->setText(tr("Reject"));
        m_ui->btnNext->setText(tr("Follow"));
        m_ui->btnNext->setVisible(true);
        m_ui->btnNext->setEnabled(true);
        break;
    case PageDone:
        m_ui->lblOpenWeb->hide();
        m_ui->btnNext->setVisible(true);
        m_ui->btnNext->setEnabled(true);
        m_ui->btnBack->setText(tr("No"));
        m_ui->btnNext->setText(tr("Yes"));
        // A followed document comes here from onFavoriteFile without preparing a folder, so
        // m_newSyncFolder can be null.
        if (m_newSyncFolder) {
            m_header->setInformationText(tr("You are now following '%1'").arg(m_newSyncFolder->getName()));
            m_ui->lblFavSharingUsername->setText(m_newSyncFolder->getFavoriteSharingUser());
            m_ui->txtLocalPath->setText(QDir::toNativeSeparators(m_newSyncFolder->getPath()));
        }
        break;
    default:
        return;
    }
    m_ui->stackedWidget->setCurrentIndex(page);
    FocuserMac(this).show();
}

void FollowWebshareDialog::onBtnNext()
{
    switch (m_ui->stackedWidget->currentIndex()) {
    case PageInput:
    case PagePassword:
        validateFollow();
        break;
    case PageWebshareInvite:
        if (m_followCall)
            return;
        // startFollow sends m_followShare, so the invitation, with the password it brought, has to
        // be copied there first. "true" marks the request as an invitation, for which
        // onFollowWebshareFailed offers no password page. The deletion below doesn't wait for the
        // answer.
        m_followShare = m_inviteShare;
        startFollow(QStringLiteral("true"));
        deleteFromLifeStream(m_followShare.id);
        break;
    case PageDone:
        acceptSync();
        break;
    default:
        break;
    }
}

void FollowWebshareDialog::onBtnBack()
{
    switch (m_ui->stackedWidget->currentIndex()) {
    case PageInput:
        if (!m_newFollowMode) {
            resetInputs();
            return;
        }
        // The current page is already PageInput, so changePage restores the form without asking
        // for favourites. reject() then leads to onClose, which clears the fields.
        dropFollow();
        changePage(PageInput);
        reject();
        break;
    case PagePassword:
        dropFollow();
        changePage(PageInput);
        break;
    case PageWebshareInvite:
        // The button is Cancel while the follow is running, and returns to the same invitation
        // with its captions restored. Otherwise it is Reject, or Ok after a refused password, and
        // moves on to the next item.
        if (m_followCall) {
            dropFollow();
            changePage(PageWebshareInvite);
        } else {
            rejectCurrentInvite();
        }
        break;
    case PageDone:
        declineSync();
        break;
    default:
        break;
    }
}

void FollowWebshareDialog::onClose()
{
    resetInputs();
    resetWebShareInvite();
}

void FollowWebshareDialog::onBtnFollowWebshare()
{
    resetInputs();
    changePage(PageInput);
}

// Serves the input page and the password page. From the password page the fields of the input page
// are read again, so they must still hold what the user entered.
void FollowWebshareDialog::validateFollow()
{
    if (m_followCall)
        return;
    m_copyLinkActive = !m_copyLinkActive;
    switchActiveGroupBox();
    if (m_copyLinkActive) {
        m_followShare = readLink(m_ui->txtCopyLink->text());
        if (m_followShare.sharingUsername.isEmpty() || m_followShare.name.isEmpty()) {
            setFailed(m_ui->grbCopyLink,
                tr("URL is not correct, should be in format: %1%2/%3")
                    .arg(webAddress(), QStringLiteral("testuser"), QStringLiteral("webshare_name")));
            return;
        }
    } else {
        m_followShare.sharingUsername = m_ui->txtUsername->text();
        m_followShare.name = m_ui->txtWebshareName->text();
        if (m_followShare.sharingUsername.isEmpty() || m_followShare.name.isEmpty()) {
            setFailed(m_ui->grbManualInput, tr("Username and/or ZozEdeda name are incorrect!"));
            return;
        }
    }
    m_ui->lblFailed->clear();
    // If this is still empty and the share needs a password, the refusal brings up the password
    // page, and the next run picks up what was typed there.
    m_followShare.password = m_ui->txtPassword->text();
    startFollow(QStringLiteral("false"));
}

// Drops an earlier follow before connecting, because connecting twice would run the answer
// handlers twice. The flag is kept for onFollowWebshareFailed, since the refusal itself doesn't
// tell whether an invitation was followed.
void FollowWebshareDialog::startFollow(const QString& inviteFlag)
{
    if (!m_client)
        return;
    dropFollow();
    connect(m_client, &VellumoUnthreaded::followWebshareSuccess, this, &FollowWebshareDialog::onFollowAnswered);
    connect(m_client, &VellumoUnthreaded::followWebshareFailed, this, &FollowWebshareDialog::onFollowRefused);
    m_followInviteFlag = inviteFlag;
    m_followCall.start(m_client->followWebshare(m_user->getUserId(), m_followShare, inviteFlag, false));
    inactivateAllInputUI();
}

void FollowWebshareDialog::disconnectFollow()
{
    if (!m_client)
        return;
    disconnect(m_client, &VellumoUnthreaded::followWebshareSuccess, this, &FollowWebshareDialog::onFollowAnswered);
    disconnect(m_client, &VellumoUnthreaded::followWebshareFailed, this, &FollowWebshareDialog::onFollowRefused);
}

void FollowWebshareDialog::dropFollow()
{
    disconnectFollow();
    m_followCall.end();
}

void FollowWebshareDialog::onFollowAnswered(const QDomElement& elem)
{
    if (m_followCall.isAnswering())
        onFollowWebshareSuccess(elem);
}

void FollowWebshareDialog::onFollowRefused(
    bool internetDown, bool webshareNotFound, bool authenticationFailure, bool alreadyAdded)
{
    if (m_followCall.isAnswering())
        onFollowWebshareFailed(internetDown, webshareNotFound, authenticationFailure, alreadyAdded);
}

// Also called directly with an entry of the favourites list, so a share found there takes the same
// path as one followed here. Access other than "create" or "update", including an empty one,
// counts as ReadFavorite.
void FollowWebshareDialog::onFollowWebshareSuccess(QDomElement elem)
{
    dropFollow();
    m_followedFavorite = Utility::parseFollowWebshareResponse(elem);
    SyncFolder::FavoriteType type = SyncFolder::ReadFavorite;
    if (m_followedFavorite.access == QLatin1String("create"))
        type = SyncFolder::CreateFavorite;
    else if (m_followedFavorite.access == QLatin1String("update"))
        type = SyncFolder::UpdateFavorite;
    // Copied first: the sync step may already move on to the next item and replace it.
    const Utility::Favorite followed = m_followedFavorite;
    // A document id means a document to open in the browser instead of a folder to synchronise.
    // m_followShare is replaced because onFavoriteFile builds the link from it.
    if (!m_followedFavorite.webShare.documentId.isEmpty()) {
        m_followShare = m_followedFavorite.webShare;
        onFavoriteFile();
    } else {
        onSyncFolderCreate(m_followedFavorite.name, m_followedFavorite.id, m_followedFavorite.webShare.id,
            m_followedFavorite.folderId, m_followedFavorite.webShare.sharingUsername, type);
    }
    emit webshareFollowed(followed);
}

void FollowWebshareDialog::onFavoriteFile()
{
    QDesktopServices::openUrl(QUrl(buildLink()));
    // onBtnBack acts on the page shown, so PageDone has to be set first; the call then goes to
    // declineSync, as if the user had answered No.
    changePage(PageDone);
    onBtnBack();
}

// The order of the tests sets the precedence: a refused password wins over a connection error. A
// user who named the share can type another password, but an invitation brings its own, so there
// the refusal is final.
void FollowWebshareDialog::onFollowWebshareFailed(
    bool internetDown, bool webshareNotFound, bool authenticationFailure, bool alreadyAdded)
{
    const QString inviteFlag = m_followInviteFlag;
    dropFollow();
    activateAllInputUI();
    const bool invited = inviteFlag == QLatin1String("true");
    if (authenticationFailure && !invited) {
        // changePage has to follow this call: it enables Next again and turns Cancel into Back,
        // while the input groups stay locked.
        inactivateAllInputUI();
        changePage(PagePassword);
    } else if (authenticationFailure) {
        m_ui->btnNext->hide();
        m_ui->btnBack->setText(tr("Ok"));
        m_ui->followDescription->setText(tr("The password is invalid and you can't follow the ZozEdeda anymore. Ask "
                                            "the owner for another invitation."));
        for (QLabel* label :
            { m_ui->lblFromUser, m_ui->lblInviteMessage, m_ui->lblDescPassword, m_ui->lblInvitePassword })
            label->hide();
    } else if (internetDown) {
        m_ui->lblFailed->setText(tr("having problem connecting to service, please try again..."));
    } else if (webshareNotFound) {
        m_ui->lblFailed->setText(tr("The ZozEdeda you requested do not exist"));
    } else if (!alreadyAdded) {
        m_ui->lblFailed->setText(tr("Couldn't follow ZozEdeda, please check your input and try again"));
    } else {
        m_ui->lblFailed->setText(tr("You are already following that ZozEdeda"));
        // The answer isn't awaited, so nextInvite works with the items already queued.
        getAllFavorites(true);
        if (!nextInvite()) {
            qDebug() << "Already added as a share";
            reject();
        }
    }
}

// With true the dialog goes to an empty form; with false the page stays. The mode is set before
// changePage, which picks the caption of the Back button from it.
void FollowWebshareDialog::newFollow(bool newFollow)
{
    m_ui->lblFailed->clear();
    m_newFollowMode = newFollow;
    forgetNewSyncFolder();
    if (newFollow) {
        resetInputs();
        dropFollow();
        changePage(PageInput);
    }
}

void FollowWebshareDialog::onBtnOpenWeb()
{
    if (m_followShare.name.isEmpty() || m_followShare.sharingUsername.isEmpty())
        return;
    QDesktopServices::openUrl(QUrl(buildLink()));
}

// The name follows the pattern by which Qt's generated setupUi connects slots. The link passed in
// is ignored, because the label's address was built in the constructor, before a share was known;
// the current m_followShare is opened.
void FollowWebshareDialog::on_lblOpenWeb_linkActivated(QString)
{
    qDebug() << "KLICKIKLICKI";
    onBtnOpenWeb();
}

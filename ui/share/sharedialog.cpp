/*
 * Takes a local path or a sync folder through to a share link and invitations. The item is
 * described in m_currentShare, then the user's existing shares are loaded: a match leads straight
 * to the link page, a folder without one to the share page, and a file without one to creation or
 * upload. Creating a share needs cloud ids, so an item that has none is uploaded first. Client
 * answers reach every connected window, so each step has a PendingCall that picks out its own
 * answer. resetShare must run before a new local path is taken up, because it ends old calls and
 * replaces m_currentShare.
 */
#include "ui/share/sharedialog.h"

#include "core/clouddrive.h"
#include "core/cloudprofile.h"
#include "core/pathnesting.h"
#include "service/vellumorequest.h"
#include "service/vellumounthreaded.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "store/user.h"
#include "sync/syncfolder.h"
#include "ui/share/cloudwebshare.h"
#include "ui/share/ui_sharedialog.h"
#include "ui/views/appheader.h"
#include "ui/views/foldermodelsync.h"
#include "ui/views/progressspinner.h"
#include "ui/views/prompt.h"
#include "ui/views/transferprogress.h"
#include "ui/views/webaddress.h"

#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSettings>
#include <QTimer>

// Builds the parts the form lacks, connects everything and then calls resetShare. The order
// matters, since resetShare uses the progress bar, the header and the spinner, and relies on a
// connected button. As resetShare ends in changePage, constructing the dialog also shows it.
ShareDialog::ShareDialog(VellumoUnthreaded* client, User* user, FolderModelSync* folderModel,
    SyncController* syncController, bool compact, QWidget* parent)
    : QDialog(parent)
    , m_ui(new Ui_sharedialog)
    , m_client(client)
    , m_user(user)
    , m_syncController(syncController)
    , m_folderModel(folderModel)
    , m_loadCall(client)
    , m_createCall(client)
    , m_inviteCall(client)
    , m_searchCall(client)
{
    m_ui->setupUi(this);
    m_ui->bottomWidget->hide();
    m_ui->grpOptions->hide();

    setupDropModel();

    m_spinner = new ProgressSpinner(this);
    m_spinner->hide();

    m_ui->lblError->hide();
    m_ui->lblInviteError->hide();
    m_ui->tabWidget->setCurrentIndex(0);

    // Share passwords are never shown as typed.
    m_ui->inpWsPlusPass->setEchoMode(QLineEdit::Password);
    m_ui->inpColPass->setEchoMode(QLineEdit::Password);
    m_ui->inpOptionsPass->setEchoMode(QLineEdit::Password);

    for (QPushButton* button : { m_ui->btnCancel, m_ui->btnOptions, m_ui->btnNext, m_ui->btnCopyLink })
        Utility::styleButton(button, Utility::FlatBlueButton);

    m_header = new AppHeader(4, user, QStringLiteral("Share folder '' as"), compact, nullptr);
    m_ui->headerLayout->addWidget(m_header, 0, 0);

    m_progressBar = new TransferProgress(true, true, this);
    m_percentLabel = new QLabel(this);
    m_progressBar->setStyleSheet(QStringLiteral("background:transparent;"));
    m_ui->horizontalLayout_7->addWidget(m_progressBar);
    m_ui->horizontalLayout_7->addWidget(m_percentLabel);
    m_progressBar->hide();
    m_percentLabel->hide();
    m_ui->lblUpload->setText(QString());
    m_ui->copyLinkHolder->hide();

    connect(m_ui->btnWebshare, &QToolButton::clicked, this, &ShareDialog::onBtnWebshare);
    connect(m_ui->btnWebsharePlus, &QToolButton::clicked, this, &ShareDialog::onBtnWebsharePlus);
    connect(m_ui->btnCollaboration, &QToolButton::clicked, this, &ShareDialog::onBtnCollaboration);
    connect(m_ui->txtDescription, &QPlainTextEdit::textChanged, this, &ShareDialog::checkPassword);
    for (QLineEdit* field : { m_ui->inpWsPlusPass, m_ui->inpColPass, m_ui->inpOptionsPass })
        connect(field, &QLineEdit::textChanged, this, &ShareDialog::checkPassword);
    connect(m_ui->chkPrivate, &QCheckBox::clicked, this, &ShareDialog::checkPassword);
    connect(m_ui->btnOptions, &QPushButton::clicked, this, &ShareDialog::onBtnOptions);
    connect(m_ui->btnCopyLink, &QPushButton::clicked, this, &ShareDialog::onBtnCopyLink);
    // Queued, so onBtnNext runs from the event loop once the click itself has been handled.
    connect(m_ui->btnNext, &QPushButton::clicked, this, &ShareDialog::onBtnNext, Qt::QueuedConnection);
    connect(m_ui->btnCancel, &QPushButton::clicked, this, &ShareDialog::onBtnCancel);
    connect(m_ui->btnMail, &QToolButton::clicked, this, &ShareDialog::onBtnMailClicked);
    connect(m_ui->btnFacebook, &QToolButton::clicked, this, &ShareDialog::onBtnFacebookClicked);
    connect(m_ui->btnTwitter, &QToolButton::clicked, this, &ShareDialog::onBtnTwitterClicked);
    // Every answer of these kinds reaches the window; each handler takes only the one to its own pending call.
    connect(m_client, &VellumoUnthreaded::loadWebsharesSuccess, this, &ShareDialog::onLoadWebShares);
    connect(m_client, &VellumoUnthreaded::loadWebsharesFailed, this, &ShareDialog::onLoadWebshareListFailed);
    connect(m_client, &VellumoUnthreaded::createWebshareSuccess, this, &ShareDialog::onCreateWebShareSuccess);
    connect(m_client, &VellumoUnthreaded::createWebshareFailed, this, &ShareDialog::onCreateWebShareFailed);
    connect(m_client, &VellumoUnthreaded::webshareInviteSuccess, this, &ShareDialog::onWebshareInviteSuccess);
    connect(m_client, &VellumoUnthreaded::webshareInviteFailed, this, &ShareDialog::onWebshareInviteFailed);
    connect(m_client, &VellumoUnthreaded::queryUserDBSuccess, this, &ShareDialog::onQueryUserDBSuccess);
    connect(m_client, &VellumoUnthreaded::queryUserDBFailed, this, &ShareDialog::onQueryUserDBFailed);

    qDebug() << "ShareDialog (" << width() << "," << height() << ")";
    // Has to follow the connections: it clicks btnWebshare, and only the connected slot sets the
    // new share's access to "read".
    resetShare();

    QFont description;
    description.setFamily(QStringLiteral("Tahoma"));
    description.setPixelSize(11);
    for (QLabel* label : { m_ui->lblColDesc, m_ui->lblWSDesc, m_ui->lblWsPlusDesc })
        label->setFont(description);
    // The other fonts are copies of the description font with their own size and weight, so the
    // family is set in one place.
    QFont password = description;
    password.setPixelSize(10);
    m_ui->lblColPass->setFont(password);
    m_ui->lblWsPlusPass->setFont(password);
    QFont copyright = description;
    copyright.setPixelSize(9);
    m_ui->lblCopyright->setFont(copyright);
    QFont choice = description;
    choice.setPixelSize(12);
    choice.setBold(true);
    for (QToolButton* button : { m_ui->btnWebshare, m_ui->btnWebsharePlus, m_ui->btnCollaboration, m_ui->btnMail,
             m_ui->btnFacebook, m_ui->btnTwitter })
        button->setFont(choice);
    QFont channel = description;
    channel.setPixelSize(15);
    channel.setBold(true);
    m_ui->lblShareDescription->setFont(channel);
    m_ui->lblShareDescriptionFb->setFont(channel);
}

// Cuts the signals first, then ends the calls, then frees the data, so that ending a call cannot
// run a handler on a half-destroyed window.
ShareDialog::~ShareDialog()
{
    // The form's widgets outlive this part of the window; nothing they or the client emit may reach it now.
    m_client->disconnect(this);
    for (QObject* object : findChildren<QObject*>())
        object->disconnect(this);
    // Replies of requests still out must not reach a window that is gone.
    abortPending();
    m_searchCall.end();
    destroyDropModel();
    // The list and m_currentShare are freed separately because m_currentShare is its own object,
    // even when it was copied from a list entry.
    qDeleteAll(m_webShares);
    delete m_currentShare;
    delete m_ui;
}

// Ends the load, create and invite calls. The user search is not among them; the destructor ends
// that one itself.
void ShareDialog::abortPending()
{
    for (PendingCall* call : { &m_loadCall, &m_createCall, &m_inviteCall })
        call->end();
}

void ShareDialog::shareLocalPath(QString path)
{
    // Comes before the path is stored, because resetShare clears m_localPath.
    resetShare();
    m_localPath = path;
    qDebug().noquote() << QStringLiteral("updateSharePath, starting to share: ") + path;
    loadShare();
}

// Shares a folder that is already synced, so no local path is looked up and nothing is uploaded.
// The data goes into the m_currentShare that resetShare created, and the flow continues with
// loading the share list.
void ShareDialog::shareSyncFolder(SyncFolder* folder)
{
    if (!folder)
        return;
    {
        // Held while the snapshot is read and released before the client is called.
        QMutexLocker lock(&m_mutex);
        Snapshot* snapshot = folder->getSnapshot();
        if (!snapshot)
            return;
        // The snapshot's own id comes first, with the id of its root entry as the fallback. If
        // both are empty there is nothing to match or share, and the method returns without
        // changing the current share.
        QString folderId = snapshot->getFolderId();
        if (folderId.isEmpty() && snapshot->getRoot())
            folderId = snapshot->getRoot()->getVellumoFolderId();
        if (folderId.isEmpty())
            return;
        QString name = folder->getVellumoPath().section(QLatin1Char('/'), -1);
        if (name.isEmpty())
            name = folder->getName();
        m_currentShare->setSharedItemName(name);
        m_currentShare->setWebShareName(name);
        m_currentShare->setSharedItemFolderId(folderId);
        // An empty document id is what onLoadWebShares expects of a folder when it looks for a
        // matching share.
        m_currentShare->setSharedItemDocumentId(QString());
        // Keeps createSyncFolder from adding a second sync folder for it later.
        m_currentShare->setIsSynced(true);
        m_currentShare->setIsFolder(true);
    }
    loadWebShares();
}

// Brings the window back to the loading page with an empty share. Calls still out are ended first,
// so that an answer about the previous item cannot be written into the new one.
void ShareDialog::resetShare()
{
    abortPending();
    while (!m_webShares.isEmpty())
        delete m_webShares.takeLast();
    stopDrop();
    m_uploadedItemReported = false;
    m_progressBar->hide();
    m_percentLabel->hide();
    m_ui->copyLinkHolder->hide();
    m_ui->lblUpload->setText(QString());
    // An upload disabled it; the next share may be one that exists already, with a link to copy at once.
    m_ui->btnCopyLink->setEnabled(true);
    delete m_currentShare;
    // Must exist before the click below, whose slot writes the access into it.
    m_currentShare = new CloudWebShare;
    m_localPath.clear();
    if (m_optionsShown) {
        m_ui->grpOptions->hide();
        m_ui->btnOptions->show();
    }
    m_ui->btnWebshare->click();
    qDebug() << "ShareDialog resetShare (" << width() << "," << height() << ")";
    m_optionsShown = false;
    changePage(LoadingPage);
}

// Gives the last part of the local path, "Photos" for /home/me/Photos. After shareSyncFolder there
// may be no local path, and then the shared item's name is used.
QString ShareDialog::folderNameShown() const
{
    QString name = m_localPath.section(QLatin1Char('/'), -1);
    if (name.isEmpty())
        name = m_currentShare->getSharedItemName();
    return name;
}

// Sets up the widgets for a page, switches to it and brings the window to the front. The values of
// Page double as indexes of the stacked widget, so both must keep the same order.
void ShareDialog::changePage(Page page)
{
    switch (page) {
    case LoadingPage:
        m_header->setInformationText(QString());
        // The list type is spelled out because labels and buttons have different pointer types,
        // from which the loop could not deduce a common one.
        for (QWidget* widget : std::initializer_list<QWidget*> { m_ui->lblShareDescription, m_ui->lblCopyright,
                 m_ui->btnOptions, m_ui->btnNext, m_ui->btnCancel, m_ui->btnCopyLink })
            widget->hide();
        m_spinner->setColor(QColor(52, 121, 195));
        m_spinner->setSize(50, 50);
        // The page can be entered many times, but the spinner is added to the layout just once.
        if (m_ui->verticalLayout_10->indexOf(m_spinner) < 0)
            m_ui->verticalLayout_10->addWidget(m_spinner, 0, Qt::AlignHCenter);
        m_spinner->show();
        m_spinner->startAnimation();
        break;
    case SharePage:
        m_header->setInformationText(tr("Share the folder '%1' as").arg(folderNameShown()));
        m_ui->btnCancel->setText(tr("Cancel"));
        m_ui->lblCopyright->show();
        m_ui->btnOptions->show();
        m_ui->horizontalSpacer->changeSize(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
        // A layout does not notice a changed spacer by itself; without this the old size would
        // stay in use.
        m_ui->horizontalLayout_3->invalidate();
        // Sets the access back to "read" before the fields are cleared. Clearing them can run
        // checkPassword, which leaves Next enabled for that access even when the password is
        // empty.
        onBtnWebshare();
        m_ui->inpWsPlusPass->clear();
        m_ui->inpColPass->clear();
        m_ui->inpOptionsPass->clear();
        m_ui->chkPrivate->setChecked(true);
        m_ui->txtDescription->clear();
        for (QWidget* widget : std::initializer_list<QWidget*> { m_ui->bottomWidget, m_ui->lblCopyright,
                 m_ui->btnOptions, m_ui->btnNext, m_ui->btnCancel, m_ui->btnCopyLink })
            widget->show();
        break;
    case GetLinkPage:
        m_ui->lblShareDescription->hide();
        m_ui->lblCopyright->hide();
        m_ui->btnOptions->hide();
        m_ui->btnNext->setText(tr("Send"));
        for (QWidget* widget : std::initializer_list<QWidget*> {
                 m_ui->copyLinkHolder, m_ui->bottomWidget, m_ui->btnNext, m_ui->btnCancel, m_ui->btnCopyLink })
            widget->show();
        m_ui->horizontalSpacer->changeSize(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum);
        m_ui->horizontalLayout_3->invalidate();
        // While a file is still being uploaded or its share created there is no id yet, so the
        // heading leaves out the share's name.
        if (!m_currentShare->getWebShareId().isEmpty())
            m_header->setInformationText(tr("Share '%1' with your friends").arg(m_currentShare->getWebShareName()));
        else
            m_header->setInformationText(tr("Share with your friends"));
        m_ui->btnCancel->setText(tr("Close"));
        // onBtnNext may have fixed the height at 390, and resize cannot go beyond the maximum, so
        // the maximum is raised first.
        setMaximumHeight(470);
        resize(width(), 470);
        setupInviteInput();
        break;
    }
    qDebug() << "ShareDialog changePage (" << width() << "," << height() << ")";
    m_ui->stackedWidget->setCurrentIndex(page);
    // Comes before show(), because modality set on a visible window takes effect only when the
    // window is shown again.
    if (m_ui->stackedWidget->currentIndex() == 0)
        setModal(true);
    show();
    activateWindow();
    raise();
}

// Fills m_currentShare from m_localPath and then loads the share list. A missing path makes the
// user choose a folder, which goes through the same checks by a second call; a cancelled choice or
// a symbolic link closes the window.
void ShareDialog::loadShare()
{
    QFileInfo info(m_localPath);
    // exists() follows links and is false for one whose target is gone. The link test sends such a
    // link to the refusal below instead of to the folder chooser.
    if (!info.exists() && !info.isSymLink()) {
        const QString chosen = Prompt::folder(this, tr("Choose folder"), QDir::homePath(), QFileDialog::ShowDirsOnly);
        if (chosen.isEmpty()) {
            show();
            reject();
            return;
        }
        m_localPath = chosen;
        if (QFileInfo::exists(m_localPath) && !m_localPath.isEmpty())
            loadShare();
        else
            reject();
        return;
    }
    if (info.isSymLink()) {
        // A link could lead anywhere; only what it is, not what it points at, would be shared.
        show();
        reject();
        return;
    }
    m_currentShare->setIsFolder(!info.isFile());
    qDebug().noquote() << QStringLiteral("loadShare: ") + m_localPath;
    // A null entry means the path is not known to the synced folders. The cloud ids then stay
    // empty, which later makes a folder or file go through an upload before it can be shared.
    SnapshotEntry* entry = m_folderModel ? m_folderModel->findEntryWithFullPath(m_localPath) : nullptr;
    {
        QMutexLocker lock(&m_mutex);
        if (entry) {
            m_currentShare->setSharedItemName(entry->getName());
            m_currentShare->setSharedItemFolderId(entry->getVellumoFolderId());
            m_currentShare->setSharedItemDocumentId(entry->getVellumoDocumentId());
            m_currentShare->setIsSynced(true);
        }
        const QString name = info.fileName();
        if (info.isFile()) {
            // Drops only the last extension: "report.final.pdf" becomes "report.final", and
            // "README" stays whole. A folder such as "v1.2" keeps its full name in the other
            // branch.
            const int dot = name.lastIndexOf(QLatin1Char('.'));
            m_currentShare->setWebShareName(dot < 0 ? name : name.left(dot));
        } else {
            m_currentShare->setWebShareName(name);
        }
        m_currentShare->setIsFolder(!info.isFile());
    }
    loadWebShares();
}

// Starts one request at a time; while one is out, its answer serves the later caller too. The flow
// resumes in onLoadWebShares or onLoadWebshareListFailed.
void ShareDialog::loadWebShares()
{
    if (m_loadCall)
        return;
    qDebug() << "loadWebShares: loading all webshares...";
    m_loadCall.start(m_client->loadWebShares());
}

// Looks for a share of the current item among the loaded ones. Reading stops at a match, so
// m_webShares holds the complete list only when none was found, which is the case where
// checkAndFixWebShareName needs it.
void ShareDialog::onLoadWebShares(QDomElement element)
{
    if (!m_loadCall.takeAnswer())
        return;
    qDebug() << "onLoadWebShares: All webShares loaded";

    const QString folderId = m_currentShare->getSharedItemFolderId();
    const QString documentId = m_currentShare->getSharedItemDocumentId();
    const QDomNodeList list = element.elementsByTagName(QStringLiteral("webshare"));
    for (int i = 0; i < list.size(); ++i) {
        CloudWebShare* share = CloudWebShare::parseWebShareElement(list.item(i).toElement());
        qDebug().noquote() << QStringLiteral("onLoadWebShares: Ws: ") + share->getWebShareName();
        m_webShares.append(share);
        bool match = false;
        if (share->isFolder() == m_currentShare->isFolder()) {
            // A folder matches by folder id alone, with no document id on either side. A file
            // needs both ids to agree, since other files in the same folder carry the same folder
            // id. An item without a folder id matches nothing.
            if (m_currentShare->isFolder())
                match = documentId.isEmpty() && !folderId.isEmpty() && share->getSharedItemFolderId() == folderId
                    && share->getSharedItemDocumentId().isEmpty() && !share->getSharedItemFolderId().isEmpty();
            else
                match = !documentId.isEmpty() && !folderId.isEmpty() && share->getSharedItemFolderId() == folderId
                    && share->getSharedItemDocumentId() == documentId;
        }
        if (!match)
            continue;
        qDebug().noquote() << QStringLiteral("onLoadWebShares, found: ") + share->getWebShareName();
        // The list keeps owning its entry; the window shows a copy.
        delete m_currentShare;
        m_currentShare = new CloudWebShare(*share);
        // buildLink puts this name into the address.
        m_currentShare->setSharingUserName(m_user->getUsername());
        changePage(GetLinkPage);
        return;
    }
    if (m_currentShare->isFolder())
        changePage(SharePage);
    else
        shareFileWithoutMatch();
}

void ShareDialog::onLoadWebshareListFailed(bool, QString errorCode)
{
    // From here a failed list is treated like a list without a match, so an unreachable list does
    // not stop the user from sharing.
    if (!m_loadCall.takeAnswer())
        return;
    qDebug().noquote() << QStringLiteral("onLoadWebshareListFailed: ") + errorCode;
    if (m_currentShare->isFolder())
        changePage(SharePage);
    else
        shareFileWithoutMatch(); // a file not in the cloud is still uploaded first: a share needs its document
}

// Files skip the share page. One that has a document id gets its share at once, with the access
// set by resetShare; another has to pass validateUpload and be uploaded first. If the check fails,
// the window closes.
void ShareDialog::shareFileWithoutMatch()
{
    if (!m_currentShare->getSharedItemDocumentId().isEmpty()) {
        createWebShare();
        changePage(GetLinkPage);
        return;
    }
    if (!validateUpload()) {
        reject();
        return;
    }
    startFileUpload();
    changePage(GetLinkPage);
}

// Chooses the read-only kind, which needs no password. The access is set before checkPassword
// runs, because that method reads it to decide what is required.
void ShareDialog::onBtnWebshare()
{
    m_ui->lblWsPlusPass->hide();
    m_ui->inpWsPlusPass->hide();
    m_ui->lblColPass->hide();
    m_ui->inpColPass->hide();
    m_currentShare->setAccess(QStringLiteral("read"));
    enableNext();
    checkPassword();
    // Usable again after one of the password kinds had locked it. It is still ticked from then, so
    // the share stays private until the user unticks it.
    m_ui->chkPrivate->setEnabled(true);
}

void ShareDialog::onBtnWebsharePlus() { choosePasswordAccess(QStringLiteral("create")); }

void ShareDialog::onBtnCollaboration() { choosePasswordAccess(QStringLiteral("update")); }

void ShareDialog::choosePasswordAccess(const QString& access)
{
    // The two kinds that let others write are private and ask for a password, each in its own field.
    if (!m_optionsShown) {
        const bool create = access == QLatin1String("create");
        m_ui->lblColPass->setVisible(!create);
        m_ui->inpColPass->setVisible(!create);
        m_ui->lblWsPlusPass->setVisible(create);
        m_ui->inpWsPlusPass->setVisible(create);
        (create ? m_ui->inpWsPlusPass : m_ui->inpColPass)->setFocus();
    }
    m_ui->chkPrivate->setChecked(true);
    // Locked in the ticked state; onBtnWebshare unlocks it.
    m_ui->chkPrivate->setEnabled(false);
    m_currentShare->setAccess(access);
    // The access has changed, so Next is now off until the field in use holds a password.
    checkPassword();
}

// Opens the options panel and makes its password field the one that counts. A password already
// typed for the chosen kind is copied there, so the user need not enter it twice.
void ShareDialog::onBtnOptions()
{
    const QString access = m_currentShare->getAccess();
    if (access == QLatin1String("create")) {
        m_ui->lblWsPlusPass->hide();
        m_ui->inpWsPlusPass->hide();
        m_ui->inpOptionsPass->setText(m_ui->inpWsPlusPass->text());
    } else if (access == QLatin1String("update")) {
        m_ui->lblColPass->hide();
        m_ui->inpColPass->hide();
        m_ui->inpOptionsPass->setText(m_ui->inpColPass->text());
    }
    m_ui->btnOptions->hide();
    // Fixing the height also sets the maximum, which the resize below reads back: a window 390
    // high becomes 440 high, making room for the panel.
    setFixedHeight(height() + 50);
    m_ui->grpOptions->setFixedHeight(85);
    m_ui->grpOptions->show();
    resize(width(), maximumHeight());
    // Set before checkPassword, which would otherwise read the hidden separate fields.
    m_optionsShown = true;
    qDebug() << "ShareDialog onBtnOptions (" << width() << "," << height() << ")";
    checkPassword();
}

// Copies the form into m_currentShare and decides whether Next may be used. Which password field
// is read depends on m_optionsShown and the access. "create" and "update" need a password, while
// "read" goes ahead without one.
void ShareDialog::checkPassword()
{
    const QString access = m_currentShare->getAccess();
    if (m_optionsShown) {
        m_currentShare->setDescription(m_ui->txtDescription->toPlainText());
        m_currentShare->setPassword(m_ui->inpOptionsPass->text());
        // Public needs all three: an unlocked box, read access and no tick. A share others can
        // write to therefore stays private.
        m_currentShare->setIsPublic(
            m_ui->chkPrivate->isEnabled() && access == QLatin1String("read") && !m_ui->chkPrivate->isChecked());
    } else if (access == QLatin1String("create")) {
        m_currentShare->setPassword(m_ui->inpWsPlusPass->text());
        m_currentShare->setIsPublic(false);
    } else if (access == QLatin1String("update")) {
        m_currentShare->setPassword(m_ui->inpColPass->text());
        m_currentShare->setIsPublic(false);
    } else {
        m_currentShare->setPassword(QString());
    }
    if (access == QLatin1String("read") || !m_currentShare->getPassword().isEmpty())
        enableNext();
    else
        disableNext();
}

void ShareDialog::enableNext()
{
    m_ui->lblOptionsPass->setStyleSheet(QStringLiteral("color:#000;"));
    m_ui->inpOptionsPass->setStyleSheet(QStringLiteral("border:1px solid #000;"));
    m_ui->btnNext->setEnabled(true);
}

// Also marks the options password in red. checkPassword uses this for a missing password,
// onBtnNext to block the button while a share is under way.
void ShareDialog::disableNext()
{
    m_ui->lblOptionsPass->setStyleSheet(QStringLiteral("color:red;"));
    m_ui->inpOptionsPass->setStyleSheet(QStringLiteral("border:1px solid red;"));
    m_ui->btnNext->setEnabled(false);
}

// Does different work on each page: on the link page it sends an invitation through the chosen
// channel, and on the share page it starts the creation or the upload. On the loading page it does
// nothing.
void ShareDialog::onBtnNext()
{
    const int index = m_ui->stackedWidget->currentIndex();
    if (index == GetLinkPage) {
        // Channel 0 is Facebook and 1 is Twitter; other values mean e-mail.
        if (m_inviteChannel == 0) {
            sendFBInvite();
        } else if (m_inviteChannel == 1) {
            sendTwitterInvite();
        } else if (!m_searching) {
            sendEmailInvites();
        } else {
            // A user search is still running, so the e-mails are held back: the flag records that
            // the user asked for sending, and the button is off meanwhile.
            m_ui->btnNext->setEnabled(false);
            m_sendAfterSearch = true;
        }
        return;
    }
    if (index != SharePage)
        return;
    // Clicks are queued: a second one of the same turn finds the first one's upload or share under way.
    if (m_uploading || m_createCall)
        return;
    // Stays off while the request or upload runs; onCreateWebShareSuccess turns it on again, and
    // createFailed does so through checkPassword.
    disableNext();
    if (m_optionsShown) {
        qDebug() << "ShareDialog onBtnNext (" << width() << "," << height() << ")";
        m_ui->grpOptions->hide();
        m_optionsShown = false;
        // Undoes the larger fixed height that onBtnOptions set.
        setMaximumHeight(390);
        setFixedHeight(390);
        resize(width(), 390);
    }
    qDebug() << "ShareDialog onBtnNext2 (" << width() << "," << height() << ")";
    // A folder id means that the folder is already in the cloud and can be shared without an
    // upload.
    if (!m_currentShare->getSharedItemFolderId().isEmpty()) {
        createWebShare();
    } else {
        // The item has no cloud id. If it still lies in a sync folder, such as /docs/pics within
        // /docs, uploading it separately would put it under two synchronisations, so the user is
        // told why it cannot be shared yet. The first folder that contains it decides the text.
        for (SyncFolder* folder : m_user->getFolders()) {
            const QString folderPath = folder->getPath();
            if (!PathNesting::isInside(m_localPath, folderPath) && !PathNesting::isSame(m_localPath, folderPath))
                continue;
            QString text;
            if (folder->isFavoriteFolder())
                text = tr("Cannot share a folder that is currently synced in '%1'' that you are following.");
            else if (folder->isInactivated())
                text = tr("The folder that you want to share is located in an inactivated sync folder. Please "
                          "activate or remove the sync folder named '%1'' in Vellumo Sync and then try sharing "
                          "again.");
            else
                text = tr("The folder that you want to share is located in another sync folder but has not been "
                          "uploaded to the cloud. If the folder is on scheduled upload you will need to sync the "
                          "folder '%1'' before sharing.");
            Prompt::message(this, QMessageBox::Information, tr("Folder is synced in another sync folder"),
                text.arg(folder->getName()), QMessageBox::Ok);
            // Turned off above; the user stays on this page and may try again once the folder is
            // synced.
            enableNext();
            return;
        }
        startFolderUpload();
    }
    m_searching = false;
    m_sendAfterSearch = false;
}

// Sends the current share to the service. The call does nothing while another creation is out, and
// the answer arrives in onCreateWebShareSuccess or one of the two failure paths.
void ShareDialog::createWebShare()
{
    if (m_createCall)
        return;
    qDebug().noquote() << QStringLiteral("createWebShare: ") + m_currentShare->getWebShareName();
    // Done right before sending, so the name that goes out differs from the names in the loaded
    // list.
    checkAndFixWebShareName();
    qDebug().noquote() << QStringLiteral("createWebShare: checkAndFixWebShareName->")
            + m_currentShare->getWebShareName();
    m_ui->lblUpload->setText(tr("Creating ZozEdeda, please wait..."));
    const CloudWebShare& s = *m_currentShare;
    // A file passes its document id as an extra argument; a folder is identified by its folder id
    // alone.
    if (s.isFolder())
        m_createCall.start(m_client->createWebshare(s.getWebShareName(), s.isPublic(), s.getAccess(), s.getPassword(),
            s.getDescription(), s.getSharedItemName(), s.getSharedItemFolderId()));
    else
        m_createCall.start(m_client->createWebshare(s.getWebShareName(), s.isPublic(), s.getAccess(), s.getPassword(),
            s.getDescription(), s.getSharedItemName(), s.getSharedItemFolderId(), s.getSharedItemDocumentId()));
    // A reset of the client (a logout, a new login) ends the call only through the request itself; without this
    // the window would wait for an answer that never comes.
    if (VellumoRequest* request = m_createCall.request())
        connect(request, &VellumoRequest::failed, this, [this, request] {
            // The captured pointer is only compared, not followed. A request that is no longer
            // awaited is ignored, and one the client is answering is left to the client's own
            // signal, so one failure is not handled twice.
            if (request == m_createCall.request() && !m_createCall.isAnswering())
                createFailed(false);
        });
}

// Appends "_1" until the name differs from each loaded share's, ignoring case. With "photos" and
// "photos_1" taken, "Photos" becomes "Photos_1" and then "Photos_1_1". Each change restarts the
// search, since the longer name may be taken by an entry already passed.
void ShareDialog::checkAndFixWebShareName()
{
    QString name = m_currentShare->getWebShareName();
    bool taken = true;
    while (taken) {
        taken = false;
        for (const CloudWebShare* share : qAsConst(m_webShares)) {
            if (share->getWebShareName().toLower() == name.toLower()) {
                name += QStringLiteral("_1");
                taken = true;
                break;
            }
        }
    }
    m_currentShare->setWebShareName(name);
}

// Completes the share with the id from the answer and opens the link page. An answer to another
// window's request is dropped by takeAnswer.
void ShareDialog::onCreateWebShareSuccess(QDomElement elem)
{
    if (!m_createCall.takeAnswer())
        return;
    m_currentShare->setWebShareId(elem.attribute(QStringLiteral("id")));
    m_currentShare->setSharingUserName(m_user->getUsername());
    qDebug().noquote() << QStringLiteral("onCreateWebShareSuccess: ") + m_currentShare->getWebShareId();
    // The upload has put the folder into the cloud; this registers it locally as a sync folder.
    createSyncFolder();
    m_ui->btnCopyLink->setEnabled(true);
    enableNext();
    m_progressBar->hide();
    m_percentLabel->hide();
    m_ui->lblUpload->setText(QString());
    changePage(GetLinkPage);
}

void ShareDialog::createSyncFolder()
{
    // Only a folder that was uploaded here needs a sync folder: anything else lies in one already.
    if (!m_currentShare->isFolder() || m_currentShare->isSynced() || !m_folderModel || m_localPath.isEmpty())
        return;
    qDebug().noquote() << QStringLiteral("createSyncFolder: ") + m_localPath;
    const QString cloudPath = QStringLiteral("quilm://Documents/") + m_currentShare->getSharedItemName();
    SyncFolder* folder = m_folderModel->addSyncFolder(m_localPath, cloudPath, false);
    if (!folder)
        return;
    // Set before the signal, so that receivers of folderAdded already see the mark.
    folder->setFolderNotSyncedToXml(true);
    emit folderAdded(folder, true);
}

void ShareDialog::onCreateWebShareFailed(bool internetConnectionDown, QString)
{
    // Only asks whether the answer is meant for this window; createFailed ends the wait itself.
    if (m_createCall.isAnswering())
        createFailed(internetConnectionDown);
}

// Both failure paths end here: the client's signal and the request's own one after a reset. Ending
// the call first lets Next start a new creation, because createWebShare refuses while one is
// pending.
void ShareDialog::createFailed(bool internetConnectionDown)
{
    m_createCall.end();
    qDebug().noquote() << QStringLiteral("onCreateWebShareFailed: ") + m_localPath;
    const QString text = internetConnectionDown
        ? tr("Error when trying to share, please check your connection and try again...")
        : tr("Error when trying to share, please try again...");
    m_ui->lblError->setText(text);
    m_ui->lblError->show();
    m_progressBar->hide();
    m_percentLabel->hide();
    // A file's window already shows the link page, where the share page's line would go unseen.
    if (m_ui->stackedWidget->currentIndex() == GetLinkPage) {
        m_ui->lblUpload->setText(text);
    } else {
        m_ui->lblUpload->clear();
        // The share page stays usable: Next tries again.
        checkPassword();
    }
}

// Joins the root address, the sharing user and the share's name. User "me" and share "My Photos"
// give the root followed by "me/My%20Photos". No separator is put after the root, so it has to
// bring its own.
QString ShareDialog::buildLink() const
{
    const QString base = WebAddress::root(m_client);
    QString link = base + m_currentShare->getSharingUserName() + QLatin1Char('/') + m_currentShare->getWebShareName();
    link.replace(QLatin1Char(' '), QStringLiteral("%20"));
    return link;
}

void ShareDialog::onBtnCopyLink()
{
    QApplication::clipboard()->setText(buildLink());
    m_ui->btnCopyLink->setText(tr("Copied!"));
    // Bound to this window, so the timer does not fire into one that has been destroyed.
    QTimer::singleShot(m_copyLinkResetMs, this, &ShareDialog::resetCopyLink);
}

void ShareDialog::resetCopyLink() { m_ui->btnCopyLink->setText(tr("Copy link")); }

void ShareDialog::onBtnCancel()
{
    const int index = m_ui->stackedWidget->currentIndex();
    // Does nothing while the share list is loading, when the button is hidden as well.
    if (index != SharePage && index != GetLinkPage)
        return;
    stopDrop();
    // A reply to a window that was closed must not move it on.
    abortPending();
    reject();
}

// Fills the current share from one that already exists, so the link and the invitations can work
// without loading or creating anything.
void ShareDialog::copyWebShare(const Utility::ZozEdeda& ws)
{
    m_currentShare->setAccess(ws.access);
    m_currentShare->setCreated(ws.created);
    m_currentShare->setDescription(ws.description);
    m_currentShare->setPassword(ws.password);
    m_currentShare->setSharingUserId(ws.userId);
    // An empty name is taken as the user's own share; buildLink needs a name in either case.
    m_currentShare->setSharingUserName(ws.sharingUsername.isEmpty() ? m_user->getUsername() : ws.sharingUsername);
    m_currentShare->setIsSynced(true);
    m_currentShare->setWebShareId(ws.id);
    m_currentShare->setWebShareName(ws.name);
    // A document id marks a shared file, whose folder id is then that of the folder holding it.
    // Without one, the share is of the folder itself.
    if (!ws.documentId.isEmpty()) {
        m_currentShare->setSharedItemDocumentId(ws.documentId);
        m_currentShare->setSharedItemFolderId(ws.documentFolderId);
        m_currentShare->setSharedItemName(ws.documentName);
        m_currentShare->setIsFolder(false);
    } else {
        m_currentShare->setSharedItemFolderId(ws.folderId);
        m_currentShare->setSharedItemName(ws.folderName);
        m_currentShare->setIsFolder(true);
    }
    qDebug().noquote() << QStringLiteral("copyWebShare: Ws: ") + ws.name;
}

// The language setting is part of the path, with "en" when none is stored.
QString ShareDialog::pricingAddress() const
{
    const QString base = WebAddress::root(m_client);
    return base + QSettings().value(QStringLiteral("language"), QStringLiteral("en")).toString()
        + QStringLiteral("/pricing?o=cs_s_b");
}

// Returns whether the upload may go ahead. Only a regular file is measured here; a missing path, a
// folder or a link passes. On false, shareFileWithoutMatch closes the window.
bool ShareDialog::validateUpload()
{
    const QFileInfo info(m_localPath);
    if (!info.exists() || !info.isFile() || info.isSymLink())
        return true;
    CloudDrive* drive = CloudProfile::getInstance()->getDriveByName(QStringLiteral("quilm"));
    // Without the drive the limit is unknown, so the upload is refused without a message.
    if (!drive)
        return false;
    // A file exactly as large as the limit is accepted: with a limit of 100 bytes, 100 passes and
    // 101 does not.
    if (!drive->hasUploadSizeLimit() || drive->getUploadSizeLimit() >= info.size())
        return true;
    Prompt::Question question;
    question.kind = Prompt::Message;
    question.parent = this;
    question.icon = QMessageBox::Warning;
    question.styled = true;
    question.textFormat = Qt::RichText;
    question.title = tr("Sharing Failed!");
    // The text is shown as rich text, so the path is escaped; otherwise a file name containing "&"
    // or "<" would be read as markup.
    question.text = tr("You are trying to share a file that doesn't exist on the cloud, and has a file size that "
                       "exceeds the maximum file size limit of your account.")
        + QStringLiteral("<br>") + m_localPath.toHtmlEscaped() + QStringLiteral("<br><br/>") + tr("Your limit is")
        + QStringLiteral(":") + Utility::readableFileSize(drive->getUploadSizeLimit()) + QStringLiteral("<br>")
        + tr("File size") + QStringLiteral(":") + Utility::readableFileSize(info.size()) + QStringLiteral("<br><br>")
        + tr("Please upgrade your account to a 100 GB or 500 GB for unlimited upload size.")
        + QStringLiteral("<br><a href=\"") + pricingAddress().toHtmlEscaped() + QStringLiteral("\">")
        + tr("See pricing") + QStringLiteral("</a>");
    question.buttons = QMessageBox::Ok;
    Prompt::ask(question);
    return false;
}

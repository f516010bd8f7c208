/*
 * Turns trouble reported by the sync engine, the connection and the drives into window state,
 * alert messages and questions to the user. Losing the connection parks m_appState in m_savedState
 * and its return puts it back; a power event runs through the same down and up with a delay
 * between. Questions go through Prompt::ask, which holds the handler until the answer is in, so
 * m_driveBoxOpen and m_oversizeBoxOpen turn away reports that arrive meanwhile, and QPointer
 * guards watch folders that may vanish. Storage figures come from the drive named "quilm" and are
 * passed on to the header and the settings dialog.
 */
#include "app/syncmanager.h"

#include "app/connectionkeeper.h"
#include "app/displaynames.h"
#include "app/ui_syncmanager.h"
#include "config/configurationmanager.h"
#include "core/clouddrive.h"
#include "core/cloudprofile.h"
#include "sync/synccontroller.h"
#include "sync/syncfolder.h"
#include "sync/syncfoldermanager.h"
#include "ui/dialogs/drivealmostfulldialog.h"
#include "ui/dialogs/options.h"
#include "ui/share/passwordinputdialog.h"
#include "ui/views/appheader.h"
#include "ui/views/foldermodelsync.h"
#include "ui/views/prompt.h"
#include "ui/views/statusbarcontroller.h"
#include "ui/views/systemtrayicon.h"
#include "ui/views/tabcontroller.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QUrl>

namespace {

// Shared by both style functions below, which put a QMessageBox background rule in front. The
// hover rule swaps the two gradient stops, so the button seems to flip under the mouse.
const char* const buttonRules
    = "QPushButton {background-color: qlineargradient(spread:pad, x1:1, y1:0.989, x2:1, y2:0, stop:0 rgba(207, 144, "
      "64, 255), stop:1 rgba(244, 233, 121, 255)); border-radius: 2px; color: black; font-family: \"Tahoma\"; "
      "font-size: 12px; font-weight: bold; padding: 6px 24px; text-decoration: none;}"
      "QPushButton:hover {background-color: qlineargradient(spread:pad, x1:1, y1:0.989, x2:1, y2:0, stop:0 "
      "rgba(244, 233, 121, 255), stop:1 rgba(207, 144, 64, 255));}"
      "QPushButton:active {position: relative; top: 1px;}";

// Grey gradient behind the box, for the failed uploads and the missing remote folder; whiteStyle()
// is the plain variant with the same buttons.
QString gradientStyle()
{
    return QStringLiteral("QMessageBox {background-color: qlineargradient(spread:pad, x1:0, y1:1, x2:0, y2:0, stop:0 "
                          "rgba(165, 165, 165, 255), stop:1 rgba(255, 255, 255, 255));}")
        + QLatin1String(buttonRules);
}

QString whiteStyle() { return QStringLiteral("QMessageBox {background-color: white;}") + QLatin1String(buttonRules); }

QString organization() { return QCoreApplication::organizationName(); }

// The drive questions, in front of the window; the flag is up while one is open, so that the next report of the
// same kind is dropped rather than stacked on it.
Prompt::Answer askAboutDrive(QWidget* window, bool& boxOpen, Prompt::Question q)
{
    // q is a copy, so these settings override whatever the caller chose and leave the caller's own
    // question alone. Since the format is rich text, callers must escape names and paths before
    // they put them in q.text.
    q.parent = window;
    q.textFormat = Qt::RichText;
    q.styled = true;
    // The window may be hidden when the report comes in; it has to be on screen before it can
    // carry the question.
    window->show();
    // boxOpen refers to a member of the window. If the window is destroyed while the question
    // waits, that reference dangles, so the flag is lowered only when the window still exists.
    const QPointer<QWidget> alive(window);
    boxOpen = true;
    const Prompt::Answer answer = Prompt::ask(q);
    if (alive)
        boxOpen = false;
    return answer;
}

// May still return null, when no drive was passed and the profile has no "quilm" drive, so callers
// test the result.
CloudDrive* driveOrMain(CloudDrive* drive)
{
    return drive ? drive : CloudProfile::getInstance()->getDriveByName(QStringLiteral("quilm"));
}

}

// ---- connection ----

void SyncManager::connectionLost()
{
    // A second report must stop here: saving again would put ConnectionDown into m_savedState, and
    // the return of the connection would then restore ConnectionDown. With this test, Syncing
    // followed by two losses still comes back as Syncing.
    if (m_appState == Utility::ConnectionDown)
        return;
    // Logged out there is nothing to pause and nothing to bring back.
    if (m_appState == Utility::NotLoggedIn)
        return;
    qWarning() << "ALLIC: DOWN";
    qDebug() << "InternetConnectionDown! Stop everything and try to reconnect!";
    // Saved before the next line overwrites it; onInternetConnectionUp() has no other record of
    // what was going on.
    m_savedState = m_appState;
    m_appState = Utility::ConnectionDown;
    m_connection->lost();
    if (m_trayIcon)
        m_trayIcon->setToolTip(tr("%1\n(Connecting...)").arg(organization()));
    refreshHomeTab();
    // Nothing moves until the connection is back: the last report's rate would be a false figure.
    m_statusBar->setLeftLabelText(tr("Waiting for the connection..."));
    showRemoteMessageInfo(tr("Problem connecting to server, reconnecting..."));
}

// The alert message is taken down on each call, but the rest runs only if the state was really
// ConnectionDown. Without that check a stray call would overwrite the current state with an old
// m_savedState.
void SyncManager::onInternetConnectionUp()
{
    onHidePopMessage();
    if (m_appState != Utility::ConnectionDown)
        return;
    qDebug() << "Try to reconnect...";
    // Put back before the device list, the Home tab and m_connection are told, so that they find
    // the earlier state rather than ConnectionDown.
    m_appState = m_savedState;
    // Null once dropConfigurationManager() has run, for instance after the account left; the
    // device list is then not asked for.
    if (ConfigurationManager* manager = configurationManager())
        manager->executeUpdateDeviceList(false, QString(), QString());
    if (m_trayIcon)
        m_trayIcon->setToolTip(tr("%1\n(Connected)").arg(organization()));
    updateSpaceLeftProgress();
    refreshHomeTab();
    m_connection->back();
}

// Treats a resume as a short connection loss: down now, up again after m_wakeDelay. Pages other
// than the main one are left alone, and m_waking swallows further power events until
// onWakeupDone() has run, so a burst of them gives one cycle.
void SyncManager::onPowerBroadCast()
{
    if (m_ui->stackedWidget->currentIndex() != MainPage || m_waking)
        return;
    m_waking = true;
    qDebug() << "Restarting sync on resume";
    onInternetConnectionDown();
    QTimer::singleShot(m_wakeDelay, this, &SyncManager::onWakeupDone);
}

void SyncManager::onWakeupDone()
{
    onInternetConnectionUp();
    // Cleared last, so that a power event raised while the connection is being brought back does
    // not start a second cycle.
    m_waking = false;
}

// ---- the alert bar and the failed uploads ----

void SyncManager::onPopServiceMessageRecieved(QString message)
{
    // A message of nothing but blanks counts as a request to clear the bar, so "  " hides it just
    // as an empty string does.
    if (message.trimmed().isEmpty())
        onHidePopMessage();
    else
        showRemoteMessageInfo(message);
}

void SyncManager::onDriveIsNotFull(CloudDrive* drive)
{
    if (drive)
        onHidePopMessage();
}

QMessageBox* SyncManager::failedUploadsBox() const { return m_failedUploadsBox; }

// One box, owned by the window, is kept and refilled for each report, so the latest failure
// replaces the one before. It is non-modal and opened with show(), so this returns at once and
// syncing goes on behind it.
void SyncManager::onFailedUploads(QString folderPath, QString description)
{
    if (!m_failedUploadsBox) {
        m_failedUploadsBox = new QMessageBox(this);
        m_failedUploadsBox->setWindowModality(Qt::NonModal);
    }
    QMessageBox* box = m_failedUploadsBox;
    // Closed first, so that the new report pops up afresh instead of changing silently under the
    // user's eyes.
    if (box->isVisible())
        box->close();
    box->setWindowTitle(tr("Some files couldn't be uploaded and require review from user."));
    // The description and the path come from the engine and the disk: never markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(description);
    box->setInformativeText(tr("Folder path: ") + folderPath);
    // setTextFormat() on the box covers only the main text. The informative text has a label of
    // its own, which Qt creates when that text is set, so this search has to come after
    // setInformativeText().
    for (QLabel* label : box->findChildren<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(Qt::PlainText);
    box->setStyleSheet(gradientStyle());
    box->setStandardButtons(QMessageBox::Ok);
    box->setIcon(QMessageBox::Information);
    box->show();
}

// ---- drives ----

QString SyncManager::pricingAddress(const QString& path) const
{
    // Joins site, language and path with one slash after the site. The path must bring its own
    // leading slash: with no language set, "/pricing" gives the site followed by "en/pricing". The
    // result is not escaped; callers do that before using it in markup.
    QString web = s_addresses.web();
    if (!web.endsWith(QLatin1Char('/')))
        web += QLatin1Char('/');
    return web + (m_language.isEmpty() ? QStringLiteral("en") : m_language) + path;
}

void SyncManager::onFileSizeToBig(CloudDrive* drive, QString path, qint64 size)
{
    if (!drive || m_oversizeBoxOpen)
        return;
    // The limit is what this account may upload per file, the ceiling the most an upgrade could
    // bring; comparing them decides which advice the text gives.
    const qint64 limit = drive->getUploadSizeLimit();
    const qint64 ceiling = drive->getFileLimit();
    // The three values go in through one arg() call, which fills the places in a single pass. A
    // file named "a%2.txt" therefore keeps its name; chained calls would put the limit into it.
    QString text = tr("You are trying to upload a file with a size larger than your limit:<br>%1<br><br/>Your limit "
                      "is: %2<br>File size: %3")
                       .arg(path.toHtmlEscaped(), Utility::readableFileSize(double(limit)),
                           Utility::readableFileSize(double(size)));
    // The account already has the highest limit, so an upgrade would not help and no pricing link
    // is offered.
    if (limit == ceiling) {
        text += tr("<br><br>We're sorry, but you cannot upload files larger than 2GB.<br><br>If you don't want to see "
                   "this warning anymore, please remove the file from the folder.");
    } else {
        QString web = s_addresses.web();
        if (!web.endsWith(QLatin1Char('/')))
            web += QLatin1Char('/');
        text += tr("<br><br>Please upgrade your account to a 100 GB or 500 GB for uploading files up to %1.<br>See "
                   "pricing ")
                    .arg(Utility::readableFileSize(double(ceiling)))
            + QStringLiteral("<a href='%1'>").arg((web + QStringLiteral("en/pricing")).toHtmlEscaped()) + tr("here")
            + QStringLiteral("</a>")
            + tr(" <br><br>If you don't want to see this warning anymore, please remove the file<br>from the folder or "
                 "upgrade your account.");
    }
    Prompt::Question q;
    q.parent = this;
    q.textFormat = Qt::RichText;
    q.title = tr("Vellumo - Upload Failed!");
    q.text = text;
    q.icon = QMessageBox::Warning;
    q.styled = true;
    // Raised around the question so that a folder full of oversized files brings up one box;
    // reports that come while it is open return at the top and are not queued.
    m_oversizeBoxOpen = true;
    Prompt::ask(q);
    m_oversizeBoxOpen = false;
}

// Two cases: for a followed share the owner's drive is at fault and the user can only be told,
// while for an own folder the user is offered a renewal.
void SyncManager::onDriveIsWriteLocked(CloudDrive* drive, SyncFolder* folder)
{
    if (!folder || m_driveBoxOpen)
        return;
    Prompt::Question q;
    if (folder->getFolderType() == SyncFolder::FavoriteFolder) {
        // Left unescaped because it goes into the window title, which is plain text; the share
        // name goes into the rich text body and is escaped there.
        const QString owner = folder->getFavoriteSharingUser();
        const QString share = DisplayNames::lastSegment(folder->getVellumoPath());
        updateSpaceLeftProgress();
        q.title = tr("The owner %1's drive of this share is full").arg(owner);
        q.text = tr("The drive of the owner to the share %1 is full!<br>Uploading of files has been cancelled until "
                    "more space is made available on the owners drive.<br><br>")
                     .arg(share.toHtmlEscaped())
            + tr("Please notify the owner of the share.");
        q.icon = QMessageBox::Critical;
        askAboutDrive(this, m_driveBoxOpen, q);
        return;
    }
    // The drive is needed only as proof that there is one; nothing below reads it.
    if (!driveOrMain(drive))
        return;
    q.title = tr("Account Renewal Needed");
    q.text = tr("<b>Your premium account has expired.</b>");
    q.informativeText = QString()
        + tr("Until the account is renewed, you will for a limited time be able to access content in your account, but "
             "not upload or make changes to files. You may remove this write-lock either by renewing your account or "
             "reducing the used storage down to the size of a free account by deleting some files. ")
        + tr("<br><br>Thank you for using Vellumo, we appreciate your business.");
    q.buttons = QMessageBox::Ok | QMessageBox::Cancel;
    // Only the caption changes. The button is still reported as QMessageBox::Ok, which is what the
    // test after the question looks for.
    q.buttonTexts.insert(QMessageBox::Ok, QStringLiteral("Renew"));
    q.iconPixmap = QPixmap(QStringLiteral(":/vellumo/resources/Icons for Vellumo/cloud_drive_forbidden2.png"));
    showRemoteMessageInfo(QString());
    const Prompt::Answer answer = askAboutDrive(this, m_driveBoxOpen, q);
    if (answer.button == QMessageBox::Ok)
        QDesktopServices::openUrl(QUrl(pricingAddress(QStringLiteral("/pricing?o=cs_df_b"))));
    // Reached after Renew and Cancel alike, since the drive stays locked either way until the
    // account changes.
    m_ui->btnSyncNow->setText(QStringLiteral("Check Now"));
    m_ui->syncTextLabel->setText(QStringLiteral("Write-locked"));
    adjustSize();
}

void SyncManager::onDriveIsFull(CloudDrive* drive, SyncFolder* folder)
{
    if (!folder || m_driveBoxOpen)
        return;
    Prompt::Question q;
    q.icon = QMessageBox::Critical;
    if (folder->getFolderType() == SyncFolder::FavoriteFolder) {
        // Escaped once here because the name appears twice in the rich text below.
        const QString owner = folder->getFavoriteSharingUser().toHtmlEscaped();
        updateSpaceLeftProgress();
        q.title = tr("The ZozEdeda owner's drive is full");
        q.text = tr("The ZozEdeda owner's (%1) drive is full. <br>Uploading of files has been cancelled until more "
                    "space<br> is made available on the owners drive.<br><br>")
                     .arg(owner)
            + tr("Please notify %1 that the drive is full.").arg(owner);
    } else {
        drive = driveOrMain(drive);
        if (!drive)
            return;
        // Kept raw for the title and escaped only in the body. A nameless "quilm" drive is shown
        // as "Cloud Drive"; another drive without a name stays blank.
        QString label = drive->getName();
        if (drive->getSysname() == QLatin1String("quilm") && label.isEmpty())
            label = QStringLiteral("Cloud Drive");
        // Already escaped, since it serves both as the link target and as the visible link text.
        const QString pricing = pricingAddress(QStringLiteral("/pricing")).toHtmlEscaped();
        const QString link
            = QStringLiteral("<a href='") + pricing + QStringLiteral("'>") + pricing + QStringLiteral("</a>");
        // Refreshed before the question opens, so that the figures in the window agree with the
        // text while the user reads it.
        updateSpaceLeftProgress();
        q.title = tr("Drive is full - %1").arg(label);
        q.text = tr("Your %1 is full!<br>Uploading of files has been cancelled until more space is made "
                    "available.<br><br>")
                     .arg(label.toHtmlEscaped())
            + tr("Click this link to add more storage:<br>%1").arg(link);
        showRemoteMessageInfo(tr("Your drive is full, uploads has been paused!"));
    }
    askAboutDrive(this, m_driveBoxOpen, q);
}

void SyncManager::onDriveWillBeFull(CloudDrive* drive, SyncFolder* folder, qint64 freeSpace, qint64 requiredSpace)
{
    if (!folder || !driveOrMain(drive))
        return;
    const QString link = QStringLiteral("<a href='")
        + pricingAddress(QStringLiteral("/pricing?o=cs_df_b")).toHtmlEscaped() + QStringLiteral("'>")
        + tr("Get More Storage Now!") + QStringLiteral("</a>");
    // arg() hands its values to the lowest numbered places first, so %4 takes the free space and
    // %5 the required space although %1 to %3 do not occur. Translations must keep that order of
    // numbers.
    const QString message
        = tr("It seems that your account does not have enough\n available storage\n\n\nFree space: %4\nRequired Space: "
             "%5")
              .arg(Utility::readableFileSize(double(freeSpace)), Utility::readableFileSize(double(requiredSpace)));
    // Lives on the stack with no parent, so Prompt must only borrow it; it is destroyed when this
    // function returns, after the question has been answered.
    DriveAlmostFullDialog dialog(nullptr, tr("Not enough available space"), message, link);
    dialog.setWindowModality(Qt::WindowModal);
    Prompt::Question q;
    q.kind = Prompt::Dialog;
    q.dialog = &dialog;
    q.title = dialog.windowTitle();
    Prompt::ask(q);
}

// ---- folders ----

void SyncManager::onRemoteFolderNotFound(SyncFolder* folder)
{
    if (!folder)
        return;
    // The folder can be deleted while the question is open; the guard then turns null and the
    // removal is skipped.
    QPointer<SyncFolder> guard(folder);
    Prompt::Question q;
    q.title = tr("Folder not found");
    q.text = tr("The remote sync folder \"%1\" has been moved, renamed or deleted. Sync cannot be performed.")
                 .arg(folder->getVellumoPath());
    q.styleSheet = gradientStyle();
    q.icon = QMessageBox::Critical;
    show();
    if (Prompt::ask(q).button != QMessageBox::Ok || !guard)
        return;
    // Still alive does not mean still configured: the folder may have left the user's list during
    // the question, and then it must not be removed a second time.
    if (m_user.getFolders().contains(folder))
        m_syncController->RemoveFolder(folder);
}

void SyncManager::onLocalFolderNotFound(QString path)
{
    Prompt::Question q;
    q.title = tr("Folder not found");
    q.text = tr("The local folder \"%1\" has been moved, renamed or deleted. Sync cannot be performed.").arg(path);
    q.styleSheet = whiteStyle();
    q.icon = QMessageBox::Critical;
    show();
    if (Prompt::ask(q).button != QMessageBox::Ok)
        return;
    // Looked up by path only after the answer, so no folder pointer is held across the question.
    // The match is exact, including upper and lower case.
    for (SyncFolder* folder : m_user.getFolders()) {
        if (folder->getPath() == path)
            m_syncController->RemoveFolder(folder);
    }
}

// ---- followed shares ----

void SyncManager::onFavoriteAuthenticationFailure(QString favoriteId, QString errorCode)
{
    qWarning() << "FavAuthFailure-> " << favoriteId << " | eCode->" << errorCode;
    SyncFolder* folder = m_user.getFavoriteFolder(favoriteId);
    if (!folder) {
        qWarning() << "onFavoriteAuthenticationFailure: Couldn't find favorite SyncFolder with id: " + favoriteId;
        return;
    }
    QPointer<SyncFolder> guard(folder);
    // Stopped before the password is asked for, so that the folder does not keep running with a
    // password that was just refused.
    if (folder->isActive())
        m_syncController->StopFolder(folder);
    const QString share = DisplayNames::lastSegment(folder->getVellumoPath());
    auto* dialog = new PasswordInputDialog(&m_client, favoriteId, share, folder->getFavoriteSharingUser(), true, this);
    Prompt::Question q;
    q.kind = Prompt::Dialog;
    q.parent = this;
    q.dialog = dialog;
    q.title = dialog->windowTitle();
    const bool accepted = Prompt::ask(q).accepted;
    // The dialog belongs to the window, which would otherwise keep one more of them for each
    // refusal until it closes. This comes before the guard test so that the early return does not
    // skip it.
    dialog->deleteLater();
    // The folder may have gone while the dialog was open.
    if (!guard)
        return;
    if (accepted) {
        // The inactive mark is lifted before the start, so the folder is already active again when
        // the tab controller gets it. A cancelled dialog sets the mark instead and refreshes the
        // folder's row.
        SyncFolderManager::setInactivated(folder, false);
        if (m_tabControllerSynced)
            m_tabControllerSynced->onStartSyncFolder(folder);
    } else {
        SyncFolderManager::setInactivated(folder, true);
        m_folderModel->updateFolder(folder);
    }
}

void SyncManager::onFavoriteNotFound(QString favoriteId)
{
    qWarning() << "onFavoriteNotFound-> " + favoriteId;
    SyncFolder* folder = m_user.getFavoriteFolder(favoriteId);
    if (!folder) {
        qWarning() << "onFavoriteNotFound: Couldn't find favorite SyncFolder with id: " + favoriteId;
        return;
    }
    // Only a folder without failed attempts gets a retry: the first report finds 0, retries and
    // raises the count, while a report that finds 1 or more only raises it. This keeps a share
    // that is really gone from being retried for ever.
    if (folder->getFailedSyncAttempts() == 0) {
        qWarning() << "onFavoriteNotFound:Retrying -> " + favoriteId;
        retrySyncAttempt(folder);
    }
    folder->incrementFailedSyncAttempts();
}

// ---- storage figures ----

void SyncManager::updateSpaceLeftProgress()
{
    // Without the drive the function leaves the previous figures standing rather than showing
    // zeros.
    CloudDrive* drive = CloudProfile::getInstance()->getDriveByName(QStringLiteral("quilm"));
    if (!drive)
        return;
    const qint64 quota = drive->getQuotaLimit();
    const qint64 used = drive->getCurrentSize();
    qint64 free = quota - used;
    // An account over its quota has nothing free, not a negative amount: quota 100 and used 120
    // give -20, shown as 0. The used figure stays at 120, so the excess remains visible.
    if (free < 1)
        free = 0;
    // The settings dialog opened later starts from these.
    m_driveQuota = quota;
    m_driveUsed = used;
    m_driveFree = free;
    if (m_header) {
        m_header->updateValues(quota, used);
        m_header->setValueText(
            tr("%1 of %2").arg(Utility::readableFileSize(double(used)), Utility::readableFileSize(double(quota))));
    }
    if (m_options)
        m_options->setDriveSpace(quota, free, used, -1);
}

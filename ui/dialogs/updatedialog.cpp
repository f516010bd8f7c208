/*
 * Runs the update offer as a small state machine: the user accepts, the client downloads the
 * installer into the updates folder, its SHA-256 is compared with an expected digest, and a
 * handover function receives the path. m_state decides which signals and clicks count, and
 * showState turns it into texts, while the transition methods show and hide widgets. The client is
 * shared, so its answers are checked against the dialog's own state before they are used. The
 * digest must be set before an installer arrives, or the check refuses it.
 */
#include "ui/dialogs/updatedialog.h"

#include "core/utility.h"
#include "service/vellumorequest.h"
#include "service/vellumounthreaded.h"
#include "ui/dialogs/ui_updatedialog.h"
#include "ui/views/transferprogress.h"
#include "ui/views/utility_style.h"
#include "ui/views/webaddress.h"

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

// Q_INIT_RESOURCE has to be expanded outside any namespace, which is why this function stands
// apart from the anonymous one below.
static void initDialogResources() { Q_INIT_RESOURCE(dialogs); }

namespace {

// The folder of an installer is all the file browser is shown; nothing of the file itself is run.
void showInFileBrowser(const QString& installerPath)
{
    // For "C:/data/updates/setup.exe" this opens "C:/data/updates". fromLocalFile builds a proper
    // file URL, including for paths with spaces.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(installerPath).absolutePath()));
}

}

// A null client is accepted by the connections and the download code: nothing is connected, and a
// download attempt ends in NotStarted.
Updatedialog::Updatedialog(const QString& locale, const QString& version, const QString& downloadAddress,
    const QString& description, VellumoUnthreaded* client, bool autoUpdate, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
    , m_ui(new Ui_Updatedialog)
    , m_client(client)
    , m_downloadAddress(downloadAddress)
    , m_progress(new TransferProgress(false, false))
    , m_version(version)
    , m_autoUpdate(autoUpdate)
    , m_description(description)
    , m_locale(locale)
    , m_handover(showInFileBrowser)
{
    // Must precede setupUi, which loads a pixmap by its resource path.
    initDialogResources();
    m_ui->setupUi(this);
    // The feed's texts are shown as they are, never read as markup.
    m_ui->label->setTextFormat(Qt::PlainText);
    m_ui->descriptionlabel->setTextFormat(Qt::PlainText);
    m_ui->descriptionlabel->setText(description);

    const QString manual = WebAddress::root(m_client) + locale + QStringLiteral("/sync/win");
    m_ui->openDownloadLink->setTextFormat(Qt::RichText);
    // This label is rich text, so both the translated sentence and the address are escaped first.
    // arg() applies to the link literal alone and fills both of its %1 marks.
    m_ui->openDownloadLink->setText(tr("You can manually download the version at").toHtmlEscaped()
        + QStringLiteral(": <a href=\"%1\">%1</a>").arg(manual.toHtmlEscaped()));
    m_ui->openDownloadLink->hide();

    Utility::styleButton(m_ui->updateButton, Utility::FlatBlueButton);
    Utility::styleButton(m_ui->remindLaterButton, Utility::FlatBlueButton);
    connect(m_ui->remindLaterButton, &QPushButton::clicked, this, &Updatedialog::onRemindMeLater);
    connect(m_ui->updateButton, &QPushButton::clicked, this, &Updatedialog::onUpdateButton);

    m_progress->setParent(this);
    m_progress->setAttribute(Qt::WA_TranslucentBackground);
    // setValues takes the total first and the amount done second.
    m_progress->setValues(100, 0);
    m_ui->horizontalLayout_4->addWidget(m_progress);
    m_progress->hide();

    if (!downloadAddress.isEmpty()) {
        const int slash = downloadAddress.lastIndexOf(QLatin1Char('/'));
        // Keeps what follows the last slash: for "a/b/setup.exe" the slash is at 3 and mid(4)
        // gives "setup.exe". Without a slash the whole address is the name; onUpdate checks it
        // before use.
        m_fileName = slash < 0 ? downloadAddress : downloadAddress.mid(slash + 1);
    } else {
        m_manualOnly = true;
    }
    showState();
    // The layout now dictates the dialog's size, so it shrinks when the frame is hidden, grows
    // when it returns, and cannot be resized by the user.
    m_ui->verticalLayout->setSizeConstraint(QLayout::SetFixedSize);

    if (m_client) {
        connect(m_client, &VellumoUnthreaded::downloadUpdateFailed, this, &Updatedialog::ondownloadUpdateFailed);
        connect(m_client, &VellumoUnthreaded::updateFileDownloaded, this, &Updatedialog::onUpdateDownloaded);
        connect(m_client, &VellumoUnthreaded::downloadUpdateProgress, this, &Updatedialog::onDownloadUpdateProgress,
            Qt::UniqueConnection);
    }
    // Last in the constructor, because onUpdate needs the file name, the progress bar and the
    // client's connections.
    if (m_autoUpdate)
        onUpdate();
}

Updatedialog::~Updatedialog()
{
    // The client can outlive the dialog, so a download still running is stopped here.
    if (m_request && m_client) {
        m_client->abortRequest(m_request);
        m_client->abortDownloadUpdate();
    }
    // Frees just the struct of pointers; the widgets are children of the dialog and go with the
    // base class.
    delete m_ui;
}

QString Updatedialog::updatesFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DataLocation) + QStringLiteral("/updates");
}

// Brought into the form that toHex() produces, since installerPasses compares exactly: " AB12 "
// becomes "ab12".
void Updatedialog::setInstallerDigest(const QString& sha256Hex) { m_digest = sha256Hex.trimmed().toLower(); }

// An empty function is allowed; checkAndHandOver then skips the call and still closes the dialog.
void Updatedialog::setHandover(Handover handover) { m_handover = std::move(handover); }

// Sets texts only. A case that leaves updateButton alone relies on the transition having hidden
// it.
void Updatedialog::showState()
{
    if (m_updating)
        m_ui->label_3->setText(tr("Updating Vellumo Sync!"));
    switch (m_state) {
    case Offer:
        m_ui->label->setText(m_manualOnly
                ? tr("Auto update is currently not available. Please update to the latest version manually.")
                : tr("There is a new version of Vellumo Sync available. Please update to the latest version %1.")
                      .arg(m_version));
        m_ui->updateButton->setText(tr("Update"));
        m_ui->remindLaterButton->setText(tr("Close"));
        break;
    case Downloading:
        m_ui->label->setText(
            m_percent < 0 ? tr("Downloading update...") : tr("Downloading update... %1/100%").arg(m_percent));
        m_ui->remindLaterButton->setText(tr("Cancel"));
        break;
    case NotStarted:
        m_ui->label->setText(tr("Error while downloading update, update manually"));
        m_ui->remindLaterButton->setText(tr("Cancel"));
        break;
    case Failed:
        m_ui->label->setText(tr("Error while downloading update."));
        m_ui->updateButton->setText(tr("Retry"));
        m_ui->remindLaterButton->setText(tr("Cancel"));
        break;
    case OfferAgain:
        m_ui->label->setText(tr("Update Vellumo Sync to version %1 now? This will take a few seconds").arg(m_version));
        m_ui->updateButton->setText(tr("Update"));
        m_ui->remindLaterButton->setText(tr("Cancel"));
        break;
    case Done:
        break;
    }
}

// After a failure the first click just returns to the offer; a second click, now in OfferAgain,
// starts the download.
void Updatedialog::onUpdateButton()
{
    if (m_state == Failed)
        onResetDialog();
    else
        onUpdate();
}

// Switches to the downloading look before anything can fail, so each early exit must leave through
// showFailed or showNotStarted.
void Updatedialog::onUpdate()
{
    m_ui->label->setFont(StyleFont::tahoma(11));
    m_ui->openDownloadLink->setFont(StyleFont::tahoma(11));
    m_ui->frame->hide();
    m_state = Downloading;
    m_percent = 0;
    m_progress->setValues(100, 0);
    m_progress->show();
    m_ui->updateButton->hide();
    showState();

    const QString folder = updatesFolder();
    if (!QDir(folder).exists()) {
        qDebug() << "folder missing, attempting to create";
        if (!QDir().mkpath(folder)) {
            qDebug() << "ERROR: couldnt create the vellumo folder, restart process!";
            // Left in the downloading look, the dialog would wait for a download that never started.
            showFailed();
            return;
        }
    }
    // The name comes from the feed's address: it must stay one file inside the updates folder.
    const QString target
        = Utility::isSafeRemoteName(m_fileName) ? Utility::safeLocalPath(folder, m_fileName) : QString();
    if (target.isEmpty()) {
        qDebug().noquote() << "Updatedialog: no safe file name in the download address";
        showNotStarted();
        return;
    }
    // Stored before the request starts, because onUpdateDownloaded recognises its own file by this
    // path.
    m_targetPath = target;
    m_request = m_client ? m_client->downloadUpdate(m_downloadAddress, target) : nullptr;
    if (!m_request) {
        qDebug() << "file doesn't exist";
        showNotStarted();
    }
}

// An end state for this attempt: the update button is disabled and hidden, leaving Cancel. That
// button's slot emits continueInitSettings too, so a receiver can get the signal twice.
void Updatedialog::showNotStarted()
{
    m_state = NotStarted;
    m_progress->hide();
    m_ui->updateButton->setEnabled(false);
    m_ui->updateButton->hide();
    showState();
    emit continueInitSettings(true);
}

// Unlike NotStarted this state can be retried, so the update button comes back. The description
// frame stays hidden until onResetDialog.
void Updatedialog::showFailed()
{
    m_state = Failed;
    m_ui->label->setFont(StyleFont::tahoma(13));
    m_ui->openDownloadLink->setFont(StyleFont::tahoma(13));
    m_progress->hide();
    m_ui->updateButton->show();
    showState();
}

void Updatedialog::onDownloadUpdateProgress(qlonglong received, qlonglong total)
{
    // Ignores progress that arrives before a request is stored or after it was released or
    // aborted.
    if (m_state != Downloading || !m_request)
        return;
    if (total <= 0) {
        // The server gave no size: a percentage would be a guess.
        m_percent = -1;
    } else {
        if (received > total)
            received -= total;
        m_progress->setValues(total, received);
        // Dividing as double avoids an integer result of 0, and the cast rounds down: 199 of 200
        // gives 99, not 100.
        m_percent = int(double(received) / double(total) * 100.0);
    }
    m_updating = true;
    showState();
}

void Updatedialog::releaseRequest()
{
    // deleteLater instead of delete, because this runs inside slots and the request may still be
    // in use further up the call stack.
    if (m_request)
        m_request->deleteLater();
    m_request = nullptr;
}

void Updatedialog::onUpdateDownloaded(QString path)
{
    if (path.isEmpty()) {
        releaseRequest();
        return;
    }
    // Another download of the shared client is not this dialog's business.
    if (m_state != Downloading || path != m_targetPath)
        return;
    // Released before the check, so closing the dialog finds no request left to abort.
    releaseRequest();
    checkAndHandOver(path);
}

// Any doubt counts as a failure: no expected digest, a file that cannot be opened, or one that
// cannot be read to its end.
bool Updatedialog::installerPasses(const QString& path) const
{
    if (m_digest.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return false;
    return QString::fromLatin1(hash.result().toHex()) == m_digest;
}

// Both ways to the handover, a finished download and onStartUpdate, pass through this check, and a
// file that fails it is deleted.
bool Updatedialog::checkAndHandOver(const QString& path)
{
    if (!installerPasses(path)) {
        qDebug().noquote() << "Updatedialog: the installer failed its check and is removed: " + path;
        QFile::remove(path);
        showFailed();
        return false;
    }
    m_state = Done;
    if (m_handover)
        m_handover(path);
    // Closes with the result Rejected even though the update went well, so a caller must not read
    // that result as a cancel.
    reject();
    return true;
}

void Updatedialog::onStartUpdate()
{
    if (!m_installerPath.isEmpty())
        checkAndHandOver(m_installerPath);
}

// Both flags are ignored. The guard drops failures that come when this dialog has no download
// running.
void Updatedialog::ondownloadUpdateFailed(bool, bool)
{
    if (m_state != Downloading || !m_request)
        return;
    qDebug() << "error while downloading update";
    releaseRequest();
    showFailed();
}

// Restores the offer without starting anything; showFailed has already made the update button
// visible.
void Updatedialog::onResetDialog()
{
    m_ui->frame->show();
    m_state = OfferAgain;
    showState();
}

void Updatedialog::onRemindMeLater()
{
    emit continueInitSettings(true);
    if (m_request && m_client) {
        m_client->abortRequest(m_request);
        m_client->abortDownloadUpdate();
        // Cleared so that the destructor does not abort the same request again.
        m_request = nullptr;
        // Shown again, the dialog offers the download anew rather than waiting for the one just stopped.
        m_ui->frame->show();
        m_progress->hide();
        m_ui->updateButton->show();
        m_state = OfferAgain;
        showState();
    }
    hide();
}

void Updatedialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    const bool updating = m_ui->label_3->text() != tr("Update Vellumo Sync!");
    m_ui->retranslateUi(this);
    if (updating)
        m_updating = true;
    // retranslateUi has just written the first offer's wording, so the texts for the current state
    // must be put back.
    showState();
}

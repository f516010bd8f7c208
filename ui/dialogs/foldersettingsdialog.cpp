/*
 * Lets the user edit a sync folder's settings on a private copy, which the preview widget paints.
 * Button handlers change the copy and repaint the preview; the original folder is read but not
 * written here. After acceptance the caller collects the result through the getters and applies
 * it, so cancelling needs no undo. Removal is also reported as acceptance, told apart by
 * isRemovingFolder(). The cloud path is kept separately from its field, because the field shows a
 * friendlier form of it.
 */
#include "ui/dialogs/foldersettingsdialog.h"

#include "core/utility.h"
#include "store/user.h"
#include "ui/dialogs/selectfolderdialog.h"
#include "ui/dialogs/ui_foldersettingsdialog.h"
#include "ui/views/prompt.h"
#include "ui/views/utility_style.h"

#include <QDebug>

// The folder must not be null: it is read in the initialisers and copied in the body. The user may
// be null, which skips the check for duplicate cloud paths.
FolderSettingsDialog::FolderSettingsDialog(
    SyncFolder* folder, VellumoUnthreaded* client, User* user, bool justAdded, QWidget* parent)
    : QDialog(parent)
    , m_ui(new Ui::FolderSettingsDialog)
    , m_folder(folder)
    , m_client(client)
    , m_user(user)
    , m_justAdded(justAdded)
    , m_inactivatedAtOpening(folder->isInactivated())
    , m_otherDevice(folder->isOtherDeviceFolder())
{
    m_ui->setupUi(this);
    m_copy = new SyncFolder(folder);
    // The dialog owns the copy: it must not outlive the dialog as a child of the folder's owner.
    m_copy->setParent(nullptr);
    m_cloudPath = folder->getVellumoPath();
    // The preview holds the copy itself, not a snapshot, so a change to the copy needs just a
    // repaint to show.
    m_ui->folderWidget->setSyncFolder(m_copy);
    m_ui->title->setText(tr("Settings for %1").arg(m_copy->getName()));
    tickMode();
    tickMethod();

    if (m_justAdded) {
        qDebug() << "Recently added";
        m_ui->chkboxActivated->setChecked(true);
        // setChecked() does not emit clicked, so the handler that would activate the copy does not
        // run and it is done here.
        m_copy->setInactivated(false);
        repaintPreview();
        m_ui->btnRemove->hide();
        m_ui->btnOk->setText(tr("Add"));
        m_ui->title->setText(tr("Add '%1' as Sync Folder").arg(folder->getName()));
        setWindowTitle(tr("Add '%1' as Sync Folder").arg(folder->getName()));
    } else {
        m_ui->chkboxActivated->setChecked(!m_inactivatedAtOpening);
    }

    // For a folder of another device both paths are hidden, leaving the activation, mode and
    // method controls.
    if (m_otherDevice) {
        m_ui->leLocalPath->hide();
        m_ui->btnBrowseLocal->hide();
        m_ui->leCloudPath->hide();
        m_ui->btnBrowseCloud->hide();
        adjustSize();
    }
    if (m_cloudPath.startsWith(QLatin1String("Favorites://")))
        m_ui->btnBrowseCloud->setEnabled(false);

    m_ui->leLocalPath->setText(folder->getPath());
    m_ui->leCloudPath->setText(folder->getToolTipString());

    Utility::styleButton(m_ui->btnOk, Utility::FlatBlueButton);
    Utility::styleButton(m_ui->btnCancel, Utility::FlatBlueButton);

    setFont(StyleFont::tahoma(11));
    for (QWidget* widget : std::initializer_list<QWidget*> { m_ui->label_3, m_ui->chkboxActivated, m_ui->btnBidir,
             m_ui->btnUpload, m_ui->btnDownload, m_ui->btnAutomatic, m_ui->btnScheduled, m_ui->label_2, m_ui->label_7 })
        widget->setFont(StyleFont::tahoma(11));
    for (QWidget* widget :
        std::initializer_list<QWidget*> { m_ui->title, m_ui->label, m_ui->modeLabel, m_ui->syncingLabel })
        widget->setFont(StyleFont::tahoma(14, true));
    m_ui->leLocalPath->setFont(StyleFont::tahoma(11, false, true));
    m_ui->leCloudPath->setFont(StyleFont::tahoma(11, false, true));

    // Qt raises this to the smallest size the layout allows. It comes after the fonts, since they
    // change that size.
    resize(0, 0);
}

FolderSettingsDialog::~FolderSettingsDialog()
{
    // The preview paints the copy until it lets go of it.
    m_ui->folderWidget->setSyncFolder(nullptr);
    // Deleting m_ui frees just the struct of pointers. The widgets live until the QDialog base is
    // destroyed, so the preview outlives the copy and had to be detached first.
    delete m_copy;
    delete m_ui;
}

QString FolderSettingsDialog::getLocalPath() const { return m_ui->leLocalPath->text(); }

QString FolderSettingsDialog::getCloudPath() const { return m_cloudPath; }

SyncFolder::FolderMode FolderSettingsDialog::getFolderMode() const { return m_copy->getFolderMode(); }

SyncFolder::FolderMethod FolderSettingsDialog::getFolderMethod() const { return m_copy->getFolderMethod(); }

bool FolderSettingsDialog::isInactivated() const { return m_copy->isInactivated(); }

bool FolderSettingsDialog::isRemovingFolder() const { return m_removing; }

bool FolderSettingsDialog::isOtherDevice() const { return m_otherDevice; }

// Brings the buttons in line with the copy. setChecked() emits no clicked signal, so setMode() can
// call this without being entered again.
void FolderSettingsDialog::tickMode()
{
    switch (m_copy->getFolderMode()) {
    case SyncFolder::UploadMode:
        m_ui->btnUpload->setChecked(true);
        break;
    case SyncFolder::DownloadMode:
        m_ui->btnDownload->setChecked(true);
        break;
    case SyncFolder::BidirectionalMode:
        m_ui->btnBidir->setChecked(true);
        break;
    }
}

void FolderSettingsDialog::tickMethod()
{
    switch (m_copy->getFolderMethod()) {
    case SyncFolder::ScheduledMethod:
        m_ui->btnScheduled->setChecked(true);
        break;
    case SyncFolder::HotsyncMethod:
        m_ui->btnAutomatic->setChecked(true);
        break;
    }
}

void FolderSettingsDialog::repaintPreview() { m_ui->folderWidget->update(); }

// The box says active while the copy stores inactive, hence the negation.
void FolderSettingsDialog::on_chkboxActivated_clicked(bool checked)
{
    m_copy->setInactivated(!checked);
    repaintPreview();
}

// The copy may refuse a mode (a read-only share takes no uploads); the buttons then show the mode it kept, which
// is what the caller will read.
void FolderSettingsDialog::setMode(SyncFolder::FolderMode mode)
{
    m_copy->setFolderMode(mode);
    tickMode();
    repaintPreview();
}

void FolderSettingsDialog::on_btnUpload_clicked() { setMode(SyncFolder::UploadMode); }

void FolderSettingsDialog::on_btnDownload_clicked() { setMode(SyncFolder::DownloadMode); }

void FolderSettingsDialog::on_btnBidir_clicked() { setMode(SyncFolder::BidirectionalMode); }

void FolderSettingsDialog::on_btnAutomatic_clicked()
{
    m_ui->btnAutomatic->setChecked(true);
    m_copy->setFolderMethod(SyncFolder::HotsyncMethod);
    repaintPreview();
}

void FolderSettingsDialog::on_btnScheduled_clicked()
{
    m_ui->btnScheduled->setChecked(true);
    m_copy->setFolderMethod(SyncFolder::ScheduledMethod);
    repaintPreview();
}

void FolderSettingsDialog::on_btnBrowseLocal_clicked()
{
    const QStringList chosen = Utility::browseLocalComputerDialog(m_ui->leLocalPath->text());
    // Cancelling leaves both the field and the copy unchanged.
    if (chosen.isEmpty()) {
        qDebug() << "FolderSettingsDialog::on_btnBrowseLocal_clicked: Canceled local browsing";
        return;
    }
    m_ui->leLocalPath->setText(chosen.first());
    // The copy follows the field, because the preview and the cloud picker take the local path
    // from it.
    m_copy->setPath(chosen.first());
    repaintPreview();
}

void FolderSettingsDialog::on_btnBrowseCloud_clicked()
{
    const SyncFolder::FolderType type = m_copy->getFolderType();
    // The cloud location of these two types is not changed here, whatever the state of the button.
    if (type == SyncFolder::VellumoRootFolder || type == SyncFolder::FavoriteFolder)
        return;
    if (!m_folder) {
        reject();
        return;
    }
    // Asked of the original folder, since that is the one being synced; the copy takes no part in
    // a sync.
    if (m_folder->isActive()) {
        Utility::showMessageBox(tr("Error changing settings on %1").arg(m_folder->getName()),
            tr("You cannot change settings on a sync folder while a sync is running."),
            tr("Please wait until sync is finished or inactivate folder in right click menu."), false);
        return;
    }

    // The picker starts from the copy's paths, so a second visit begins at what was picked before
    // and not at the folder's stored settings.
    SelectFolderDialog picker(0, m_client, m_user, m_copy->getPath(), m_copy->getVellumoPath(), QString(), this);
    picker.setWindowModality(Qt::WindowModal);
    if (picker.run() != QDialog::Accepted) {
        qDebug() << "Clicked Cancel";
        return;
    }
    // The folder is tested again because the picker has run in between.
    if (!m_folder) {
        reject();
        return;
    }
    takeCloudPath(picker.getRemotePath());
}

// All tests come before the first assignment, so a refused path leaves the stored path, the copy
// and the field as they were.
void FolderSettingsDialog::takeCloudPath(const QString& picked)
{
    if (picked.isEmpty())
        return;
    if (picked == m_copy->getVellumoPath()) {
        qDebug() << "browseVellumoClicked->same path";
        return;
    }
    if (m_user) {
        for (int i = 0; i < m_user->getFolderCount(); ++i) {
            SyncFolder* other = m_user->getFolder(i);
            // The edited folder is left out of the comparison: it still has its old path, and
            // picking that again after another choice must be allowed.
            if (other && other != m_folder && other->getVellumoPath() == picked) {
                Prompt::message(this, QMessageBox::Information, tr("Error while changing folder path"),
                    tr("You can't have two Syncfolders with the same path\nThe path has been reset to old path"));
                return;
            }
        }
    }
    m_cloudPath = picked;
    m_copy->setVellumoPath(picked);
    QString shown = picked;
    shown.replace(QStringLiteral("quilm://"), QStringLiteral("Cloud Drive:/"));
    m_ui->leCloudPath->setText(shown);
    qDebug().noquote() << QStringLiteral("browseVellumoClicked new path:") + picked;
    repaintPreview();
}

void FolderSettingsDialog::on_btnRemove_clicked()
{
    // Set before accept(), so that a caller woken by the closing already sees it. Such a caller
    // must test isRemovingFolder() before applying any settings.
    m_removing = true;
    accept();
}

void FolderSettingsDialog::on_btnOk_clicked() { accept(); }

void FolderSettingsDialog::on_btnCancel_clicked() { reject(); }

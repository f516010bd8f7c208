/*
 * Fits one form to the kind of sync folder while it is built, then turns a click into the dialog
 * result and at most one flag. The constructor copies the folder's name and kind, since the folder
 * may be destroyed while the question is open. removeClicked() sets its flag before accept(), so
 * the answer is complete when the caller's exec() returns; a rejection sets neither flag.
 */
#include "ui/dialogs/removefolderdialog.h"

#include "core/utility.h"
#include "sync/syncfolder.h"
#include "ui/dialogs/ui_removefolderdialog.h"

#include <QEvent>

namespace {

QFont pixelFont(int pixels, bool bold)
{
    QFont font;
    font.setPixelSize(pixels);
    if (bold)
        font.setWeight(75);
    return font;
}

} // namespace

// The folder must exist at this point, as it is read without a check; later m_folder turns null by
// itself if the folder is destroyed.
RemoveFolderDialog::RemoveFolderDialog(SyncFolder* folder, QWidget* parent)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
    , m_ui(new Ui::RemoveFolderDialog)
    , m_folder(folder)
{
    m_ui->setupUi(this);
    m_folderName = folder->getName();
    m_rootFolder = folder->getFolderType() == SyncFolder::VellumoRootFolder;
    m_favoriteFolder = folder->isFavoriteFolder();

    m_ui->headerLabel->setFont(pixelFont(13, true));
    m_ui->descriptionLabel->setFont(pixelFont(11, false));
    m_ui->pathLabel->setFont(pixelFont(11, false));

    const QString cloudPath = folder->getVellumoPath();
    if (folder->getFolderType() == SyncFolder::VellumoRootFolder) {
        m_ui->headerLabel->setText(tr("You can't remove the default folder \"%1\".").arg(m_folderName));
        m_ui->pathLabel->setText(folder->getPath());
        m_ui->cancelButton->hide();
        // The root folder's single button is the remove button under another text: its click still
        // reaches removeClicked(), which rejects because m_rootFolder is set.
        m_ui->removeButton->setText(tr("OK"));
        m_ui->descriptionLabel->setText(tr("%1 is your default sync folder and cannot be removed").arg(m_folderName));
        m_ui->chkboxDeleteCloudFolder->hide();
    } else {
        if (folder->getFolderType() == SyncFolder::FavoriteFolder) {
            const QString shownName = cloudPath.split(QStringLiteral("://")).last();
            m_ui->headerLabel->setText(tr("Remove \"%1\" from being synced by Vellumo?").arg(shownName));
            m_ui->folderIconLabel->setPixmap(
                QPixmap(QStringLiteral(":/vellumo/resources/Icons for Vellumo/folder_fav24.png")));
            m_ui->chkboxDeleteCloudFolder->hide();
            m_ui->descriptionLabel->setText(
                tr("This will remove the syncronization of this folder on all of your devices. \nIf you only want to "
                   "stop the syncing on this computer you can inactivate the folder instead.\nRemoving a sync folder "
                   "does not affect any files or folders.\n\nAll files on your local computer will remain."));
        } else {
            const QString shownName = cloudPath.split(QLatin1Char('/')).last();
            m_ui->headerLabel->setText(tr("Remove \"%1\" from being synced by Vellumo?").arg(shownName));
            m_ui->chkboxDeleteCloudFolder->show();
            m_ui->descriptionLabel->setText(
                tr("This will remove the syncronization of this folder on all of your devices. \nIf you only want to "
                   "stop the syncing on this computer you can inactivate the folder instead.\nRemoving a sync folder "
                   "does not affect any files or folders unless you check the box below to delete the files in the "
                   "cloud.\n\nAll files on your local computer will remain."));
        }
        QString shownPath = cloudPath;
        shownPath.replace(QStringLiteral("quilm://"), QStringLiteral("Cloud Drive://"));
        shownPath.remove(QStringLiteral("Favorites://"));
        m_ui->pathLabel->setText(shownPath);
        m_ui->cancelButton->show();
        m_ui->removeButton->setText(tr("Remove"));
    }

    // The window follows its size hint, so it shrinks to fit when a branch above has hidden the
    // checkbox or the cancel button.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    Utility::styleButton(m_ui->removeButton, Utility::FlatBlueButton);
    Utility::styleButton(m_ui->cancelButton, Utility::FlatBlueButton);
    connect(m_ui->removeButton, &QPushButton::clicked, this, &RemoveFolderDialog::removeClicked);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &RemoveFolderDialog::cancelClicked);
}

RemoveFolderDialog::~RemoveFolderDialog() { delete m_ui; }

bool RemoveFolderDialog::isDeleteChecked() const { return m_deleteChecked; }

bool RemoveFolderDialog::unFollowFavorite() const { return m_unfollowFavorite; }

void RemoveFolderDialog::removeClicked()
{
    // Nothing is left to remove when the folder went while the question was open.
    if (!m_folder || m_rootFolder) {
        reject();
        return;
    }
    // Unfollowing leaves the cloud files alone: the checkbox is not read on this path, so
    // isDeleteChecked() stays false.
    if (m_favoriteFolder) {
        m_unfollowFavorite = true;
        accept();
        return;
    }
    m_deleteChecked = m_ui->chkboxDeleteCloudFolder->isChecked();
    accept();
}

void RemoveFolderDialog::cancelClicked() { reject(); }

void RemoveFolderDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        m_ui->retranslateUi(this);
}

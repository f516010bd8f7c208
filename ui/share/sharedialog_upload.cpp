// Sharing what is not in the cloud yet: the item is uploaded into "Documents" first, then shared.
#include "ui/share/sharedialog.h"

#include "ui/share/cloudwebshare.h"
#include "ui/share/ui_sharedialog.h"
#include "ui/views/transferprogress.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

void ShareDialog::startFileUpload()
{
    m_ui->btnCopyLink->setEnabled(false);
    disableNext();
    m_progressBar->show();
    m_percentLabel->show();
    m_progressBar->setValues(100, 0);
    m_ui->lblUpload->setText(tr("Uploading file, please wait..."));
    executeUpload();
}

void ShareDialog::startFolderUpload()
{
    m_ui->btnCopyLink->setEnabled(false);
    m_progressBar->show();
    m_percentLabel->show();
    m_progressBar->setValues(100, 0);
    m_ui->lblUpload->setText(tr("Creating folder, please wait..."));
    executeUpload();
}

void ShareDialog::onUploadProgress(qint64 totalSyncSize, qint64 totalCompleted, qint64, qint64, qint64, bool)
{
    // Clamped, so a completed count above the total still reads 100.0%. A total of zero gives 0.0%
    // instead of a division by zero, and 50 of 200 gives 25.0%.
    const qint64 completed = qMin(totalCompleted, totalSyncSize);
    const double percent = totalSyncSize > 0 ? 100.0 * double(completed) / double(totalSyncSize) : 0.0;
    m_progressBar->show();
    m_percentLabel->show();
    m_ui->lblUpload->setText(tr("Uploading file, please wait..."));
    m_progressBar->setValues(totalSyncSize, completed);
    m_percentLabel->setText(QString::number(percent, 'f', 1) + QLatin1Char('%'));
}

// Only hides the progress while the connection is down. The upload isn't given up here, so
// m_uploading stays set, and the next onUploadProgress call brings the bar back and replaces the
// text.
void ShareDialog::onFailedUpload(QString)
{
    if (!m_uploading)
        return;
    qDebug() << "you got failed uploads from sharedialog";
    m_ui->lblUpload->setText(QStringLiteral("There is a problem with the connection, Reconnecting..."));
    m_progressBar->hide();
    m_percentLabel->hide();
}

void ShareDialog::onFolderCreated(QString folderName, QString folderId)
{
    qDebug().noquote() << QStringLiteral("onFolderCreated: ") + folderName;
    // The first folder a folder's upload creates is the folder itself; the rest lie inside it.
    if (!m_uploading || m_uploadIsFile || m_uploadedItemReported)
        return;
    // Set before createWebShare, so that folders created deeper in the tree fail the check above
    // and cannot start a second share.
    m_uploadedItemReported = true;
    m_currentShare->setWebShareName(folderName);
    m_currentShare->setSharedItemName(folderName);
    m_currentShare->setSharedItemFolderId(folderId);
    createWebShare();
}

void ShareDialog::onFileUploaded(QString filePath, QString uploadName, QString folderId, QString documentId)
{
    qDebug().noquote() << QStringLiteral("onFileUploaded: ") + uploadName;
    // Both paths are cleaned before they are compared, so that a//b.txt and a/b.txt count as the
    // same file.
    if (!m_uploading || !m_uploadIsFile || m_uploadedItemReported
        || QDir::cleanPath(filePath) != QDir::cleanPath(m_localPath))
        return;
    m_uploadedItemReported = true;
    // Only the last extension is cut from the share's name: report.final.pdf is shared as
    // report.final and README stays as it is. The item name set below keeps the extension.
    const int dot = uploadName.lastIndexOf(QLatin1Char('.'));
    m_currentShare->setWebShareName(dot < 0 ? uploadName : uploadName.left(dot));
    m_currentShare->setSharedItemFolderId(folderId);
    m_currentShare->setSharedItemDocumentId(documentId);
    m_currentShare->setSharedItemName(uploadName);
    createWebShare();
}

void ShareDialog::onDropModelComplete()
{
    qDebug() << "onDropModelComplete";
    if (!m_uploading)
        return;
    // Cleared before the outcome is judged, so that late created, uploaded or failed reports are
    // ignored by their own m_uploading checks.
    m_uploading = false;
    // A folder id alone doesn't count as success: the item itself must also have been reported in
    // this dialog.
    if (!m_currentShare->getSharedItemFolderId().isEmpty() && m_uploadedItemReported)
        return;
    qDebug() << "onDropModelComplete: Failed!";
    // The run ended without the item: say so where the user looks, and let Cancel or Close end the window.
    const QString text = tr("Error when trying to share, please try again...");
    m_progressBar->hide();
    m_percentLabel->hide();
    if (m_ui->stackedWidget->currentIndex() == SharePage) {
        m_ui->lblUpload->clear();
        m_ui->lblError->setText(text);
        m_ui->lblError->show();
        // The share page stays usable: Next tries again.
        checkPassword();
    } else {
        m_ui->lblUpload->setText(text);
    }
}

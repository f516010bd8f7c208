#include "app/syncmanager.h"

#include "app/versiondocument.h"
#include "ui/dialogs/helpdialog.h"
#include "ui/dialogs/updatedialog.h"
#include "ui/views/foldermodelsync.h"

#include <QCoreApplication>
#include <QDebug>
#include <QStandardPaths>

void SyncManager::checkForVellumoSyncUpdate()
{
    const QString updated = m_settings.value(QStringLiteral("updated")).toString();
    qDebug() << "justUpdated" << updated;
    const QVariant check = m_settings.value(QStringLiteral("checkForUpdates"), QStringLiteral("true"));
    qDebug() << "checkForUpdates" << check.toString();
    if (updated == QLatin1String("true")) {
        qDebug() << "checkForUpdates = true";
        m_settings.setValue(QStringLiteral("updated"), QStringLiteral("false"));
        qDebug() << "settings = updated";
        m_settings.setValue(QStringLiteral("crDesktopIcon"), QStringLiteral("false"));
        qDebug() << "settings = crDesktopIcon";
        // Shown without a nested event loop: the notice stays on screen while start-up goes on.
        auto* notice = new HelpDialog(true, QString(), QString(), QString(), this);
        notice->setAttribute(Qt::WA_DeleteOnClose);
        notice->setWindowModality(Qt::WindowModal);
        notice->show();
        m_updateNotice = notice;
        const QString updates
            = QStandardPaths::writableLocation(QStandardPaths::DataLocation) + QStringLiteral("/updates");
        const bool removed = m_folderModel && m_folderModel->removeDir(updates);
        qDebug() << "is update removed? " << (removed ? "true" : "false");
        return;
    }
    if (check.toString() != QLatin1String("true"))
        return;
    qDebug() << "checkForNewVersion";
    checkForNewVersion();
    qDebug() << "after checkForNewVersion";
}

void SyncManager::checkForNewVersion(bool)
{
    ++m_versionChecks;
    qDebug() << "in checkForNewVersion";
}

void SyncManager::onGetRequestLoaded(const QByteArray& document)
{
    VersionOffer offer;
    if (!VersionDocument::newerOffer(document, QCoreApplication::applicationVersion(), &offer))
        return;
    const bool autoUpdate
        = m_settings.value(m_user.getUsername() + QStringLiteral("/autoUpdate")).toString() == QLatin1String("true");
    if (m_updateDialog) {
        if (!m_updateDialog->isHidden())
            return;
        delete m_updateDialog;
        m_updateDialog = nullptr;
    }
    // Automatic updating stays off: an installer is only ever downloaded after the user asked for it, kept only
    // when it matches the published digest, and never run by this program.
    Q_UNUSED(autoUpdate)
    m_updateDialog = new Updatedialog(
        m_language, offer.version, offer.installerAddress, offer.description, &m_client, false, nullptr);
    if (!offer.sha256.isEmpty())
        m_updateDialog->setInstallerDigest(offer.sha256);
    connect(m_updateDialog, &QDialog::rejected, this, &SyncManager::onUpdateWindowClosed);
    m_updateDialog->setWindowModality(Qt::ApplicationModal);
    m_updateDialog->show();
}

void SyncManager::onGetFailed(bool internetConnectionLost, bool sslError)
{
    Q_UNUSED(internetConnectionLost)
    // Never again without TLS: the failure is only logged.
    if (sslError)
        qWarning() << "sslError: the version document is not fetched again";
}

void SyncManager::onUpdateWindowClosed()
{
    // Nothing was installed: the next start must not announce an update, and the program keeps running.
    qDebug() << "update offer closed";
}

#include "app/syncmanager.h"

#include "app/ui_syncmanager.h"
#include "ui/dialogs/helpdialog.h"
#include "ui/views/dialogrunner.h"
#include "ui/views/signedinpage.h"
#include "ui/views/tabcontrollerhome.h"
#include "ui/views/webaddress.h"

#include <QDebug>
#include <QDesktopServices>
#include <QStackedWidget>
#include <QToolButton>
#include <QUrl>

void SyncManager::onTrayActivation(QSystemTrayIcon::ActivationReason reason)
{
    // A menu-bar icon opens its menu on a click and brings the window on a double click; a Linux tray reports
    // its single click (Trigger) as the activation and keeps the menu for the other button.
    if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
        onTrayShow();
}

void SyncManager::onTrayAddFolder()
{
    // Only the main page has folders to add to.
    if (m_ui->stackedWidget->currentIndex() != MainPage || !homeTabController())
        return;
    homeTabController()->onAddSyncFolder(QString());
}

void SyncManager::onAbout()
{
    HelpDialog dialog(false, QString(), QString(), QString(), this);
    dialog.setWebAddress(m_client.getWebAddress());
    dialog.setWindowModality(Qt::WindowModal);
    DialogRunner::run(&dialog);
}

QString SyncManager::webLink(const QString& path) const
{
    return WebAddress::root(&m_client) + m_settings.value(QStringLiteral("language")).toString() + path;
}

void SyncManager::onHelp() { QDesktopServices::openUrl(QUrl(webLink(QStringLiteral("/sync/help")))); }

void SyncManager::onBuyStorage() { QDesktopServices::openUrl(QUrl(webLink(QStringLiteral("/pricing?o=cs_m_b")))); }

void SyncManager::onOpenWebsite()
{
    qDebug() << "openingWeb: " << (m_openingWeb ? "true" : "false");
    // The sign-in wait runs the event loop: a second request meanwhile would open a second page.
    if (m_openingWeb)
        return;
    m_openingWeb = true;
    const QString language = m_settings.value(QStringLiteral("language")).toString();
    qDebug() << "get haskey";
    const QString url
        = SignedInPage::address(&m_client, m_user.getUsername(), language + QStringLiteral("/%1%2"), QString());
    // The query carries a sign-in token, which never reaches the log.
    qDebug().noquote() << "openURL: " << WebAddress::root(&m_client) + language + QLatin1Char('/');
    QDesktopServices::openUrl(QUrl(url, QUrl::TolerantMode));
    m_openingWeb = false;
}

/*
 * Links the settings window to the rest of the program. onOptions loads the window from
 * m_settings, m_user, m_scheduler and LoginItems, and the handlers it connects read the choices
 * back through the window's getters when it signals a change. A choice then goes to m_settings, to
 * LoginItems, or to m_user, whose new state is passed on with UserManager::updateUser after the
 * running objects have been told. The window is built on first use and afterwards hidden, not
 * destroyed, so its connections are made once while its values are loaded again at each opening.
 * Logout drops it, which is why the handlers test m_options first.
 */
#include "app/syncmanager.h"

#include "app/platform/loginitems.h"
#include "config/configurationmanager.h"
#include "store/usermanager.h"
#include "sync/synccontroller.h"
#include "ui/dialogs/options.h"
#include "ui/views/loadingwidget.h"
#include "ui/views/systemtrayicon.h"
#include "ui/views/tabcontrollerhome.h"

#include <QDateTime>
#include <QDebug>

namespace {

const QString menuIconKey = QStringLiteral("menuIconMac");
const QString balloonKey = QStringLiteral("balloonHidden");
const QString languageKey = QStringLiteral("language");

}

void SyncManager::onOptions()
{
    // Only the stored text "false" selects NotifyUpdate; a key that was never written reads as an
    // empty string and so counts as AutomaticUpdate.
    const auto iconChoice = m_settings.value(menuIconKey).toString() == QLatin1String("false")
        ? Options::NotifyUpdate
        : Options::AutomaticUpdate;
    // Text other than "MAX" or "CUSTOM", an empty one included, shows as the default speed.
    const QString limit = m_user.getSpeedlimitType();
    Options::SpeedlimitType speedType = Options::DefaultSpeed;
    if (limit == QLatin1String("MAX"))
        speedType = Options::MaxSpeed;
    else if (limit == QLatin1String("CUSTOM"))
        speedType = Options::CustomSpeed;
    const QString language = m_settings.value(languageKey).toString();

    // A window that exists is only brought forward here; its values are still reloaded further
    // down.
    if (m_options) {
        m_options->activateWindow();
        m_options->raise();
    } else {
        m_options = new Options(&m_client, m_categoryChart, m_appFolder, this);
        // Connecting belongs in this branch: repeated at each opening, it would run every handler
        // several times for one signal.
        connect(m_options, &QDialog::accepted, this, &SyncManager::onOptionsWindowAccepted);
        connect(m_options, &QDialog::rejected, this, &SyncManager::onOptionsWindowRejected);
        connect(m_options, &Options::updateSettings, this, &SyncManager::onOptionsSetAutoStart);
        // In this order: the tray reads the choice the first handler stores.
        connect(m_options, &Options::updateAutoUpdateSetting, this, &SyncManager::onOptionsSetAutoUpdate);
        connect(m_options, &Options::updateAutoUpdateSetting, this, &SyncManager::updateMenuIcon);
        connect(m_options, &Options::updateLocaleSettings, this, &SyncManager::onOptionsSetLocale);
        connect(m_options, &Options::updateScheduleSettings, this, &SyncManager::onOptionsSetScheduler);
        connect(m_options, &Options::updateSpeedLimit, this, &SyncManager::onOptionsSetSpeedLimit);
        connect(m_options, &Options::updateBalloonSettings, this, &SyncManager::onOptionsSetBallonHidden);
    }

    // From here on new and reused windows are treated alike, so edits left over from a rejected
    // visit are overwritten with the stored values.
    m_options->setBalloonHidden(m_settings.value(balloonKey).toBool());
    m_options->setDriveSpace(m_driveQuota, m_driveFree, m_driveUsed, m_deviceCount);
    // The window asks for "daily", hence the negated isWeekly, and counts weekdays from 0: the
    // scheduler's Wednesday, 3, is passed as 2.
    m_options->setScheduleTime(
        m_user.useScheduler(), !m_scheduler.isWeekly(), m_scheduler.getTime().hour(), m_scheduler.getWeekday() - 1);
    m_options->setThrottledSpeed(speedType, m_user.getCustomSpeed());
    m_options->setAutoStart(LoginItems::applicationIsAutostarted());
    m_options->setLocale(language);
    m_options->setAutoUpdateType(iconChoice);
    // The answer refreshes the device count.
    if (ConfigurationManager* manager = configurationManager())
        manager->executeUpdateDeviceList(false, QString(), QString());
    // Without modality show() returns at once, so choices come back through the signals and not as
    // a result of this call.
    m_options->setModal(false);
    m_options->show();
}

void SyncManager::onTrayOptions() { onOptions(); }

void SyncManager::onOptionsSetAutoUpdate()
{
    if (!m_options)
        return;
    const Options::AutoUpdateType choice = m_options->getAutoUpdateType();
    // A choice that is neither of the two leaves the stored text as it was.
    if (choice == Options::NotifyUpdate)
        m_settings.setValue(menuIconKey, QStringLiteral("false"));
    else if (choice == Options::AutomaticUpdate)
        m_settings.setValue(menuIconKey, QStringLiteral("true"));
}

void SyncManager::onOptionsSetLocale()
{
    if (!m_options)
        return;
    const QString stored = m_settings.value(languageKey).toString();
    const QString chosen = m_options->getLocale();
    if (stored != chosen)
        setLanguage(chosen);
}

// Turns the chosen type into three values for the client and the sync controller: a custom rate of
// 50 gives (50, false, false), the default (0, false, true) and the maximum (0, true, false).
void SyncManager::onOptionsSetSpeedLimit()
{
    if (!m_options)
        return;
    int rate = 0;
    bool max = false;
    bool useDefault = false;
    switch (m_options->getSpeedLimitType()) {
    case Options::CustomSpeed:
        rate = m_options->getCustomUploadSpeed();
        // A rate the field cannot give would throttle uploads to nothing: the previous limit stays.
        if (rate < 1) {
            // Returning here comes before the first setter, so m_user, the client and the
            // controller all keep the same old limit.
            qDebug() << "onOptionsSetSpeedLimit: no usable custom rate, the previous limit stays";
            return;
        }
        m_user.setSpeedlimitType(QStringLiteral("CUSTOM"));
        m_user.setCustomSpeed(rate);
        break;
    case Options::DefaultSpeed:
        m_user.setSpeedlimitType(QStringLiteral("DEFAULT"));
        useDefault = true;
        break;
    // Takes the maximum and also any type without a case of its own.
    default:
        m_user.setSpeedlimitType(QStringLiteral("MAX"));
        max = true;
        break;
    }
    m_client.setUploadSpeedLimit(rate, max, useDefault);
    if (m_syncController)
        m_syncController->setUploadSpeedLimit(rate, max, useDefault);
    UserManager::updateUser(&m_user);
}

void SyncManager::onOptionsSetAutoStart()
{
    if (!m_options)
        return;
    const bool wanted = m_options->isAutostartApp();
    // Compares with the system's actual state, not with a stored copy, so a login item changed
    // outside the program is noticed.
    if (wanted != LoginItems::applicationIsAutostarted()) {
        qDebug() << "update autostart option";
        LoginItems::setApplicationAutostart(wanted);
    }
}

void SyncManager::onOptionsSetBallonHidden()
{
    if (!m_options)
        return;
    const bool hidden = m_options->isBalloonHidden();
    if (hidden != m_settings.value(balloonKey).toBool()) {
        qDebug() << "update hide balloon option";
        setBallonHidden(hidden);
    }
}

void SyncManager::setBallonHidden(bool hidden) { m_settings.setValue(balloonKey, hidden); }

// Stores the schedule in m_user and applies it to the running scheduler. Daily at 14 becomes (0,
// 14, -1) for the user and 14:00 with day 0 for the scheduler; Wednesday at 14, index 2, becomes
// (1, 14, 2) and day 3. Switching the schedule on also switches autostart on, but switching it off
// leaves autostart alone.
void SyncManager::onOptionsSetScheduler()
{
    if (!m_options)
        return;
    const bool use = m_options->useScheduler();
    const bool daily = m_options->isDaily();
    const int hour = m_options->getTimeIndex();
    const int day = m_options->getDayIndex();
    qDebug() << "Day Index->" << day;
    if (!use) {
        m_user.setUseScheduler(false);
        m_scheduler.stop();
    } else {
        m_user.setUseScheduler(true);
        if (daily) {
            m_user.setScheduler(0, hour, -1);
            m_scheduler.setEventInterval(QTime(hour, 0, 0), 0);
        } else {
            m_user.setScheduler(1, hour, day);
            // The scheduler counts Monday as 1, the dialog as 0.
            m_scheduler.setEventInterval(QTime(hour, 0, 0), day + 1);
        }
        if (!m_scheduler.isRunning()) {
            // One timestamp serves both, so the user record and the scheduler agree on the last
            // run. A scheduler that is already running keeps its last run and only gets the new
            // interval.
            const QDateTime now = QDateTime::currentDateTime();
            m_user.setLastRun(now);
            m_scheduler.setLastRun(now);
            m_scheduler.start();
        }
        // A schedule needs the program running.
        if (!LoginItems::applicationIsAutostarted())
            LoginItems::setApplicationAutostart(true);
        qDebug() << "Next scheduled sync is at " << m_scheduler.getNextEventTime();
    }
    UserManager::updateUser(&m_user);
}

void SyncManager::onOptionsWindowAccepted()
{
    if (!m_options)
        return;
    m_settings.setValue(QStringLiteral("checkForUpdates"), QStringLiteral("true"));
    // The home tab is left alone while a sync is running, and there may be no controller yet.
    if (m_appState != Utility::Syncing && homeTabController())
        homeTabController()->update();
    m_options->hide();
}

void SyncManager::onOptionsWindowRejected()
{
    if (m_options)
        m_options->hide();
}

// Covers the window while the migration runs and blocks leaving through the tray. Each call with
// true needs a later one with false, or the cover and the block remain.
void SyncManager::onMigratingToDatabase(bool migrating)
{
    if (migrating) {
        m_loadingWidget->setMinimumSize(width(), height());
        m_loadingWidget->showWidget(tr("UPGRADING APPLICATION"), tr("Please do not turn off the application"),
            tr("(this may take several minutes)"));
    } else {
        m_loadingWidget->hideWidget();
    }
    if (m_trayIcon)
        m_trayIcon->setTrayExitEnabled(!migrating);
}

// Null until onOptions first builds the window and again after a logout; the caller does not own
// it.
Options* SyncManager::optionsWindow() const { return m_options; }

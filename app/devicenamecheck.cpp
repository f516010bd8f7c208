/*
 * Runs the device name checks as a small state machine. A start method sets m_mode and asks the
 * manager; the answer comes back as a free name, a failure or a loaded device document. The
 * answers do not say which check they belong to, so m_mode decides, and Idle drops them. A free
 * name and a document that names no other client both end in accepted(). The retry of a lost
 * upload runs apart from this mode.
 */
#include "app/devicenamecheck.h"

#include "config/configurationmanager.h"
#include "core/utility.h"
#include "service/vellumounthreaded.h"
#include "store/user.h"

#include <QDebug>
#include <QDomDocument>
#include <QTimer>

DeviceNameCheck::DeviceNameCheck(ConfigurationManager* manager, VellumoUnthreaded* client, User* user, QObject* parent)
    : QObject(parent)
    , m_manager(manager)
    , m_user(user)
{
    if (!client)
        return;
    connect(manager, &ConfigurationManager::deviceNameOk, this, &DeviceNameCheck::onDeviceNameOk);
    connect(manager, &ConfigurationManager::checkDeviceNameFailed, this, &DeviceNameCheck::onCheckDeviceNameFailed);
    connect(manager, &ConfigurationManager::fileSaveFailure, this, &DeviceNameCheck::onConfigCreateFailed);
    connect(client, &VellumoUnthreaded::deviceXmlLoaded, this, &DeviceNameCheck::onDeviceTakenLoaded);
    connect(this, &DeviceNameCheck::uploadRetryDue, manager, &ConfigurationManager::executeUploadConfigFile);
}

void DeviceNameCheck::startLoginCheck()
{
    m_mode = LoginCheck;
    m_manager->checkDeviceName(m_user->getDeviceName());
}

void DeviceNameCheck::checkTypedName(const QString& name, bool renaming)
{
    m_mode = TypedCheck;
    m_typedName = name;
    m_renaming = renaming;
    // Kept now because accepted() overwrites the user's name before it compares old and new.
    m_oldName = m_user->getDeviceName();
    m_manager->checkDeviceName(name);
}

void DeviceNameCheck::cancelTypedCheck()
{
    // A login check that is waiting stays untouched.
    if (m_mode == TypedCheck)
        m_mode = Idle;
}

void DeviceNameCheck::onDeviceNameOk(QString)
{
    // A plain device listing that came back empty says the same; it concerns no check of ours.
    if (m_mode == Idle)
        return;
    accepted();
}

void DeviceNameCheck::accepted()
{
    // The mode is reset before any signal goes out, so a receiver may start a new check at once
    // without having it wiped here.
    const Mode mode = m_mode;
    m_mode = Idle;
    if (mode == LoginCheck) {
        emit loginCheckDone();
        return;
    }
    m_user->setDeviceName(m_typedName);
    // Only now: a taken new name leaves the device visible under its old one.
    if (m_renaming && !m_oldName.isEmpty() && m_oldName != m_typedName)
        m_manager->executeRemoveOldConfigFile(m_oldName);
    emit typedNameAccepted(m_typedName, m_renaming);
}

void DeviceNameCheck::onCheckDeviceNameFailed()
{
    if (m_mode == TypedCheck) {
        m_mode = Idle;
        emit typedNameFailed();
    } else if (m_mode == LoginCheck) {
        // After a pause: an unreachable service would otherwise be asked again at once, in a loop.
        QTimer::singleShot(m_retryDelay, this, [this] {
            // The mode stays LoginCheck during the pause; if an answer or a typed check has
            // changed it meanwhile, this retry does nothing.
            if (m_mode == LoginCheck)
                m_manager->checkDeviceName(m_user->getDeviceName());
        });
    }
}

void DeviceNameCheck::onDeviceTakenLoaded(QByteArray response)
{
    if (m_mode == Idle)
        return;
    qDebug() << "check if device name is taken and rename in that case.";
    QDomDocument document;
    QString clientId;
    if (document.setContent(response))
        clientId = document.documentElement().attribute(QStringLiteral("clientId"));
    // A response that does not parse, or has no clientId, leaves the id empty and counts as not
    // taken, just like our own id.
    if (clientId.isEmpty() || clientId == Utility::xClientId) {
        accepted();
        return;
    }
    if (m_mode == LoginCheck) {
        // The mode stays LoginCheck, so the new name's answer comes back through these slots: with
        // two names in a row taken, this step runs twice before accepted().
        m_user->setDeviceName(ConfigurationManager::nextNumberedName(m_user->getDeviceName()));
        m_manager->checkDeviceName(m_user->getDeviceName());
        return;
    }
    // The user's stored name has not been touched yet, so a refused typed name needs no undoing.
    m_mode = Idle;
    emit typedNameTaken();
}

void DeviceNameCheck::onConfigCreateFailed(bool internetConnectionLost, bool)
{
    qDebug() << "Failed to upload config file to vellumo";
    // Failures other than a lost connection are not tried again from here.
    if (!internetConnectionLost)
        return;
    // Sent as it is, not through the post-sync step: the run's completed flag is cleared by then.
    QTimer::singleShot(m_retryDelay, this, &DeviceNameCheck::uploadRetryDue);
}

/*
 * Joins the Qt application object to an InstanceChannel: queries and outgoing messages are
 * forwarded to the channel, and its messageAvailable signal is passed on as the application's own.
 */
#include "app/singleapplication.h"
#include "app/instancechannel.h"

SingleApplication::SingleApplication(int& argc, char** argv, QString key)
    : QApplication(argc, argv)
    , m_channel(new InstanceChannel(key, QString(), this))
{
    connect(m_channel, &InstanceChannel::messageAvailable, this, &SingleApplication::messageAvailable);
}

bool SingleApplication::isRunning() const { return m_channel->isRunning(); }

bool SingleApplication::sendMessage(const QString& message) { return m_channel->sendMessage(message); }

void SingleApplication::checkForMessage() { m_channel->checkForMessage(); }

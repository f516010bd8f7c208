#ifndef VELLUMO_APP_SINGLEAPPLICATION_H
#define VELLUMO_APP_SINGLEAPPLICATION_H

#include <QApplication>
#include <QString>

class InstanceChannel;

// The application object with the single-instance channel. A later instance runs on like the first; the
// account locks keep two instances off the same account.
class SingleApplication : public QApplication {
    Q_OBJECT

public:
    SingleApplication(int& argc, char** argv, QString key);

    bool isRunning() const;
    bool sendMessage(const QString& message);

signals:
    void messageAvailable(QString message);

public slots:
    void checkForMessage();

private:
    InstanceChannel* m_channel;
};

#endif // VELLUMO_APP_SINGLEAPPLICATION_H

#ifndef VELLUMO_APP_CONNECTIONKEEPER_H
#define VELLUMO_APP_CONNECTIONKEEPER_H

#include <QObject>
#include <QPointer>

class SyncController;

// The engine's side of a lost and a returned connection. A loss pauses the uploads, then the downloads, and
// tells the controller; a return resumes the uploads and, once the upload manager reports that they have
// resumed, tells the controller and restarts the sync, once. A loss while that resume is still under way drops
// the wait, so the restart follows the next return. The transfer managers carry the calls into the sync thread
// in call order, so a pause has been queued there before anything posted after it.
//
// GUI thread (or whichever thread drives the window's reactions); the controller lives on the sync thread.
class ConnectionKeeper : public QObject {
    Q_OBJECT
public:
    explicit ConnectionKeeper(QObject* parent = nullptr);

    void setController(SyncController* controller);
    void lost();
    void back();
    bool isAwaitingResume() const { return m_awaitingResume; }
    int losses() const { return m_losses; }
    int restarts() const { return m_restarts; }

public slots:
    // The upload manager's resume report; does nothing unless a return waits for it.
    void onResumeComplete();

signals:
    // The controller was told and the sync restarted.
    void reconnected();

private:
    void stopWaiting();

    QPointer<SyncController> m_controller;
    bool m_awaitingResume = false;
    int m_losses = 0;
    int m_restarts = 0;
};

#endif // VELLUMO_APP_CONNECTIONKEEPER_H

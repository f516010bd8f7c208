#ifndef VELLUMO_UI_SHARE_PENDINGCALL_H
#define VELLUMO_UI_SHARE_PENDINGCALL_H

#include <QPointer>

class VellumoRequest;
class VellumoUnthreaded;

// One call of the shared client that its owner waits for. The client's answer signals reach everyone connected,
// and a call may outlive the reason it was made (the window closed, a newer call took its place): an answer is
// the owner's only while the client dispatches this very request. Ending the wait before the answer aborts the
// call, so its reply is never dispatched; the request is freed either way.
class PendingCall {
public:
    explicit PendingCall(VellumoUnthreaded* client);
    ~PendingCall();
    PendingCall(const PendingCall&) = delete;
    PendingCall& operator=(const PendingCall&) = delete;

    // Waits for this request from now on; a call still waited for is ended first.
    void start(VellumoRequest* request);
    bool isPending() const { return !m_request.isNull(); }
    explicit operator bool() const { return isPending(); }
    VellumoRequest* request() const;
    // The client is answering this call now, not another one of the same kind.
    bool isAnswering() const;
    // isAnswering(), and the wait ends with it: the answer is taken once.
    bool takeAnswer();
    // Stops waiting: a call not being answered is aborted; one being answered is freed once the client is done
    // with it (it still reads it until its signal returns).
    void end();

private:
    QPointer<VellumoUnthreaded> m_client;
    QPointer<VellumoRequest> m_request;
};

#endif // VELLUMO_UI_SHARE_PENDINGCALL_H

#include "ui/share/pendingcall.h"

#include "service/vellumorequest.h"
#include "service/vellumounthreaded.h"

PendingCall::PendingCall(VellumoUnthreaded* client)
    : m_client(client)
{
}

PendingCall::~PendingCall() { end(); }

void PendingCall::start(VellumoRequest* request)
{
    end();
    m_request = request;
}

VellumoRequest* PendingCall::request() const { return m_request; }

bool PendingCall::isAnswering() const
{
    return m_request && m_client && m_client->getDispatchingRequest() == m_request;
}

bool PendingCall::takeAnswer()
{
    if (!isAnswering())
        return false;
    end();
    return true;
}

void PendingCall::end()
{
    if (!m_request)
        return;
    VellumoRequest* request = m_request;
    m_request = nullptr;
    if (!m_client)
        delete request; // nobody else knows it any more
    else if (m_client->getDispatchingRequest() != request)
        m_client->abortRequest(request); // also one a reset of the client left behind: no late failure from it
    else
        request->deleteLater();
}

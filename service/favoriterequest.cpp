/*
 * Runs one favorites listing at a time through the client and turns each favorite element of the
 * reply into a Utility::Favorite. getFavorites connects to the client's signals before it sends
 * the request. An outcome that belongs to this object's request passes through finish, which ends
 * the fetch, before the result signal goes out.
 */
#include "service/favoriterequest.h"

#include "service/vellumorequest.h"
#include "service/vellumounthreaded.h"

#include <QDomNodeList>

FavoriteRequest::FavoriteRequest(VellumoUnthreaded* client, QObject* parent)
    : QObject(parent)
    , m_client(client)
{
}

FavoriteRequest::~FavoriteRequest()
{
    if (m_currentRequest) {
        if (m_client)
            m_client->abortRequest(m_currentRequest);
        else
            delete m_currentRequest;
    }
}

void FavoriteRequest::getFavorites()
{
    if (m_currentRequest || !m_client)
        return;
    connect(m_client.data(), qOverload<QDomElement>(&VellumoUnthreaded::loadedFavorites), this,
        &FavoriteRequest::onGetFavorites);
    connect(m_client.data(), &VellumoUnthreaded::favoriteListFailed, this, &FavoriteRequest::onGetFavoritesFailed);
    m_currentRequest = m_client->getFavoriteRequest(QString());
    // A reset or logout ends the call only through the request itself.
    if (m_currentRequest)
        connect(m_currentRequest.data(), &VellumoRequest::failed, this, [this] {
            finish();
            emit getFavoritesFail();
        });
}

bool FavoriteRequest::isOwnAnswer() const
{
    // The client's signals name no request: another caller's listing must not complete this fetch.
    return m_currentRequest && m_client && m_client->getDispatchingRequest() == m_currentRequest;
}

void FavoriteRequest::finish()
{
    // Drops every connection from the client to this object, so that the next getFavorites does
    // not stack a second set.
    if (m_client)
        m_client->disconnect(this);
    // Deferred because this runs while the request's outcome is still being signalled, so the
    // object must outlive the call.
    m_currentRequest->deleteLater();
    m_currentRequest = nullptr;
}

void FavoriteRequest::onGetFavorites(const QDomElement& root)
{
    if (!isOwnAnswer())
        return;
    // With the request cleared before the emit, a slot of getFavoritesDone can start the next
    // fetch at once.
    finish();
    QList<Utility::Favorite> favorites;
    const QDomNodeList elements = root.elementsByTagName(QStringLiteral("favorite"));
    for (int i = 0; i < elements.size(); ++i)
        favorites.append(Utility::parseFollowWebshareResponse(elements.item(i).toElement()));
    emit getFavoritesDone(favorites);
}

void FavoriteRequest::onGetFavoritesFailed(bool, bool, bool)
{
    if (!isOwnAnswer())
        return;
    finish();
    emit getFavoritesFail();
}

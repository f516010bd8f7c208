#ifndef VELLUMO_SERVICE_FAVORITEREQUEST_H
#define VELLUMO_SERVICE_FAVORITEREQUEST_H

#include "core/utility.h"

#include <QDomElement>
#include <QList>
#include <QObject>
#include <QPointer>

class VellumoRequest;
class VellumoUnthreaded;

// Fetches the user's followed shares for the followed-shares tab and turns them into Utility::Favorite values.
// One fetch at a time; it takes only the answer to its own request.
class FavoriteRequest : public QObject {
    Q_OBJECT
public:
    explicit FavoriteRequest(VellumoUnthreaded* client, QObject* parent = nullptr);
    ~FavoriteRequest() override;

    void getFavorites();
    bool isFetching() const { return m_currentRequest != nullptr; }

public slots:
    void onGetFavorites(const QDomElement& root);
    void onGetFavoritesFailed(bool internetConnectionLost, bool driveWriteLocked, bool authenticationFailure);

signals:
    void getFavoritesDone(QList<Utility::Favorite> favorites);
    void getFavoritesFail();

private:
    // Whether the client is handling the outcome of this object's request right now.
    bool isOwnAnswer() const;
    void finish();

    QPointer<VellumoUnthreaded> m_client;
    QPointer<VellumoRequest> m_currentRequest;
};

#endif // VELLUMO_SERVICE_FAVORITEREQUEST_H

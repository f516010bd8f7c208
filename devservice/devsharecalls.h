#ifndef VELLUMO_DEVSERVICE_DEVSHARECALLS_H
#define VELLUMO_DEVSERVICE_DEVSHARECALLS_H

class DevRouter;

// Followed shares (favourites) and what is done inside them, own web shares, invitations and the life stream,
// under "users/ID/favorites/", "users/ID/webshares/", "webshares/invite/ID" and "users/ID/lifestream".
class DevShareCalls {
public:
    static void install(DevRouter& router);
};

#endif // VELLUMO_DEVSERVICE_DEVSHARECALLS_H

#ifndef VELLUMO_DEVSERVICE_DEVSITECALLS_H
#define VELLUMO_DEVSERVICE_DEVSITECALLS_H

class DevRouter;

// The plain-HTTP alive probe ("/v1/alive"), answered without authentication, and the sign-in token of the
// logged-in account for the web pages ("/v1/userauth").
class DevSiteCalls {
public:
    static void install(DevRouter& router);
};

#endif // VELLUMO_DEVSERVICE_DEVSITECALLS_H

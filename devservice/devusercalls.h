#ifndef VELLUMO_DEVSERVICE_DEVUSERCALLS_H
#define VELLUMO_DEVSERVICE_DEVUSERCALLS_H

#include <QString>
#include <functional>

class DevRouter;

// The user search (SOAP "queryUserDB") and the web site's pages a client reaches without logging in: the
// user-name check "/ajax/username_check.php", the registration "/register/remote" and the alert "/alert.txt"
// (empty: no alert; tests inject the text they want).
class DevUserCalls {
public:
    // realm gives the realm setting that a registered account's HA1 is made with.
    static void install(DevRouter& router, std::function<QString()> realm);
};

#endif // VELLUMO_DEVSERVICE_DEVUSERCALLS_H

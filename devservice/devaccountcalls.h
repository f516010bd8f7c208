#ifndef VELLUMO_DEVSERVICE_DEVACCOUNTCALLS_H
#define VELLUMO_DEVSERVICE_DEVACCOUNTCALLS_H

class DevRouter;

// Login and drive information (SOAP "login", "getDriveInfo").
class DevAccountCalls {
public:
    static void install(DevRouter& router);
};

#endif // VELLUMO_DEVSERVICE_DEVACCOUNTCALLS_H

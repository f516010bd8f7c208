#pragma once

class DevRouter;

// Login and drive information (SOAP "login", "getDriveInfo").
class DevAccountCalls {
public:
    static void install(DevRouter& router);
};

#pragma once

class DevRouter;

// The plain-HTTP alive probe ("/v1/alive"), answered without authentication.
class DevSiteCalls {
public:
    static void install(DevRouter& router);
};

#ifndef VELLUMO_DEVSERVICE_DEVPORTCALLS_H
#define VELLUMO_DEVSERVICE_DEVPORTCALLS_H

class DevRouter;

// Notification ports: SOAP "createPorts" and the long poll "GET ports/ID", answered when a change message waits
// for the port or after the model's port idle time with an empty answer.
class DevPortCalls {
public:
    static void install(DevRouter& router);
};

#endif // VELLUMO_DEVSERVICE_DEVPORTCALLS_H

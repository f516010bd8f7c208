#ifndef VELLUMO_APP_SYNCAPP_H
#define VELLUMO_APP_SYNCAPP_H

#include "app/singleapplication.h"

// The instance key under which the single-instance channel is found.
#define VELLUMO_INSTANCE_KEY "55563794089RbuighiKmua"

class SyncApp : public SingleApplication {
public:
    SyncApp(int& argc, char** argv, QString key);

protected:
    bool event(QEvent* event) override;
};

#endif // VELLUMO_APP_SYNCAPP_H

#ifndef VELLUMO_DEVSERVICE_DEVCALL_H
#define VELLUMO_DEVSERVICE_DEVCALL_H

#include "devservice/devmodel.h"
#include "devservice/devrequest.h"

#include <QDomElement>
#include <QString>
#include <QStringList>

// Everything a call's handler gets: the request, the caller's account, the captures of its path pattern
// (REST) or its operation element (SOAP), the model and the service's own addresses.
class DevCall {
public:
    const DevRequest& request;
    DevModel& model;
    DevModel::Account account;
    QStringList captures;
    QDomElement operation;
    QString baseUrl; // "https://127.0.0.1:PORT/v1/"

    DevCall(const DevRequest& request, DevModel& model)
        : request(request)
        , model(model)
    {
    }
};

#endif // VELLUMO_DEVSERVICE_DEVCALL_H

/*
 * Turns a configured address into a base that page paths can be appended to.
 */
#include "ui/views/webaddress.h"

#include "core/utility.h"
#include "service/vellumounthreaded.h"

QString WebAddress::root(const QString& configured)
{
    if (configured.isEmpty())
        return webBaseUrl;
    return configured.endsWith(QLatin1Char('/')) ? configured : configured + QLatin1Char('/');
}

// A null client gives an empty string and so webBaseUrl.
QString WebAddress::root(const VellumoUnthreaded* client) { return root(client ? client->getWebAddress() : QString()); }

#ifndef VELLUMO_UI_VIEWS_WEBADDRESS_H
#define VELLUMO_UI_VIEWS_WEBADDRESS_H

#include <QString>

class VellumoUnthreaded;

// The root of the service's web pages, ending in "/": the address the window was given, or the public web site
// when it was given none, so that no page is ever opened by a relative path.
class WebAddress {
public:
    static QString root(const QString& configured);
    static QString root(const VellumoUnthreaded* client);
};

#endif // VELLUMO_UI_VIEWS_WEBADDRESS_H

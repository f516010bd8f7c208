#ifndef VELLUMO_UI_VIEWS_SIGNEDINPAGE_H
#define VELLUMO_UI_VIEWS_SIGNEDINPAGE_H

#include <QByteArray>
#include <QString>

class VellumoUnthreaded;

// A page of the service's web site opened with the user already signed in: the client asks the service's
// "userauth" resource for a one-time token, and the page's address carries the user name and that token in the
// query "?u=…&has=…", which the web pages read. When no token comes (a failure, a short answer, or no answer
// within the wait) the page opens without the query and the web site asks the user to sign in.
//
// The token is a credential: it is never logged. The wait runs the event loop, so other slots of the window run
// meanwhile; a caller takes what it needs of its folders before it asks for the address.
class SignedInPage {
public:
    // How long the address waits for the token; tests shorten it.
    static int replyTimeoutMs();
    static void setReplyTimeout(int ms);

    // The token in a "userauth" answer: after a 6-byte prefix, up to the first zero byte, without the 8
    // characters at positions 32 to 39.
    static QString tokenFromReply(const QByteArray& body);
    // "?u=<user>&has=<token>", both percent-encoded; empty when there is no token.
    static QString query(const QString& userName, const QString& token);
    // Asks the service for a token and waits for it; empty when none came.
    static QString fetchToken(VellumoUnthreaded* client);
    // The web site root followed by page, whose %1 becomes the query and %2 the target.
    static QString address(
        VellumoUnthreaded* client, const QString& userName, const QString& page, const QString& target);
};

#endif // VELLUMO_UI_VIEWS_SIGNEDINPAGE_H

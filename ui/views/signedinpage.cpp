/*
 * Builds web addresses that carry a sign-in token. address calls fetchToken, which sends the
 * request, waits in a nested event loop and hands the body to tokenFromReply; query then encodes
 * the result. Failures come back as an empty token rather than an error, so address still returns
 * a usable page.
 */
#include "ui/views/signedinpage.h"

#include "service/vellumounthreaded.h"

#include <QDebug>
#include <QEventLoop>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace {

int& timeout()
{
    static int ms = 20000;
    return ms;
}

}

int SignedInPage::replyTimeoutMs() { return timeout(); }

void SignedInPage::setReplyTimeout(int ms) { timeout() = qMax(0, ms); }

QString SignedInPage::tokenFromReply(const QByteArray& body)
{
    QByteArray rest = body.mid(6);
    const int end = rest.indexOf('\0');
    if (end >= 0)
        rest.truncate(end);
    // The cut comes after the zero byte is found: 40 characters leave 32, while 32 or fewer stay
    // whole.
    return QString::fromLatin1(rest).remove(32, 8);
}

QString SignedInPage::query(const QString& userName, const QString& token)
{
    if (token.isEmpty())
        return QString();
    // Both values go in with one arg call, so percent signs from the encoding are not taken for
    // place markers.
    return QStringLiteral("?u=%1&has=%2")
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(userName)),
            QString::fromLatin1(QUrl::toPercentEncoding(token)));
}

QString SignedInPage::fetchToken(VellumoUnthreaded* client)
{
    if (!client)
        return QString();
    // The client frees the reply once it is finished, whoever asked for it.
    QPointer<QNetworkReply> reply = client->doGet(client->getHost() + QStringLiteral("userauth"), QString());
    if (!reply)
        return QString();
    QByteArray body;
    bool answered = false;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, [&] {
        answered = reply->error() == QNetworkReply::NoError;
        if (answered)
            body = reply->readAll();
        loop.quit();
    });
    // Ends the wait if the reply is deleted before it finishes; answered then stays false.
    QObject::connect(reply, &QObject::destroyed, &loop, &QEventLoop::quit);
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(replyTimeoutMs());
    loop.exec();
    if (reply && !reply->isFinished()) {
        qWarning() << "SignedInPage: no sign-in answer in time, opening the page without it";
        // abort emits finished, so the lambda is disconnected first and cannot run after the wait
        // is over.
        QObject::disconnect(reply, nullptr, &loop, nullptr);
        reply->abort();
    }
    if (!answered) {
        qWarning() << "SignedInPage: the sign-in request failed, opening the page without it";
        return QString();
    }
    return tokenFromReply(body);
}

QString SignedInPage::address(
    VellumoUnthreaded* client, const QString& userName, const QString& page, const QString& target)
{
    const QString root = client ? client->getWebAddress() : QString();
    return root + page.arg(query(userName, fetchToken(client)), target);
}

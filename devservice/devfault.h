#ifndef VELLUMO_DEVSERVICE_DEVFAULT_H
#define VELLUMO_DEVSERVICE_DEVFAULT_H

#include "devservice/devreply.h"

// What the service does to a matched request instead of (or on top of) answering it normally.
// The fields combine: e.g. latency plus a held reply, or a normal reply whose body is dropped midway.
class DevFault {
public:
    bool replace = false; // answer with `reply` instead of the call's own answer
    DevReply reply;
    int latencyMs = 0; // wait before answering
    bool hold = false; // keep the request open until DevService::release
    qint64 dropAfterBytes = -1; // send the headers and this many body bytes, then close the connection
    int slowChunkBytes = 0; // send the body in chunks of this size ...
    int slowIntervalMs = 0; // ... with this pause between them

    static DevFault replyWith(int status, const QByteArray& body = QByteArray(),
        const QList<QPair<QByteArray, QByteArray>>& headers = {}, const QByteArray& contentType = "text/plain")
    {
        DevFault f;
        f.replace = true;
        f.reply = DevReply(status, body, contentType);
        f.reply.headers = headers;
        return f;
    }
    static DevFault held()
    {
        DevFault f;
        f.hold = true;
        return f;
    }
    static DevFault latency(int ms)
    {
        DevFault f;
        f.latencyMs = ms;
        return f;
    }
    static DevFault dropAfter(qint64 bytes)
    {
        DevFault f;
        f.dropAfterBytes = bytes;
        return f;
    }
    static DevFault slow(int chunkBytes, int intervalMs)
    {
        DevFault f;
        f.slowChunkBytes = chunkBytes;
        f.slowIntervalMs = intervalMs;
        return f;
    }
};

#endif // VELLUMO_DEVSERVICE_DEVFAULT_H

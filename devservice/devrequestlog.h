#ifndef VELLUMO_DEVSERVICE_DEVREQUESTLOG_H
#define VELLUMO_DEVSERVICE_DEVREQUESTLOG_H

#include "devservice/devmatch.h"
#include "devservice/devrequest.h"

#include <QDateTime>
#include <QList>
#include <mutex>
#include <optional>

// Every request the service received, in arrival order, so tests can assert on exactly what the client sent.
class DevRequestLog {
public:
    struct Record {
        int id = 0;
        DevRequest request;
        QDateTime received;
        QString userName; // the authenticated account, empty when none
        int status = 0; // the reply's status; 0 while the request is still being answered
        qint64 bodySize = 0; // of the whole body; request.body holds at most its first bodyKept bytes
        QByteArray bodyMd5; // hex, of the whole body; empty when the body was not kept
    };

    static constexpr int bodyKept = 64 * 1024;

    // Keeps at most `limit` records, dropping the oldest (limit < 0: keep all, as tests need).
    void setLimit(int limit);
    // Without keepBody the record has no body at all (requests without valid credentials).
    // A challenged request is logged with its 401 at once, so that no reader takes it for one being answered.
    int append(const DevRequest& request, bool keepBody = true, int status = 0);
    void setOutcome(int id, int status, const QString& userName);

    QList<Record> records() const;
    QList<Record> records(const DevMatch& match) const;
    std::optional<Record> record(int id) const;
    int count() const;
    void clear();

private:
    mutable std::mutex m_mutex; // guards m_records and m_nextId
    QList<Record> m_records;
    int m_nextId = 1;
    int m_limit = -1;
};

#endif // VELLUMO_DEVSERVICE_DEVREQUESTLOG_H

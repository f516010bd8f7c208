/*
 * Records requests in a list that can be bounded, with one mutex around each access to it. A
 * request is appended first and gets an id, through which its status and user are filled in later.
 * Readers receive copies, so what they hold stays valid when records are dropped or cleared.
 */
#include "devservice/devrequestlog.h"

#include <QCryptographicHash>

void DevRequestLog::setLimit(int limit)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_limit = limit;
    // A limit of 0 empties the log; a negative one skips the loop.
    while (m_limit >= 0 && m_records.size() > m_limit)
        m_records.removeFirst();
}

int DevRequestLog::append(const DevRequest& request, bool keepBody, int status)
{
    // Uploads may be as large as the service allows; the log keeps their head, enough to check what was sent.
    Record r;
    r.request = request;
    r.bodySize = request.body.size();
    r.status = status;
    if (keepBody) {
        // The hash is taken from the whole body before it is cut, and outside the lock, so a large
        // upload does not hold up other callers.
        r.bodyMd5 = QCryptographicHash::hash(request.body, QCryptographicHash::Md5).toHex();
        r.request.body = request.body.left(bodyKept);
    } else {
        r.request.body.clear();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // Makes room for the new record: with limit 3 and 3 records, one goes and the append brings it
    // back to 3.
    while (m_limit >= 0 && !m_records.isEmpty() && m_records.size() >= m_limit)
        m_records.removeFirst();
    // Numbered under the same lock as the append, which keeps the list in id order. With limit 0
    // the id is still used up, though nothing is stored.
    r.id = m_nextId++;
    r.received = QDateTime::currentDateTimeUtc();
    if (m_limit != 0)
        m_records.append(r);
    return r.id;
}

// An id whose record was already dropped is ignored.
void DevRequestLog::setOutcome(int id, int status, const QString& userName)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Records are appended in id order, so search from the back where recent requests are.
    for (int i = m_records.size() - 1; i >= 0; --i) {
        if (m_records[i].id == id) {
            m_records[i].status = status;
            m_records[i].userName = userName;
            return;
        }
    }
}

QList<DevRequestLog::Record> DevRequestLog::records() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_records;
}

QList<DevRequestLog::Record> DevRequestLog::records(const DevMatch& match) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QList<Record> result;
    for (const Record& r : m_records) {
        if (match.matches(r.request))
            result.append(r);
    }
    return result;
}

std::optional<DevRequestLog::Record> DevRequestLog::record(int id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Record& r : m_records) {
        if (r.id == id)
            return r;
    }
    return std::nullopt;
}

int DevRequestLog::count() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_records.size();
}

void DevRequestLog::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // m_nextId is left alone, so ids from before the clear are not given out again.
    m_records.clear();
}

// The model's documents whose content arrives or leaves as a file rather than in memory.
#include "devservice/devmodel.h"

#include "devservice/devstore.h"

#include <QFile>

// Leaves incomingPath empty, which is what makes putStreamLocked take the bytes instead of
// adopting a file.
DevModel::Content DevModel::contentOf(const QByteArray& bytes)
{
    Content c;
    c.bytes = bytes;
    c.size = bytes.size();
    c.md5 = md5(bytes);
    return c;
}

// Takes no lock itself, so the caller must hold m_mutex. Size and md5 are copied from the content
// as given, not worked out again from the file.
bool DevModel::putStreamLocked(const QString& documentId, Stream& s, const Content& content)
{
    s.size = content.size;
    s.md5 = content.md5;
    // A file can only go to a store, so without one this fails rather than falling through to the
    // empty bytes.
    if (!content.incomingPath.isEmpty())
        return m_store && m_store->adoptStream(documentId, s.id, content.incomingPath);
    if (m_store)
        return m_store->writeStream(documentId, s.id, content.bytes);
    // Only a model without a store keeps the bytes in the stream itself.
    s.data = content.bytes;
    return true;
}

QString DevModel::newIncomingPath() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An empty path tells the caller that there is no store to take a file.
    return m_store ? m_store->newIncomingPath() : QString();
}

QString DevModel::addDocumentFromFile(
    const QString& folderId, const QString& name, const QString& incomingPath, qint64 size, const QString& md5)
{
    Content c;
    c.incomingPath = incomingPath;
    c.size = size;
    c.md5 = md5;
    return addDocumentContent(folderId, name, c, QDateTime(), QDateTime(), QString());
}

bool DevModel::replaceDocumentFromFile(
    const QString& documentId, const QString& incomingPath, qint64 size, const QString& md5)
{
    Content c;
    c.incomingPath = incomingPath;
    c.size = size;
    c.md5 = md5;
    return replaceDocumentContent(documentId, c);
}

// Gives null without a store, for an unknown document, or for a stream id the document does not
// list, so the store is asked only for streams the model knows.
std::shared_ptr<QFile> DevModel::openStream(const QString& documentId, const QString& streamId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_documents.constFind(documentId);
    if (!m_store || it == m_documents.constEnd())
        return nullptr;
    for (const Stream& s : it->streams) {
        if (s.id == streamId)
            return m_store->openStream(documentId, streamId);
    }
    return nullptr;
}

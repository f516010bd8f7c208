#include "store/snapshotxmlreader.h"

#include "core/safexml.h"
#include "core/safexmlstream.h"
#include "store/dbtransaction.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "store/snapshotentrybatch.h"
#include "store/snapshotentrymanager.h"
#include "store/snapshotentryxml.h"

#include <QDomDocument>
#include <QXmlStreamReader>

SnapshotXmlReader::SnapshotXmlReader() = default;

SnapshotXmlReader::~SnapshotXmlReader()
{
    // Entries not yet added belong to no folder: each is deleted on its own, children before parents do not matter.
    for (const Pending& pending : qAsConst(m_pending))
        delete pending.entry;
}

bool SnapshotXmlReader::read(QXmlStreamReader* reader, bool full)
{
    m_full = full;
    m_unsure = !SafeXmlStream::isPlainToken(*reader);
    if (m_unsure)
        return false;
    m_snapshot.reset(Snapshot::headerFromXML(reader->attributes(), full));
    // The folder each open element reads into; null inside an element whose content is not read.
    QVector<SnapshotEntry*> open { m_snapshot->getRoot() };
    while (!reader->atEnd()) {
        const QXmlStreamReader::TokenType token = reader->readNext();
        if (!SafeXmlStream::isPlainToken(*reader)) {
            m_unsure = true;
            return false;
        }
        if (token == QXmlStreamReader::StartElement) {
            if (reader->qualifiedName() == QLatin1String("syncfolder"))
                m_syncFolder = true;
            SnapshotEntry* parent = full ? open.last() : nullptr;
            SnapshotEntry* entry = nullptr;
            bool descend = false;
            if (parent)
                entry = SnapshotEntryXml::newEntry(parent, reader->qualifiedName(), reader->attributes(), &descend);
            if (entry)
                m_pending.append(Pending { entry, !entry->isFile() && !descend });
            open.append(descend ? entry : nullptr);
        } else if (token == QXmlStreamReader::EndElement) {
            open.removeLast();
            if (open.isEmpty())
                return true;
        }
    }
    return false;
}

bool SnapshotXmlReader::isUnsure() const { return m_unsure; }

bool SnapshotXmlReader::hasSyncFolder() const { return m_syncFolder; }

Snapshot* SnapshotXmlReader::store()
{
    if (!m_snapshot)
        return nullptr;
    // As fromXML: one transaction for the import, the root's row first, then the entries' rows in document order.
    DBTransaction transaction;
    SnapshotEntry* root = m_snapshot->getRoot();
    root->setDbLoaded(true);
    SnapshotEntryManager::updateSnapshotEntry(root, m_snapshot->getFolderId());
    if (m_full) {
        SnapshotEntryBatch batch(root);
        for (const Pending& pending : qAsConst(m_pending)) {
            batch.addChildToParent(pending.entry->getParent(), pending.entry);
            if (pending.skipAfterAdding)
                pending.entry->setSkip(true);
        }
    }
    m_pending.clear();
    return m_snapshot.release();
}

Snapshot* SnapshotXmlReader::fromDocument(const QByteArray& data, const QString& origin, bool full)
{
    QString text;
    if (!SafeXmlStream::decode(data, origin, &text))
        return nullptr;
    if (SafeXmlStream::readsAlike(text)) {
        QXmlStreamReader reader;
        SafeXmlStream::prepare(&reader, text);
        SnapshotXmlReader snapshot;
        bool plain = true;
        while (!reader.atEnd() && reader.readNext() != QXmlStreamReader::StartElement)
            plain = plain && SafeXmlStream::isPlainToken(reader);
        if (plain && reader.isStartElement() && snapshot.read(&reader, full)) {
            while (!reader.atEnd()) {
                reader.readNext();
                plain = plain && SafeXmlStream::isPlainToken(reader);
            }
            if (plain && !reader.hasError())
                return snapshot.store();
        }
        // Cut short, the commonest fault of an old file: no parser reads a document whose elements are not all
        // closed. Anything else is judged by the DOM parser, as before.
        if (plain && !snapshot.isUnsure() && reader.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
            SafeXmlStream::refuse(reader, origin);
            return nullptr;
        }
    }
    QDomDocument document;
    if (!SafeXml::setContent(document, text, origin))
        return nullptr;
    return Snapshot::fromXML(document.documentElement(), full);
}

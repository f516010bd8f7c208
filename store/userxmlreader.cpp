#include "store/userxmlreader.h"

#include "core/safexml.h"
#include "core/safexmlstream.h"
#include "store/legacyxmlfile.h"
#include "store/snapshot.h"
#include "store/snapshotxmlreader.h"

#include <QXmlStreamReader>

UserXmlReader::UserXmlReader() = default;

UserXmlReader::~UserXmlReader() = default;

const QDomDocument& UserXmlReader::document() const { return m_document; }

bool UserXmlReader::read(const QString& path)
{
    m_document = QDomDocument();
    m_snapshots.clear();
    QByteArray bytes;
    if (!LegacyXmlFile::readBytes(path, &bytes))
        return false;
    QString text;
    if (!SafeXmlStream::decode(bytes, path, &text))
        return true;
    QXmlStreamReader reader;
    const Outcome outcome = SafeXmlStream::readsAlike(text) ? stream(text, &reader) : Unsure;
    if (outcome == Complete)
        return true;
    m_document = QDomDocument();
    m_snapshots.clear();
    // Cut short, the commonest fault of an old file, is refused by any parser; anything else is for the DOM parser
    // to judge, as LegacyXmlFile::read has it: what it refuses reads as an empty document.
    if (outcome == CutShort)
        SafeXmlStream::refuse(reader, path);
    else if (!SafeXml::setContent(m_document, text, path))
        m_document = QDomDocument();
    return true;
}

UserXmlReader::Outcome UserXmlReader::stream(const QString& text, QXmlStreamReader* reader)
{
    SafeXmlStream::prepare(reader, text);
    const auto failed
        = [reader] { return reader->error() == QXmlStreamReader::PrematureEndOfDocumentError ? CutShort : Unsure; };
    // The open elements, each joining its parent when it ends: an element not yet in the tree is found by the DOM
    // at once, where one deep in it is found by a walk up past every element above it.
    QVector<QDomElement> open;
    bool rootSeen = false;
    while (!reader->atEnd()) {
        const QXmlStreamReader::TokenType token = reader->readNext();
        if (!SafeXmlStream::isPlainToken(*reader))
            return Unsure;
        if (token == QXmlStreamReader::StartElement) {
            // A second root: left to the DOM parser to refuse.
            if (open.isEmpty() && rootSeen)
                return Unsure;
            rootSeen = true;
            const QString name = reader->qualifiedName().toString();
            QDomElement element = m_document.createElement(name);
            const QXmlStreamAttributes attributes = reader->attributes();
            for (const QXmlStreamAttribute& attribute : attributes)
                element.setAttribute(attribute.qualifiedName().toString(), attribute.value().toString());
            if (name == QLatin1String("snapshot") && !open.isEmpty()
                && open.last().tagName() == QLatin1String("syncfolder")) {
                // Read whole by the snapshot reader: the element stays in the DOM with its attributes alone. A sync
                // folder inside it would be imported from the DOM: left to the DOM parser.
                auto snapshot = std::make_unique<SnapshotXmlReader>();
                if (!snapshot->read(reader, true))
                    return snapshot->isUnsure() ? Unsure : failed();
                if (snapshot->hasSyncFolder())
                    return Unsure;
                open.last().appendChild(element);
                m_snapshots.push_back(Read { element, std::move(snapshot) });
                continue;
            }
            open.append(element);
        } else if (token == QXmlStreamReader::EndElement) {
            const QDomElement element = open.takeLast();
            if (open.isEmpty())
                m_document.appendChild(element);
            else
                open.last().appendChild(element);
        }
    }
    if (reader->hasError())
        return failed();
    return rootSeen && open.isEmpty() ? Complete : Unsure;
}

Snapshot* UserXmlReader::snapshot(const QDomElement& element, bool full)
{
    for (Read& read : m_snapshots) {
        if (read.element == element && read.reader) {
            std::unique_ptr<SnapshotXmlReader> reader = std::move(read.reader);
            // The header alone is in the element's attributes.
            return full ? reader->store() : Snapshot::fromXML(element, false);
        }
    }
    return Snapshot::fromXML(element, full);
}

/*
 * Turns the children of a snapshot entry into XML and XML elements back into entries. Both writers
 * recurse over the tree in memory and ask isWritten about each child, so a refused folder takes
 * its subtree with it. Reading meets in makeEntry, a template fed by two small attribute adapters,
 * which gives DOM and stream elements the same entry. On the DOM path readEntry also adds the
 * entry to its parent before anything inside it is read; newEntry leaves the adding to its caller.
 */
#include "store/snapshotentryxml.h"

#include "core/datetext.h"
#include "core/safesize.h"
#include "core/utility.h"
#include "store/snapshotentry.h"
#include "store/snapshotentrybatch.h"
#include "store/snapshotentrymanager.h"

#include <QDateTime>
#include <QDomElement>
#include <QDomNode>
#include <QVarLengthArray>
#include <QVector>
#include <QXmlStreamAttributes>
#include <QXmlStreamWriter>

namespace {

// Without an AP marker hh runs from 00 to 23, so seven past three in the afternoon is written
// 15:07:00. Milliseconds and the time zone are not written and do not survive a round trip.
const QString dateFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
const QString unavailable = QStringLiteral("unavailable");
const QString partialDownloadSuffix = QStringLiteral(".parts_downloading_vls");

// Ids and checksums may hold the word itself in place of a value; it counts the same as an empty
// text.
bool missing(const QString& value) { return value.isEmpty() || value == unavailable; }

// An element's attributes as the DOM and the stream reader give them, so that both readers share one reading.
struct DomAttributes {
    // Only a reference: the adapter must not outlive the element, so readEntry makes it for a
    // single makeEntry call.
    const QDomElement& element;
    bool has(const QString& name) const { return element.hasAttribute(name); }
    QString value(const QString& name) const { return element.attribute(name); }
};

// Names and values taken once: looking each name up in the attributes themselves copies every attribute it passes.
class StreamAttributes {
public:
    explicit StreamAttributes(const QXmlStreamAttributes& attributes)
    {
        // The pairs point into the strings of the attributes and copy no text, so this object must
        // not outlive them.
        for (const QXmlStreamAttribute& attribute : attributes)
            m_pairs.append({ attribute.qualifiedName(), attribute.value() });
    }
    bool has(const QString& name) const { return find(name) >= 0; }
    QString value(const QString& name) const
    {
        // An absent name gives a null string, as QDomElement::attribute does, so makeEntry sees no
        // difference between the two adapters.
        const int at = find(name);
        return at < 0 ? QString() : m_pairs.at(at).second.toString();
    }

private:
    int find(const QString& name) const
    {
        for (int i = 0; i < m_pairs.size(); ++i) {
            if (m_pairs.at(i).first == name)
                return i;
        }
        return -1;
    }

    // A file element from toXML has at most eleven attributes, so the sixteen inline places hold
    // it without a heap allocation; longer lists still fit, on the heap.
    QVarLengthArray<QPair<QStringRef, QStringRef>, 16> m_pairs;
};

// The long attribute name wins over the short one; the default applies when both are absent.
template <typename Attributes>
QString pick(
    const Attributes& element, const QString& longName, const QString& shortName, const QString& fallback = QString())
{
    // Presence decides, not content: with name="" and n="a" the result is the empty text, neither
    // "a" nor the fallback.
    if (element.has(longName))
        return element.value(longName);
    if (element.has(shortName))
        return element.value(shortName);
    return fallback;
}

// For flags. The writers leave a false flag out altogether, so an attribute that is there reads as
// true whatever its value.
template <typename Attributes>
bool present(const Attributes& element, const QString& longName, const QString& shortName)
{
    return element.has(longName) || element.has(shortName);
}

// A size that is negative or out of range reads as the attribute's default.
long long sizeValue(const QString& text) { return SafeSize::parse(text); }

void add(SnapshotEntry* parent, SnapshotEntry* child, SnapshotEntryBatch* batch)
{
    if (batch)
        batch->addChildToParent(parent, child);
    else
        SnapshotEntryManager::addChildToParent(parent, child);
}

// The value must already be escaped. The trailing space parts the attribute from whatever follows:
// size and 42 give size="42" and a space.
QString legacyAttribute(const QString& name, const QString& value)
{
    return name + QStringLiteral("=\"") + value + QStringLiteral("\" ");
}

} // namespace

bool SnapshotEntryXml::isWritten(const SnapshotEntry* child)
{
    // Comes before the id tests, so a skipped entry is written even without ids or checksum;
    // otherwise its skip mark would be missing from the XML.
    if (child->isSkipped())
        return true;
    // A folder has to pass only this test; a file also needs a document id and a usable cloud
    // size.
    if (missing(child->getVellumoFolderId()) || missing(child->getChecksum()))
        return false;
    if (child->isFile()) {
        if (missing(child->getVellumoDocumentId()))
            return false;
        // A cloud size of -1 keeps a file out unless it is marked too large. A size of 0 passes,
        // so an empty file is written.
        if (child->getVellumoSize() == -1 && !child->isToLarge())
            return false;
    }
    return true;
}

// Writes elements for the children only, not for entry itself, so the caller opens and closes the
// element around them.
QString SnapshotEntryXml::toXML(SnapshotEntry* entry, QXmlStreamWriter* writer)
{
    if (!entry || !writer)
        return QString();
    for (int i = 0; i < entry->getChildCount(); ++i) {
        SnapshotEntry* child = entry->getChild(i);
        if (!isWritten(child))
            continue;
        if (child->isFile()) {
            // Must run before cn is written below, or the temporary name would reach the file. The
            // suffix is matched anywhere in the cloud name, and the change stays in the tree even
            // when the file is not uploaded and cn is left out.
            if (child->getVellumoName().contains(partialDownloadSuffix))
                child->setVellumoName(child->getName());
            writer->writeStartElement(QStringLiteral("file"));
            // The stream writer escapes attribute values on its own as well. On reading, the
            // parser takes off the writer's layer and unEntityify in makeEntry the one added here.
            writer->writeAttribute(QStringLiteral("n"), Utility::entityify(child->getName()));
            writer->writeAttribute(QStringLiteral("s"), QString::number(child->getSize()));
            writer->writeAttribute(QStringLiteral("m"), child->getModified().toString(dateFormat));
            writer->writeAttribute(QStringLiteral("cfid"), child->getVellumoFolderId());
            writer->writeAttribute(QStringLiteral("cdid"), child->getVellumoDocumentId());
            writer->writeAttribute(QStringLiteral("c"), child->getChecksum());
            if (child->isSkipped())
                writer->writeAttribute(QStringLiteral("sk"), QStringLiteral("t"));
            if (child->isToLarge())
                writer->writeAttribute(QStringLiteral("tl"), QStringLiteral("t"));
            // These three go together: makeEntry takes the presence of cs as the sign that a file
            // has a cloud side.
            if (child->isUploaded()) {
                writer->writeAttribute(QStringLiteral("cn"), Utility::entityify(child->getVellumoName()));
                writer->writeAttribute(QStringLiteral("cs"), QString::number(child->getVellumoSize()));
                writer->writeAttribute(QStringLiteral("cm"), child->getVellumoModified().toString(dateFormat));
            }
            writer->writeEndElement();
        } else {
            writer->writeStartElement(QStringLiteral("folder"));
            writer->writeAttribute(QStringLiteral("n"), Utility::entityify(child->getName()));
            writer->writeAttribute(QStringLiteral("p"), Utility::entityify(child->getFavoriteHref()));
            writer->writeAttribute(QStringLiteral("fid"), child->getVellumoFolderId());
            writer->writeAttribute(QStringLiteral("c"), child->getChecksum());
            if (child->isSkipped())
                writer->writeAttribute(QStringLiteral("sk"), QStringLiteral("t"));
            // Runs before the end element so that the children nest inside the folder. The
            // children of a skipped folder are written too, although the readers do not descend
            // into them.
            toXML(child, writer);
            writer->writeEndElement();
        }
    }
    return QString();
}

// Gives a run of sibling elements without a common root, which parses only inside an enclosing
// element. Unlike toXML it leaves the tree unchanged, so an unfinished download's cloud name is
// written as it stands.
QString SnapshotEntryXml::toXMLString(const SnapshotEntry* entry, int level)
{
    QString text;
    if (!entry)
        return text;
    // Every text is escaped for an attribute value, quotes included, so that no name can end the value.
    for (int i = 0; i < entry->getChildCount(); ++i) {
        SnapshotEntry* child = entry->getChild(i);
        if (!isWritten(child))
            continue;
        if (child->isFile()) {
            text += QStringLiteral("<file ");
            text += legacyAttribute(QStringLiteral("name"), Utility::entityifyAttribute(child->getName()));
            text += legacyAttribute(QStringLiteral("size"), QString::number(child->getSize()));
            text += legacyAttribute(QStringLiteral("modified"), child->getModified().toString(dateFormat));
            text += legacyAttribute(
                QStringLiteral("vellumoFolderId"), Utility::entityifyAttribute(child->getVellumoFolderId()));
            text += legacyAttribute(
                QStringLiteral("vellumoDocumentId"), Utility::entityifyAttribute(child->getVellumoDocumentId()));
            text += legacyAttribute(QStringLiteral("checksum"), Utility::entityifyAttribute(child->getChecksum()));
            if (child->isSkipped())
                text += legacyAttribute(QStringLiteral("skip"), QStringLiteral("true"));
            if (child->isToLarge())
                text += legacyAttribute(QStringLiteral("tooLarge"), QStringLiteral("true"));
            if (child->isUploaded()) {
                text += legacyAttribute(QStringLiteral("iname"), Utility::entityifyAttribute(child->getVellumoName()));
                text += legacyAttribute(QStringLiteral("isize"), QString::number(child->getVellumoSize()));
                text += legacyAttribute(QStringLiteral("imodified"), child->getVellumoModified().toString(dateFormat));
            }
            text += QStringLiteral("/>");
        } else {
            text += QStringLiteral("<folder ");
            text += legacyAttribute(QStringLiteral("path"), Utility::entityifyAttribute(child->getFavoriteHref()));
            text += legacyAttribute(QStringLiteral("name"), Utility::entityifyAttribute(child->getName()));
            text += legacyAttribute(
                QStringLiteral("folderId"), Utility::entityifyAttribute(child->getVellumoFolderId()));
            text += legacyAttribute(QStringLiteral("checksum"), Utility::entityifyAttribute(child->getChecksum()));
            // Either branch also closes the start tag, so this must stay the last attribute of the
            // folder.
            text += child->isSkipped() ? QStringLiteral("skip=\"true\">") : QStringLiteral(">");
            text += QLatin1Char('\n');
            text += toXMLString(child, level);
            text += QStringLiteral("</folder>\n");
        }
    }
    return text;
}

namespace {

// A new entry for one file or folder element, not yet added to parent; null for any other element. descend tells
// whether the elements inside are read too: only for a folder that is not skipped. A skipped folder is marked so only
// once it is added, so that its row is the one the reader always stored.
template <typename Attributes>
SnapshotEntry* makeEntry(SnapshotEntry* entry, const QStringRef& tag, const Attributes& element, bool* descend)
{
    *descend = false;
    if (tag == QLatin1String("file")) {
        // The argument order selects the constructor: name, size and time make a file, while path
        // and name make the folder further down.
        auto* file
            = new SnapshotEntry(entry, Utility::unEntityify(pick(element, QStringLiteral("name"), QStringLiteral("n"))),
                sizeValue(pick(element, QStringLiteral("size"), QStringLiteral("s"), QStringLiteral("0"))),
                DateText::fromLocalText(pick(element, QStringLiteral("modified"), QStringLiteral("m"))));
        file->setChecksum(pick(element, QStringLiteral("checksum"), QStringLiteral("c")));
        file->setSkip(present(element, QStringLiteral("skip"), QStringLiteral("sk")));
        file->setToLarge(present(element, QStringLiteral("tooLarge"), QStringLiteral("tl")));
        // The cloud size stands for the whole cloud side. An element with cdid="d1" but neither cs
        // nor isize keeps no document id, folder id or cloud name from the XML.
        if (present(element, QStringLiteral("isize"), QStringLiteral("cs"))) {
            file->setVellumoDocumentId(pick(element, QStringLiteral("vellumoDocumentId"), QStringLiteral("cdid")));
            file->setVellumoFolderId(pick(element, QStringLiteral("vellumoFolderId"), QStringLiteral("cfid")));
            file->setVellumoName(Utility::unEntityify(pick(element, QStringLiteral("iname"), QStringLiteral("cn"))));
            file->setVellumoSize(
                sizeValue(pick(element, QStringLiteral("isize"), QStringLiteral("cs"), QStringLiteral("0"))));
            file->setVellumoModified(
                DateText::fromLocalText(pick(element, QStringLiteral("imodified"), QStringLiteral("cm"))));
        }
        file->setDbLoaded(true);
        return file;
    }
    // Nothing has been allocated yet and descend is false, so an unknown element is passed over
    // together with all it contains.
    if (tag != QLatin1String("folder"))
        return nullptr;
    auto* folder
        = new SnapshotEntry(entry, Utility::unEntityify(pick(element, QStringLiteral("path"), QStringLiteral("p"))),
            Utility::unEntityify(pick(element, QStringLiteral("name"), QStringLiteral("n"))));
    // Read unconditionally, unlike a file's ids, which depend on the cloud size being there.
    folder->setVellumoFolderId(pick(element, QStringLiteral("folderId"), QStringLiteral("fid")));
    folder->setChecksum(pick(element, QStringLiteral("checksum"), QStringLiteral("c")));
    // Set before any child is read: the elements inside the folder supply its children.
    folder->setDbLoaded(true);
    *descend = !present(element, QStringLiteral("skip"), QStringLiteral("sk"));
    return folder;
}

} // namespace

// A null result has three meanings: an unknown element, a file, or a skipped folder. The last two
// have been added to entry all the same.
SnapshotEntry* SnapshotEntryXml::readEntry(SnapshotEntry* entry, const QDomElement& element, SnapshotEntryBatch* batch)
{
    // Needs a variable of its own, because the QStringRef passed to makeEntry points at this
    // string instead of copying it.
    const QString tag = element.tagName();
    bool descend = false;
    SnapshotEntry* child = makeEntry(entry, QStringRef(&tag), DomAttributes { element }, &descend);
    if (!child)
        return nullptr;
    add(entry, child, batch);
    // makeEntry leaves descend false for a file as well; without this return every file would be
    // marked skipped below.
    if (child->isFile())
        return nullptr;
    if (!descend)
        child->setSkip(true);
    return descend ? child : nullptr;
}

// The entry knows its parent but is not in the parent's list, so the caller owns it until it is
// added and must delete it if reading stops first.
SnapshotEntry* SnapshotEntryXml::newEntry(
    SnapshotEntry* entry, const QStringRef& tag, const QXmlStreamAttributes& attributes, bool* descend)
{
    return makeEntry(entry, tag, StreamAttributes(attributes), descend);
}

void SnapshotEntryXml::fromXML(SnapshotEntry* entry, const QDomElement& element, const QString& text)
{
    Q_UNUSED(text);
    if (!entry)
        return;
    // The batch is made for the root of the tree, so climb from entry to the topmost parent; an
    // entry without a parent is its own root.
    SnapshotEntry* root = entry;
    while (root->getParent())
        root = root->getParent();
    // Lives for this call only, whereas a caller of readTree can keep one batch over many
    // elements.
    SnapshotEntryBatch batch(root);
    readTree(entry, element, &batch);
}

void SnapshotEntryXml::readTree(SnapshotEntry* entry, const QDomElement& element, SnapshotEntryBatch* batch)
{
    if (!entry)
        return;
    // The outer element becomes a child of entry first. When it is a file, a skipped folder or an
    // unknown element, there is nothing further to read.
    SnapshotEntry* folder = readEntry(entry, element, batch);
    if (!folder)
        return;
    // Nested folders are read with a stack of our own: an old file may nest folders deeper than the machine stack
    // allows frames for.
    struct Level {
        SnapshotEntry* folder;
        // The node of this folder to be looked at next; null once the folder is used up.
        QDomNode next;
    };
    QVector<Level> levels { Level { folder, element.firstChild() } };
    while (!levels.isEmpty()) {
        // Copied, because the stored node is overwritten a few lines below.
        const QDomNode node = levels.last().next;
        // The folder is finished; its parent goes on from the sibling it had already saved.
        if (node.isNull()) {
            levels.removeLast();
            continue;
        }
        // Advance before descending, since last() means the nested folder after the append. For a
        // folder holding B (with c inside) and then d, d is saved here, B is pushed, c is read, B
        // is popped and d follows: the order is B, c, d, parents before children.
        levels.last().next = node.nextSibling();
        // Text and comments between the elements are stepped over.
        if (!node.isElement())
            continue;
        const QDomElement child = node.toElement();
        if (SnapshotEntry* nested = readEntry(levels.last().folder, child, batch))
            levels.append(Level { nested, child.firstChild() });
    }
}

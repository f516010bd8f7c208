/*
 * Holds a folder tree under m_root together with its file and byte totals, and turns the tree into
 * XML and back. Adding and removing files adjusts the running totals; the byte totals are atomics
 * and the two times are guarded by m_timesMutex, so other threads can read them. The XML writers
 * ignore the running totals and count the tree afresh. Reading starts with readHeader in both
 * forms: fromXML then registers the root and can load the entries, while headerFromXML stops
 * there. Entries belong to the snapshot until they are removed or handed out by resetSnapshot.
 */
#include "store/snapshot.h"

#include "core/datetext.h"
#include "core/safesize.h"
#include "store/dbtransaction.h"
#include "store/snapshotentry.h"
#include "store/snapshotentrybatch.h"
#include "store/snapshotentrymanager.h"
#include "store/snapshotentryxml.h"

#include <QDebug>
#include <QDomElement>
#include <QDomNode>
#include <QStringList>
#include <QXmlStreamAttributes>
#include <QXmlStreamWriter>

namespace {

const QString dateFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// Adds to a total without wrapping past the 64-bit limits; the GUI thread reads the totals meanwhile.
void addTo(std::atomic<long long>& total, long long amount)
{
    long long current = total.load();
    // On failure compare_exchange_weak reloads current with the value another thread stored, and
    // the sum is formed anew from it, so no amount is lost.
    while (!total.compare_exchange_weak(current, SafeSize::add(current, amount))) { }
}

void subtractFrom(std::atomic<long long>& total, long long amount)
{
    long long current = total.load();
    while (!total.compare_exchange_weak(current, SafeSize::subtract(current, amount))) { }
}

// files is a count, the other five are byte sums; bytes() therefore leaves files out.
struct TreeTotals {
    long long files = 0;
    long long documents = 0;
    long long pictures = 0;
    long long music = 0;
    long long video = 0;
    long long other = 0;
    long long bytes() const
    {
        return SafeSize::add(SafeSize::add(SafeSize::add(SafeSize::add(documents, pictures), music), video), other);
    }
};

TreeTotals countTree(SnapshotEntry* root)
{
    TreeTotals totals;
    root->countFileTypes(
        &totals.files, &totals.documents, &totals.pictures, &totals.music, &totals.video, &totals.other);
    return totals;
}

} // namespace

Snapshot::Snapshot(const QString& rootPath, const QString& rootEntryPath, const QString& rootName)
    : m_created(QDateTime::currentDateTime())
    , m_rootPath(rootPath)
    , m_root(new SnapshotEntry(nullptr, rootEntryPath, rootName))
{
}

Snapshot::~Snapshot() { delete m_root; }

SnapshotEntry* Snapshot::getRoot() const { return m_root; }

QString Snapshot::getRootPath() const { return m_rootPath; }

QString Snapshot::getFolderId() const { return m_folderId; }

// The id lives in two places, here and on the root entry; changing it through this setter keeps
// them equal.
void Snapshot::setFolderId(const QString& folderId)
{
    m_folderId = folderId;
    m_root->setVellumoFolderId(folderId);
}

QDateTime Snapshot::getCreated() const
{
    QMutexLocker lock(&m_timesMutex);
    return m_created;
}

void Snapshot::setCreated(const QDateTime& created)
{
    QMutexLocker lock(&m_timesMutex);
    m_created = created;
}

QString Snapshot::getLastSyncTime() const
{
    QMutexLocker lock(&m_timesMutex);
    // The flag decides, not the stored time: after resetSnapshot the text is empty although
    // m_lastSyncTime keeps its value.
    return m_hasSynced ? m_lastSyncTime.toString(dateFormat) : QString();
}

void Snapshot::setLastSyncTime(QDateTime lastSyncTime)
{
    QMutexLocker lock(&m_timesMutex);
    m_lastSyncTime = lastSyncTime;
    m_hasSynced = true;
}

void Snapshot::setHassynced(bool hasSynced) { m_hasSynced = hasSynced; }

long long Snapshot::getFileCount() const { return m_fileCount; }

void Snapshot::setFileCount(long long count) { m_fileCount = count; }

void Snapshot::incrementFiles(int count) { m_fileCount += count; }

void Snapshot::decrementFiles(int count) { m_fileCount -= count; }

long long Snapshot::getByteCount() const { return m_byteCount; }

void Snapshot::setByteCount(long long count) { m_byteCount = count; }

void Snapshot::incrementBytes(long long count) { addTo(m_byteCount, count); }

void Snapshot::decrementBytes(long long count) { subtractFrom(m_byteCount, count); }

// Switches on the numeric value. Categories 4 and 5 share one slot, so setting either replaces
// what both report. An unknown number gives null, which the getter reads as 0 and the setter
// ignores.
std::atomic<long long>* Snapshot::categorySlot(Utility::FileCategory category)
{
    switch (static_cast<int>(category)) {
    case 0:
        return &m_documentBytes;
    case 1:
        return &m_pictureBytes;
    case 2:
        return &m_musicBytes;
    case 3:
        return &m_videoBytes;
    case 4:
    case 5:
        return &m_otherBytes;
    default:
        return nullptr;
    }
}

long long Snapshot::getFileCategorySize(Utility::FileCategory category)
{
    std::atomic<long long>* slot = categorySlot(category);
    return slot ? slot->load() : 0;
}

void Snapshot::setFileCategorySize(Utility::FileCategory category, long long size)
{
    if (std::atomic<long long>* slot = categorySlot(category))
        *slot = size;
}

void Snapshot::updateRatio() { m_ratioUpdated = true; }

// Reading clears the flag in one atomic step: several updateRatio calls before a read give a
// single true, and later reads are false until another update.
bool Snapshot::isRatioUpdated() { return m_ratioUpdated.exchange(false); }

// Raises a flag only; running work stops when it next asks shouldAbort, and the flag stays up
// until setAbort(false).
void Snapshot::cancelGeneration() { m_abort = true; }

void Snapshot::setAbort(bool abort) { m_abort = abort; }

bool Snapshot::shouldAbort() { return m_abort; }

SnapshotEntry* Snapshot::getEntryByFilePath(const QString& path) { return m_root->getEntryByFilePath(path); }

SnapshotEntry* Snapshot::findOrCreateParent(const QString& parentPath)
{
    if (SnapshotEntry* parent = m_root->getEntryByFilePath(parentPath))
        return parent;
    SnapshotEntry* current = m_root;
    QString prefix;
    // Each prefix is looked up from the root. For a/b/c with only a present, a is found, a/b is
    // created under it and a/b/c under that. The new folders are not counted as files.
    for (const QString& segment : parentPath.split(QLatin1Char('/'))) {
        prefix = prefix.isEmpty() ? segment : prefix + QLatin1Char('/') + segment;
        SnapshotEntry* found = m_root->getEntryByFilePath(prefix);
        if (!found) {
            found = new SnapshotEntry(current, current->getPath(false), segment);
            current->addChild(found);
        }
        current = found;
    }
    return current;
}

SnapshotEntry* Snapshot::addEntry(const QString& path, long long size, QDateTime modified)
{
    // a/b/x.txt splits into parent a/b and name x.txt; a path without a slash is all name, with an
    // empty parent path.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = slash < 0 ? path : path.mid(slash + 1);
    SnapshotEntry* parent = findOrCreateParent(slash < 0 ? QString() : path.left(slash));
    auto* entry = new SnapshotEntry(parent, name, size, modified);
    parent->addChild(entry);
    // The totals grow on each call, whether or not the path was in the tree before, so a caller
    // that replaces a file has to remove the old entry first to keep them right.
    m_fileCount += 1;
    addTo(m_byteCount, size);
    return entry;
}

// The folder form: it takes no size and leaves the totals alone. The returned entry belongs to the
// tree, as with the other overload.
SnapshotEntry* Snapshot::addEntry(const QString& path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = slash < 0 ? path : path.mid(slash + 1);
    const QString parentPath = slash < 0 ? QString() : path.left(slash);
    SnapshotEntry* parent = findOrCreateParent(parentPath);
    auto* entry = new SnapshotEntry(parent, parentPath, name);
    parent->addChild(entry);
    return entry;
}

bool Snapshot::removeEntry(const QString& path)
{
    // The entry comes back detached and is deleted here, after its size has been read.
    SnapshotEntry* entry = m_root->removeEntry(path);
    if (!entry)
        return false;
    if (entry->isFile()) {
        subtractFrom(m_byteCount, entry->getSize());
        m_fileCount -= 1;
    }
    delete entry;
    return true;
}

void Snapshot::removeEntriesNotUploaded()
{
    // What was dropped is not reported back, so both totals are recounted from the remaining tree.
    m_root->removeEntriesNotUploaded();
    m_fileCount = m_root->getFileCount(true);
    m_byteCount = m_root->getFileSize(true);
}

void Snapshot::resetSnapshot(QList<SnapshotEntry*>* taken)
{
    m_documentBytes = 0;
    m_pictureBytes = 0;
    m_musicBytes = 0;
    m_videoBytes = 0;
    m_otherBytes = 0;
    m_fileCount = m_root->getFileCount(true);
    m_byteCount = m_root->getFileSize(true);
    // Comes before the children leave, so the manager gets the root with its tree still attached.
    SnapshotEntryManager::removeRootEntry(m_root);
    if (taken) {
        // The children are moved out undeleted and the caller takes them over. They are taken from
        // the end, so A, B, C arrive as C, B, A.
        while (m_root->getChildCount() > 0)
            *taken << m_root->takeChild(m_root->getChild(m_root->getChildCount() - 1));
    } else {
        m_root->removeAllChilds(m_root);
    }
    m_hasSynced = false;
}

// The result is always an empty string; the XML goes to the writer, and a null writer means
// nothing is written.
QString Snapshot::toXML(QXmlStreamWriter* writer) const
{
    if (!writer)
        return QString();
    const TreeTotals totals = countTree(m_root);
    writer->writeStartElement(QStringLiteral("snapshot"));
    // The writer escapes attribute values itself, so this text is escaped twice; the parser undoes
    // one layer and unEntityify in readHeader the other.
    writer->writeAttribute(QStringLiteral("path"), Utility::entityify(m_rootPath));
    writer->writeAttribute(QStringLiteral("created"), getCreated().toString(dateFormat));
    writer->writeAttribute(QStringLiteral("files"), QString::number(totals.files));
    writer->writeAttribute(QStringLiteral("bytes"), QString::number(totals.bytes()));
    writer->writeAttribute(QStringLiteral("bytesDocuments"), QString::number(totals.documents));
    writer->writeAttribute(QStringLiteral("bytesPictures"), QString::number(totals.pictures));
    writer->writeAttribute(QStringLiteral("bytesMusic"), QString::number(totals.music));
    writer->writeAttribute(QStringLiteral("bytesVideo"), QString::number(totals.video));
    writer->writeAttribute(QStringLiteral("bytesOther"), QString::number(totals.other));
    writer->writeAttribute(QStringLiteral("name"), Utility::entityify(m_root->getName()));
    writer->writeAttribute(QStringLiteral("folderId"), Utility::entityify(m_root->getVellumoFolderId()));
    SnapshotEntryXml::toXML(m_root, writer);
    writer->writeEndElement();
    return QString();
}

QString Snapshot::toXMLString() const
{
    const TreeTotals totals = countTree(m_root);
    // Adds no escaping: names, paths and ids must come in through entityifyAttribute, while
    // numbers and the date hold no markup characters. The attributes are those toXML writes; one
    // added here belongs there and in readHeader as well.
    auto attribute = [](const QString& name, const QString& value) {
        return QLatin1Char(' ') + name + QStringLiteral("=\"") + value + QLatin1Char('"');
    };
    QString text = QStringLiteral("<snapshot");
    text += attribute(QStringLiteral("path"), Utility::entityifyAttribute(m_rootPath));
    text += attribute(QStringLiteral("created"), getCreated().toString(dateFormat));
    text += attribute(QStringLiteral("files"), QString::number(totals.files));
    text += attribute(QStringLiteral("bytes"), QString::number(totals.bytes()));
    text += attribute(QStringLiteral("bytesDocuments"), QString::number(totals.documents));
    text += attribute(QStringLiteral("bytesPictures"), QString::number(totals.pictures));
    text += attribute(QStringLiteral("bytesMusic"), QString::number(totals.music));
    text += attribute(QStringLiteral("bytesVideo"), QString::number(totals.video));
    text += attribute(QStringLiteral("bytesOther"), QString::number(totals.other));
    text += attribute(QStringLiteral("name"), Utility::entityifyAttribute(m_root->getName()));
    text += attribute(QStringLiteral("folderId"), Utility::entityifyAttribute(m_root->getVellumoFolderId()));
    text += QLatin1Char('>');
    text += SnapshotEntryXml::toXMLString(m_root, 4);
    text += QStringLiteral("</snapshot>");
    return text;
}

namespace {

// The snapshot element's own attributes, from the DOM or from a stream reader, read one way.
template <typename Attribute> Snapshot* readHeader(const Attribute& attribute, bool full)
{
    auto* snapshot = new Snapshot(Utility::unEntityify(attribute(QStringLiteral("path"))), QString(),
        Utility::unEntityify(attribute(QStringLiteral("name"))));
    snapshot->setCreated(DateText::fromLocalText(attribute(QStringLiteral("created"))));
    snapshot->setFolderId(attribute(QStringLiteral("folderId")));
    // Without full the totals and category sizes keep their starting values. With it they are
    // taken from the file as written, not counted from the entries.
    if (full) {
        const auto number = [&attribute](const QString& name) { return SafeSize::parse(attribute(name)); };
        snapshot->setFileCount(number(QStringLiteral("files")));
        snapshot->setByteCount(number(QStringLiteral("bytes")));
        snapshot->setFileCategorySize(Utility::Document, number(QStringLiteral("bytesDocuments")));
        snapshot->setFileCategorySize(Utility::Picture, number(QStringLiteral("bytesPictures")));
        snapshot->setFileCategorySize(Utility::Music, number(QStringLiteral("bytesMusic")));
        snapshot->setFileCategorySize(Utility::Video, number(QStringLiteral("bytesVideo")));
        snapshot->setFileCategorySize(Utility::Other, number(QStringLiteral("bytesOther")));
    }
    return snapshot;
}

} // namespace

// The caller owns the result. The header is read first because registering the root needs the
// folder id from it. Without full the root is registered but its children are not read.
Snapshot* Snapshot::fromXML(const QDomElement& element, bool full)
{
    Snapshot* snapshot = readHeader([&element](const QString& name) { return element.attribute(name); }, full);
    // An import writes one row per entry: one transaction instead of one commit per row.
    DBTransaction transaction;
    SnapshotEntry* root = snapshot->getRoot();
    root->setDbLoaded(true);
    SnapshotEntryManager::updateSnapshotEntry(root, snapshot->getFolderId());
    // The block scope matters: batch is destroyed at its end, while transaction is still open.
    if (full) {
        // Written before the transaction ends.
        SnapshotEntryBatch batch(root);
        for (QDomNode node = element.firstChild(); !node.isNull(); node = node.nextSibling()) {
            if (node.isElement())
                SnapshotEntryXml::readTree(root, node.toElement(), &batch);
        }
    }
    return snapshot;
}

// Works from the attributes of the snapshot element alone: the root is not registered, no
// transaction is opened and no entries are read; full adds only the totals. The caller owns the
// result.
Snapshot* Snapshot::headerFromXML(const QXmlStreamAttributes& attributes, bool full)
{
    return readHeader([&attributes](const QString& name) { return attributes.value(name).toString(); }, full);
}

void Snapshot::dump()
{
    qDebug().noquote() << QStringLiteral("Snapshot: ") + m_root->getName() + QStringLiteral(" ID [")
            + m_root->getVellumoFolderId() + QLatin1Char(']');
    m_root->dump(0);
}

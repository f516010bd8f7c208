/*
 * Provides static helpers for a sync client: checksums, local paths and marker files, parsing of
 * service XML into plain structs, and formatting, escaping and name checks. Paths that come from
 * the service pass through isSafeRemoteName and safeLocalPath before changeFileName touches the
 * disk. File categories fill their tables on first use, behind a once flag and a mutex. Country
 * and language lookups read maps that initializeCountries and initializeLanguages must have filled
 * before, which getCountryList does for itself. Client ids live in QSettings and pixmaps in the
 * application-wide pixmap cache.
 */
#include "core/utility.h"

#include "app/platform/utility_mac.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QPainter>
#include <QPixmapCache>
#include <QRandomGenerator>
#include <QSettings>
#include <QTextStream>
#include <QUuid>

#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <mutex>

QString Utility::appFolderPath;
QString Utility::xClientId;

const QRegularExpression Utility::invalidVellumoCharacters(
    QStringLiteral("[") + QRegularExpression::escape(QStringLiteral("/:")) + QStringLiteral("]"));
const QRegularExpression Utility::invalidMacOSCharacters(
    QStringLiteral("[") + QRegularExpression::escape(QStringLiteral("/:")) + QStringLiteral("]"));
// Escaping matters here: a bare backslash at the start of the class would escape the slash after
// it and so drop out of the set itself.
const QRegularExpression Utility::invalidWindowsCharacters(
    QStringLiteral("[") + QRegularExpression::escape(QStringLiteral("\\/*?\"<>|:")) + QStringLiteral("]"));

bool Utility::categoriesInitialized = false;
QSet<QString> Utility::pictureFileEndings;
QSet<QString> Utility::musicFileEndings;
QSet<QString> Utility::videoFileEndings;
QSet<QString> Utility::documentFileEndings;
// Results of getFileCategory by lower-case extension, shared by all callers and guarded by
// categoryMapMutex. The four sets above need no lock once categoriesOnce has run, because nothing
// here changes them afterwards.
QMap<QString, Utility::FileCategory> Utility::categoryMap;

bool Utility::countriesInitialized = false;
QMap<QString, QString> Utility::countryMap;
QMap<QString, QString> Utility::languageMap;
QMap<QString, QString> Utility::languageCodeMap;

namespace {

// The realm of the service's digest authentication, with the colons that join it to user name and password.
const QString digestRealm = QStringLiteral(":VellumoService:");

// T and Z are quoted, so they must appear literally in the text. A value with fractions of a
// second or a numeric offset does not match and gives an invalid date.
const QString serviceDateFormat = QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'");

QMutex categoryMapMutex;
std::once_flag categoriesOnce;

// Runs through Q_CONSTRUCTOR_FUNCTION while static objects are constructed, so the types are known
// before any code started from main needs them. The list is registered as WebShareInviteType, and
// lookups by type name have to use that spelling rather than the template's.
void registerUtilityMetaTypes()
{
    qRegisterMetaType<Utility::Favorite>("Utility::Favorite");
    qRegisterMetaType<Utility::WebShareInvite>("Utility::WebShareInvite");
    qRegisterMetaType<QList<Utility::WebShareInvite>>("WebShareInviteType");
}
Q_CONSTRUCTOR_FUNCTION(registerUtilityMetaTypes)

struct EvpMdCtxDeleter {
    // Lets the early returns of the digest functions leave without freeing the context by hand.
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using EvpMdCtx = std::unique_ptr<EVP_MD_CTX, EvpMdCtxDeleter>;

// Ends the digest, after which the context takes no more data; peekHex works on a copy for that
// reason. For MD5 the 16 digest bytes become 32 lower-case hex digits. An empty string means
// OpenSSL reported a failure.
QString finalHex(EVP_MD_CTX* ctx)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!EVP_DigestFinal_ex(ctx, digest, &length))
        return QString();
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

// Digest of what the running context has seen so far, leaving the context able to go on.
QString peekHex(EVP_MD_CTX* running)
{
    EvpMdCtx copy(EVP_MD_CTX_new());
    if (!copy || !EVP_MD_CTX_copy_ex(copy.get(), running))
        return QString();
    return finalHex(copy.get());
}

QDateTime parseServiceDate(const QString& text) { return QDateTime::fromString(text, serviceDateFormat); }

// Reduces an avatar path to its bare id: "/v1/documents/abc" loses the folder part and then the
// remaining slash, giving "abc". Slashes inside the rest go too, so "a/b" would become "ab".
QString stripAvatarPath(QString value)
{
    value.remove(QStringLiteral("v1/documents/"));
    value.remove(QLatin1Char('/'));
    return value;
}

// Links are left out, so a recursion over the result cannot run in circles or leave the tree
// through one. Hidden folders are not listed either, as QDir::Hidden is not set. The order is by
// name, ignoring case.
QFileInfoList visibleSubFolders(const QString& path)
{
    QDir dir(path);
    return dir.entryInfoList(QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}

// Reads the first line and drops the line end, which createLocalFolderIdFile writes after the id.
// A missing or unreadable marker gives an empty string, the same as a marker with an empty first
// line.
QString readMarkerId(const QString& markerPath)
{
    QFile marker(markerPath);
    if (!marker.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    QString line = QString::fromUtf8(marker.readLine());
    line.remove(QLatin1Char('\n'));
    line.remove(QLatin1Char('\r'));
    return line;
}

// The result of the removal is ignored because a folder without a marker is an ordinary case. With
// recursive set, the walk goes on below folders that had none.
void removeMarkers(const QString& path, const QString& markerName, bool recursive)
{
    QFile::remove(path + QLatin1Char('/') + markerName);
    if (!recursive)
        return;
    const QFileInfoList subFolders = visibleSubFolders(path);
    for (const QFileInfo& sub : subFolders)
        removeMarkers(sub.absoluteFilePath(), markerName, true);
}

} // namespace

Utility::Utility() { }

// ---------------------------------------------------------------------------------------------------------------
// Checksums, file names, file times and folder-id marker files

QString Utility::calculateNewChecksum(const QString& path, qint64 prefixBytes, QString* fullChecksum)
{
    // Returns the MD5 of the first prefixBytes bytes, or of the whole file when prefixBytes is
    // negative or beyond the end of the file. A single pass can serve both digests: with
    // fullChecksum given, reading goes on past the prefix and the digest of the whole file is
    // stored there. An empty result means a missing path, a file that cannot be read or a digest
    // failure.
    const QFileInfo info(path);
    if (!info.exists())
        return QString();
    // A folder has no content to hash, so its time stamp, down to the millisecond, is returned in
    // place of a digest. fullChecksum is left untouched on this path.
    if (info.isDir()) {
        // Not every file system keeps a birth time; the modification time is the stable stand-in.
        QDateTime created = info.birthTime();
        if (!created.isValid())
            created = info.lastModified();
        return created.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss:zzz"));
    }

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();

    EvpMdCtx ctx(EVP_MD_CTX_new());
    if (!ctx || !EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr))
        return QString();

    constexpr qint64 blockSize = 16384;
    QByteArray buffer(int(blockSize), Qt::Uninitialized);
    // Zero is a valid prefix and gives the digest of no data; a negative value is what switches
    // the prefix off.
    const bool wantsPrefix = prefixBytes >= 0;
    bool prefixTaken = false;
    QString prefixDigest;
    qint64 total = 0;
    for (;;) {
        qint64 want = blockSize;
        bool prefixRead = false;
        // The block that would cross the prefix end is cut short so that the digest can be taken
        // exactly there. With prefixBytes 20000 the first pass reads 16384 bytes, and the second
        // sees 32768 > 20000 and asks for just 3616. With prefixBytes 16384 the first block fits
        // whole and the second pass asks for 0.
        if (wantsPrefix && !prefixTaken && total + blockSize > prefixBytes) {
            want = prefixBytes - total;
            prefixRead = true;
        }
        // A request for 0 bytes skips the read: the prefix ended on a block border, and the digest
        // so far is already the right one.
        const qint64 got = want > 0 ? file.read(buffer.data(), want) : 0;
        // A read error gives up the whole result, so that a digest of half a file is not taken for
        // the file's checksum.
        if (got < 0) {
            file.close();
            return QString();
        }
        if (got > 0 && !EVP_DigestUpdate(ctx.get(), buffer.constData(), size_t(got)))
            return QString();
        total += got;
        if (prefixRead) {
            // The running digest is copied rather than finished, since the same context still has
            // to take the rest of the file for fullChecksum.
            prefixDigest = peekHex(ctx.get());
            prefixTaken = true;
            // Nobody wants the rest of the file, so a large one costs no more than its prefix.
            if (!fullChecksum)
                break;
            // Skips the end-of-file test below: an empty read for a zero-length request does not
            // mean that the file has ended.
            continue;
        }
        if (got == 0)
            break;
    }
    file.close();

    if (fullChecksum) {
        // Finishing the context is allowed once, so the value is kept and used both for the out
        // parameter and, when no prefix was taken, for the return value.
        const QString whole = finalHex(ctx.get());
        *fullChecksum = whole;
        return prefixTaken ? prefixDigest : whole;
    }
    return prefixTaken ? prefixDigest : finalHex(ctx.get());
}

// Renames a file or folder inside the folder it is in. With an empty relativePath the object
// renamed is basePath itself; otherwise the two are joined by safeLocalPath, and a path it refuses
// ends the call with false. After the one leading slash is dropped, "//a" still starts with an
// empty name and is refused.
bool Utility::changeFileName(const QString& basePath, const QString& relativePath, const QString& newName)
{
    QString fullPath = basePath;
    if (!relativePath.isEmpty()) {
        // A leading "/" only joins the two parts, as it always has.
        fullPath
            = safeLocalPath(basePath, relativePath.startsWith(QLatin1Char('/')) ? relativePath.mid(1) : relativePath);
        if (fullPath.isEmpty()) {
            qDebug().noquote() << "changeFileName: refused relative path" << relativePath;
            return false;
        }
    }
    // Without a slash the index is -1 and there is no parent folder to rename in, which the check
    // before the rename turns into false. For a path such as "/a" the slash is at 0 and the folder
    // part is empty, so the root is tested instead.
    const int slash = fullPath.lastIndexOf(QLatin1Char('/'));
    const QString folder = fullPath.left(slash);
    const QString oldName = fullPath.mid(slash + 1);
    qDebug().noquote().nospace() << "changeFileName, oldname: " << oldName << " - newName: " << newName;

    bool result = false;
    // The new name must stay a sibling of the old one.
    if (isSafeRemoteName(newName) && slash >= 0 && QDir(folder.isEmpty() ? QStringLiteral("/") : folder).exists()) {
        const QString separator = QDir::separator();
        // QFile::rename does not overwrite, so a new name that is already in use gives false and
        // leaves both files as they were.
        result = QFile::rename(folder + separator + oldName, folder + separator + newName);
    }
    qDebug().nospace() << "changeFileName: " << (result ? "true" : "false");
    return result;
}

int Utility::setFileLocalTime(const QString& path, const QDateTime& created, const QDateTime& modified)
{
    return Utility_Mac::setFileLocalTimeMac(path, created, modified);
}

// The one place where the marker name is built, shared by creating, finding and removing. Changing
// the scheme would orphan the markers already on disk. Because separators become underscores, sync
// folders named "a/b" and "a_b" share one marker name.
QString Utility::folderIdFileName(const QString& syncFolderName)
{
    // The sync folder name is free text: a separator in it must not lead the marker out of its folder.
    QString name = syncFolderName;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return folderIdFileSuffix + QLatin1Char('_') + name;
}

// Ties a local folder to its folderId, so that findLocalFolderWithId can recognise it after it has
// been renamed. The sync folder's name is part of the file name, which lets one folder carry
// markers for several sync folders.
bool Utility::createLocalFolderIdFile(const QString& folderPath, const QString& folderId, const QString& syncFolderName)
{
    const QString fileName = folderPath + QLatin1Char('/') + folderIdFileName(syncFolderName);
    QFile file(fileName);
    // Truncate replaces an older id; without it a shorter new id could leave the tail of the old
    // one behind.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        qDebug().noquote() << "Could not create file %s" << fileName;
        return false;
    }
    QTextStream out(&file);
    out.setCodec("UTF-8");
    out << folderId << '\n';
    // The stream keeps its own buffer, so the text has to be pushed into the file before the file
    // is closed.
    out.flush();
    file.close();
    return true;
}

// Looks through the direct subfolders of parentPath and returns the bare name of the first one
// whose marker holds folderId, not its full path. If a folder was copied together with its marker,
// the one that sorts first by name wins. Nothing found gives an empty string.
QString Utility::findLocalFolderWithId(QString parentPath, const QString& folderId, const QString& syncFolderName)
{
    if (parentPath.endsWith(QLatin1Char('/')))
        parentPath.chop(1);
    if (!QFileInfo(parentPath).isDir())
        return QString();
    const QString markerName = folderIdFileName(syncFolderName);
    const QFileInfoList subFolders = visibleSubFolders(parentPath);
    for (const QFileInfo& sub : subFolders) {
        const QString id = readMarkerId(sub.absoluteFilePath() + QLatin1Char('/') + markerName);
        // Folders without a marker read as an empty id. Without the first test, a search for an
        // empty folderId would match the first such folder.
        if (!id.isEmpty() && id == folderId)
            return sub.fileName();
    }
    return QString();
}

// Removes just the markers of this sync folder; those written under another sync folder's name
// have a different file name and stay.
void Utility::removeLocalFolderIds(const QString& path, const QString& syncFolderName, bool recursive)
{
    if (!QFileInfo(path).isDir())
        return;
    removeMarkers(path, folderIdFileName(syncFolderName), recursive);
}

QString Utility::executeShellCommand(const QString& command)
{
    Q_UNUSED(command)
    return QString();
}

int Utility::setFileLocalTimeWindows(const QString& path, const QDateTime& created, const QDateTime& modified)
{
    Q_UNUSED(path)
    Q_UNUSED(created)
    Q_UNUSED(modified)
    return 0;
}

void Utility::debugCurrentMemoryUsage(QString label) { Q_UNUSED(label) }

// Accepts a name that can stand as exactly one path component: the dot names would move within the
// tree, a slash would add a level, and a null character would end the path early in system calls.
bool Utility::isSafeRemoteName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

// Joins a relative path to a folder and returns the cleaned result, or an empty string if it is
// refused. For the folder "/sync", "a/b" gives "/sync/a/b", while "a/../b", "a//b", "/a" and "a/"
// are refused because one of their components is empty or a dot name. It works on the text alone,
// so the target need not exist.
QString Utility::safeLocalPath(const QString& folderPath, const QString& remoteRelativePath)
{
    if (folderPath.isEmpty() || remoteRelativePath.isEmpty())
        return QString();
    const QStringList names = remoteRelativePath.split(QLatin1Char('/'));
    for (const QString& name : names) {
        if (!isSafeRemoteName(name))
            return QString();
    }
    const QString base = QDir::cleanPath(folderPath);
    const QString result = QDir::cleanPath(base + QLatin1Char('/') + remoteRelativePath);
    // The closing slash belongs to the comparison: without it "/sync2/a" would count as lying
    // inside "/sync". The root already ends in a slash and gets no second one.
    const QString prefix = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    if (!result.startsWith(prefix) || result.size() == prefix.size())
        return QString();
    return result;
}

bool Utility::isSafeLocalPath(const QString& folderPath, const QString& remoteRelativePath)
{
    return !safeLocalPath(folderPath, remoteRelativePath).isEmpty();
}

// ---------------------------------------------------------------------------------------------------------------
// Share, favourite and account data

Utility::ZozEdeda Utility::parseWebShareElement(QDomElement element)
{
    // Attributes that are absent become empty strings, and a missing or malformed creation date
    // becomes an invalid one, so callers test the fields rather than expect an error.
    ZozEdeda share;
    share.id = element.attribute(QStringLiteral("id"));
    share.userId = element.attribute(QStringLiteral("userId"));
    share.sharingUsername = element.attribute(QStringLiteral("sharingUsername"));
    share.sharingUserFirstName = element.attribute(QStringLiteral("sharingUserFirstName"));
    share.sharingUserLastName = element.attribute(QStringLiteral("sharingUserLastName"));
    const QString avatar = element.attribute(QStringLiteral("sharingUserAvatar"));
    if (!avatar.isEmpty())
        share.sharingUserAvatar = stripAvatarPath(avatar);
    share.name = element.attribute(QStringLiteral("name"));
    share.description = element.attribute(QStringLiteral("description"));
    share.password = element.attribute(QStringLiteral("password"));
    share.url = element.attribute(QStringLiteral("url"));
    share.access = element.attribute(QStringLiteral("access"));
    // Says that the parser ran, not that any attribute was present; it is set for an empty element
    // as well.
    share.parsed = true;
    share.created = parseServiceDate(element.attribute(QStringLiteral("created")));

    // The first child tells what is shared. A folder fills the folder fields, a document fills the
    // document fields, and with any other child or none both groups keep their defaults.
    const QDomNode first = element.firstChild();
    if (first.nodeName() == QLatin1String("folder")) {
        const QDomElement folder = first.toElement();
        share.folderName = folder.attribute(QStringLiteral("name"));
        share.folderId = folder.attribute(QStringLiteral("id"));
        share.documentId.clear();
    } else if (first.nodeName() == QLatin1String("document")) {
        const QDomElement document = first.toElement();
        share.documentName = document.attribute(QStringLiteral("name"));
        share.documentFolderId = document.attribute(QStringLiteral("folder"));
        share.documentId = document.attribute(QStringLiteral("id"));
    }
    return share;
}

// Reads the favourite from the outer element and the share it points to from the first child,
// which parseWebShareElement handles.
Utility::Favorite Utility::parseFollowWebshareResponse(QDomElement element)
{
    Favorite favorite;
    favorite.id = element.attribute(QStringLiteral("id"));
    favorite.name = element.attribute(QStringLiteral("name"));
    favorite.password = element.attribute(QStringLiteral("password"));
    favorite.folderId = element.attribute(QStringLiteral("folder_id"));
    favorite.created = parseServiceDate(element.attribute(QStringLiteral("created")));
    const QString access = element.attribute(QStringLiteral("access"));
    // An absent attribute keeps the default that Favorite gives to access instead of overwriting
    // it with an empty string.
    if (!access.isEmpty())
        favorite.access = access;
    favorite.webShare = parseWebShareElement(element.firstChild().toElement());
    // This has to follow the assignment above, which replaces the whole struct. The attribute of
    // the outer element is spelled with a capital N, unlike the one parseWebShareElement reads.
    favorite.webShare.sharingUsername = element.attribute(QStringLiteral("sharingUserName"));
    return favorite;
}

// Picks the two known children in whatever order they come and passes over the rest. If one is
// repeated, the last one counts.
Utility::WebShareInvite Utility::parseWebShareInviteElement(QDomElement element)
{
    WebShareInvite invite;
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.nodeName() == QLatin1String("webshare"))
            invite.webShare = parseWebShareElement(child.toElement());
        else if (child.nodeName() == QLatin1String("message"))
            invite.message = child.toElement().text();
    }
    return invite;
}

// Matches nodes by their full name including the prefix, so the document has to use exactly atom,
// dc and ni. Unknown nodes are skipped, and fields without a node stay at their defaults.
Utility::UserDBEntry Utility::parseUserDB(QDomElement entry)
{
    UserDBEntry user;
    for (QDomNode child = entry.firstChild(); !child.isNull(); child = child.nextSibling()) {
        const QString name = child.nodeName();
        if (name == QLatin1String("atom:title")) {
            user.title = child.toElement().text();
        } else if (name == QLatin1String("dc:user")) {
            user.user = child.toElement().text();
        } else if (name == QLatin1String("ni:avatar")) {
            user.avatar = stripAvatarPath(child.toElement().text());
        } else if (name == QLatin1String("atom:author")) {
            // Name and e-mail sit one level deeper, inside the author node, and need a loop of
            // their own.
            for (QDomNode part = child.firstChild(); !part.isNull(); part = part.nextSibling()) {
                if (part.nodeName() == QLatin1String("atom:name"))
                    user.name = part.toElement().text();
                else if (part.nodeName() == QLatin1String("atom:email"))
                    user.email = part.toElement().text();
            }
        }
    }
    return user;
}

Utility::Favorite Utility::parseFavoriteElement(QDomElement element)
{
    Q_UNUSED(element)
    return Favorite();
}

// Gives the text shown for an access level; an unknown level gives an empty string.
// shareAccessStringToIcon tests the same three values, so a new level has to be added to both.
QString Utility::shareAccessStringToName(const QString& access)
{
    if (access == QLatin1String("read"))
        return QStringLiteral("Webshare");
    if (access == QLatin1String("create"))
        return QStringLiteral("Zozededa+ (Upload activated)");
    if (access == QLatin1String("update"))
        return QStringLiteral("Collaborate");
    return QString();
}

// Maps 0, 1 and 2 to read, create and update and leaves the wording to shareAccessStringToName, so
// that each label is written once.
QString Utility::shareAccessIntToName(int access)
{
    switch (access) {
    case 0:
        return shareAccessStringToName(QStringLiteral("read"));
    case 1:
        return shareAccessStringToName(QStringLiteral("create"));
    case 2:
        return shareAccessStringToName(QStringLiteral("update"));
    default:
        return QString();
    }
}

QString Utility::shareAccessStringToIcon(const QString& access)
{
    if (access == QLatin1String("read"))
        return QStringLiteral(":/vellumo/resources/Icons for Vellumo/folder_webshare_96.png");
    if (access == QLatin1String("create"))
        return QStringLiteral(":/vellumo/resources/Icons for Vellumo/folder_webshareplus96.png");
    if (access == QLatin1String("update"))
        return QStringLiteral(":/vellumo/resources/Icons for Vellumo/folder_col96.png");
    return QString();
}

// Builds the first hash of HTTP digest authentication, the MD5 of user name, realm and password
// joined by colons, as lower-case hex. The colons are already part of digestRealm. Both names are
// encoded as UTF-8 before hashing, which decides the result for characters outside ASCII.
QString Utility::createHA1(const QString& userName, const QString& password)
{
    return QString::fromLatin1(
        QCryptographicHash::hash((userName + digestRealm + password).toUtf8(), QCryptographicHash::Md5).toHex());
}

// The value includes the colons on both sides, so it can be put between user name and password as
// it stands but is not the bare realm name.
QString Utility::getDefaultRealm() { return digestRealm; }

// Draws from low to high with both ends included; a high below low gives low. For 3 to 7 the span
// is 5, and a draw of 12 leaves the remainder 2 and returns 5.
int Utility::randInt(int low, int high)
{
    // Computed in 64 bits, because high - low + 1 can exceed the range of int.
    const qint64 span = qint64(high) - qint64(low) + 1;
    if (span <= 0)
        return low;
    // Masking off the top bit keeps the draw non-negative, so the remainder cannot pull the result
    // below low.
    const qint64 draw = qint64(QRandomGenerator::global()->generate() & 0x7fffffffu);
    return int(qint64(low) + draw % span);
}

void Utility::printBytesDifferentials(
    QString label, unsigned long startTicks, unsigned long endTicks, qint64 inBytes, qint64 outBytes)
{
    // Also keeps the percentage below from dividing by zero.
    if (inBytes < 1 || outBytes < 1)
        return;
    const QByteArray labelBytes = label.toUtf8();
    qDebug("%s %llu bytes into %llu bytes ==> %.2f%%\n", labelBytes.constData(),
        static_cast<unsigned long long>(inBytes), static_cast<unsigned long long>(outBytes),
        100.0 * double(outBytes) / double(inBytes));
    // Ticks count as microseconds here. The percentage is output relative to input, so 200 bytes
    // into 50 prints 25.00%, while the rate is based on the input bytes. A span of zero ticks
    // prints a rate of 0 instead of dividing by it.
    const double seconds = double(endTicks - startTicks) / 1000000.0;
    const double rate = seconds > 0 ? double(inBytes) / seconds / 1024.0 / 1024.0 : 0.0;
    qDebug("Done in %.2f s ==> %.2f MB/s\n", seconds, rate);
}

// ---------------------------------------------------------------------------------------------------------------
// Text, size and time formatting and name validation

QString Utility::readableFileSize(double bytes)
{
    // Both tables share one index, so a new unit needs its number of decimals at the same
    // position.
    static const char* const units[] = { "B", "kB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB" };
    static const int decimals[] = { 0, 0, 1, 2, 2, 3, 3, 3, 4 };
    int index = 0;
    // The factor is 1/1024. Since the test is strict, 1024 stays "1024 B", while 1572864 is
    // divided twice and gives "1.5 MB". The limit of 8 keeps the index on the last unit, whose
    // number then simply grows.
    while (bytes > 1024 && index < 8) {
        bytes *= 0.0009765625;
        ++index;
    }
    return QString::number(bytes, 'f', decimals[index]) + QLatin1Char(' ') + QLatin1String(units[index]);
}

// Scales in the same steps as readableFileSize but cuts off the fraction: 1572864 becomes 1.5 and
// then 1. The unit reached is not reported.
qint64 Utility::readableFileSizeNoUnit(double bytes)
{
    while (bytes > 1024)
        bytes *= 0.0009765625;
    return qint64(bytes);
}

// Spells out a duration from days down to seconds and leaves out parts that are zero: 90061 gives
// "1 Day, 1 Hour, 1 Minute, 1 Second" and 86460 gives "1 Day, 1 Minute". Zero and negative input
// gives the zero text.
QString Utility::formatSeconds(long long seconds, bool roundToMinutes)
{
    qint64 s = seconds;
    if (roundToMinutes) {
        const qint64 rest = s % 60;
        // Half a minute rounds up: 89 becomes 60 and 90 becomes 120. As the result is a multiple
        // of 60, the seconds part below drops out.
        s = (s / 60) * 60 + (rest >= 30 ? 60 : 0);
    }
    QString text;
    const auto append = [&text](const QString& part) {
        if (!text.isEmpty())
            text += QStringLiteral(", ");
        text += part;
    };
    if (s >= 86400) {
        // Below two full days the count is 1 and takes the singular text; the remainder goes on to
        // the smaller units. Hours and minutes follow the same pattern.
        append(s < 172800 ? QObject::tr("1 Day") : QObject::tr("%1 Days").arg(s / 86400));
        s %= 86400;
    }
    if (s >= 3600) {
        append(s < 7200 ? QObject::tr("1 Hour") : QObject::tr("%1 Hours").arg(s / 3600));
        s %= 3600;
    }
    if (s >= 60) {
        append(s < 120 ? QObject::tr("1 Minute") : QObject::tr("%1 Minutes").arg(s / 60));
        s %= 60;
    }
    if (s > 0)
        append(s == 1 ? QObject::tr("1 Second") : QObject::tr("%1 Seconds").arg(s));
    // The text has to be tested as well, because 3600 also ends with s at 0 but already has its
    // hour written.
    if (s <= 0 && text.isEmpty())
        text = roundToMinutes ? QObject::tr("%1 Minutes").arg(0) : QObject::tr("%1 Seconds").arg(0);
    return text;
}

// Returns the distance without a sign, so the order of the arguments does not matter. It compares
// the date and clock fields as they stand, so both values must use the same time zone, and a clock
// change between them is not counted.
qint64 Utility::MillisecondsBetween(QDateTime a, QDateTime b)
{
    const qint64 days = a.date().daysTo(b.date());
    const qint64 ta = a.time().msecsSinceStartOfDay();
    const qint64 tb = b.time().msecsSinceStartOfDay();
    if (days == 0)
        return qAbs(ta - tb);
    // From 23:59:59 to 00:00:01 on the next day this is 86400000 + 1000 - 86399000 = 2000.
    if (days > 0)
        return days * 86400000 + tb - ta;
    return -days * 86400000 + ta - tb;
}

// Compares calendar days, not spans of 24 hours: shortly before midnight, a time a few minutes
// ahead is already tomorrow. The current date is local, so dateTime should be local as well. Days
// other than today and tomorrow, yesterday included, get day and month without a year.
QString Utility::getDisplayDate(const QDateTime& dateTime)
{
    const qint64 days = QDate::currentDate().daysTo(dateTime.date());
    const QString time = dateTime.toString(QStringLiteral("hh:mm"));
    if (days == 1)
        return QObject::tr("Tomorrow") + QLatin1Char(' ') + time;
    if (days == 0)
        return QObject::tr("Today") + QLatin1Char(' ') + time;
    return dateTime.toString(QStringLiteral("dd/MM hh:mm"));
}

// Cuts the text at the end until it fits into width pixels in the painter's current font, so the
// font has to be set before the call.
QString Utility::shortenText(const QString& text, int width, QPainter* painter)
{
    const QRect area(0, 0, width, 100);
    const int flags = Qt::AlignLeft | Qt::AlignTop;
    if (painter->boundingRect(area, flags, text).width() <= width)
        return text;
    // Tries the longest cut first, so the first fit keeps the most text. Each step measures anew,
    // which makes long texts in narrow columns costly. If not even one character fits, the bare
    // dots are returned, whatever their width.
    for (int k = text.size() - 1; k > 0; --k) {
        const QString candidate = text.left(k) + QStringLiteral("..");
        if (painter->boundingRect(area, flags, candidate).width() <= width)
            return candidate;
    }
    return QStringLiteral("..");
}

// The ampersand has to go first, or the ampersands of the entities written by the next two steps
// would be escaped again. Quotes are kept, so this serves element text; attribute values need
// entityifyAttribute.
QString Utility::entityify(const QString& text)
{
    QString result = text;
    result.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    result.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    result.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return result;
}

QString Utility::unEntityify(const QString& text)
{
    QString result = text;
    result.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    result.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    result.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    return result;
}

// Quotes are replaced after entityify has run, so that the ampersand of their entity stays intact.
// Single quotes are kept, so the value has to stand between double quotes.
QString Utility::entityifyAttribute(const QString& text)
{
    QString result = entityify(text);
    result.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    return result;
}

// The pattern is anchored, so the whole string has to match and not just a part of it. Being
// static, it is built on the first call and reused.
bool Utility::validateEmail(const QString& email)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[_a-z0-9-]+(\\.[_a-z0-9-]+)*@[a-z0-9-]+(\\.[a-z0-9-]+)*(\\.[a-z]{2,4})")));
    if (email.isEmpty())
        return false;
    return pattern.match(email).hasMatch();
}

bool Utility::validateUsername(const QString& userName) { return !userName.isEmpty(); }

// Replaces both forbidden characters by underscores, so "a/b:c" becomes "a_b_c". The result need
// not be unique: "a/b" and "a:b" both become "a_b", and a caller storing them side by side must
// handle the clash.
QString Utility::toValidVellumoName(const QString& name)
{
    if (isValidVellumoName(name))
        return name;
    QString result = name;
    result.replace(QLatin1Char('/'), QLatin1Char('_'));
    result.replace(QLatin1Char(':'), QLatin1Char('_'));
    return result;
}

// Plain character tests: they are called for every listed name, and equal the two patterns above.
bool Utility::isValidVellumoName(const QString& name)
{
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char(':'));
}

// Stricter than isValidVellumoName: besides slash and colon it also refuses the empty name, the
// two dot names and a null character.
bool Utility::isValidOSCharacters(const QString& name)
{
    return isSafeRemoteName(name) && !name.contains(QLatin1Char(':'));
}

// Returns an id that stays the same for a user across program starts. The first call creates a
// UUID and stores it under the user's name; later calls read it back.
QString Utility::getXClientId(const QString& userName)
{
    QSettings settings;
    QString id = settings.value(userName + QStringLiteral("/_xClientId"), QString()).toString();
    if (id.isEmpty()) {
        id = QUuid::createUuid().toString();
        settings.beginGroup(userName);
        settings.setValue(QStringLiteral("_xClientId"), id);
        settings.endGroup();
        // Writes the new id out at once, so that a crash soon afterwards does not lead to a
        // different id on the next start.
        settings.sync();
    }
    return id;
}

// Loads each path once for as long as the cache keeps it. A file that changes under the same path
// is not read again until its entry has been dropped. Like other pixmap code, this belongs on the
// GUI thread.
QPixmap Utility::getPixmap(QString path)
{
    QPixmap pixmap;
    if (!QPixmapCache::find(path, &pixmap)) {
        pixmap.load(path);
        QPixmapCache::insert(path, pixmap);
    }
    return pixmap;
}

QString Utility::generateAtomEntry(const QString& title, const QString& content, const QString& contentType)
{
    // XML content types carry markup by design (the device configuration document); anything else is text.
    const QString type = contentType.trimmed().toLower();
    // Decides whether content is inserted as it stands, so markup must arrive well-formed.
    // "application/xml" and "image/svg+xml" count as markup, while "text/plain" and "html" are
    // escaped. Case and outer blanks matter neither way here, but the attribute is written from
    // the original contentType.
    const bool markup = type == QLatin1String("xhtml") || type.endsWith(QLatin1String("/xml"))
        || type.endsWith(QLatin1String("+xml"));
    return QStringLiteral("<atom:entry xmlns:atom=\"http://www.w3.org/2005/Atom\">") + QStringLiteral("<atom:title>")
        + entityify(title) + QStringLiteral("</atom:title>") + QStringLiteral("<atom:content type=\"")
        + entityifyAttribute(contentType) + QStringLiteral("\">") + (markup ? content : entityify(content))
        + QStringLiteral("</atom:content>") + QStringLiteral("</atom:entry>");
}

// Takes a web link apart into user name, share name and share id without asking the service. A
// link that does not start with webBaseUrl gives back the untouched default struct.
Utility::ZozEdeda Utility::getWebshareInformationFromUrl(const QString& link)
{
    ZozEdeda share;
    QString url = link;
    // Swapping the first five characters for "http" turns a base that starts with "https" into its
    // unencrypted form. Links written that way are lifted to webBaseUrl first, and one prefix test
    // then covers both.
    QString httpBase = webBaseUrl;
    httpBase.replace(0, 5, QStringLiteral("http"));
    url.replace(httpBase, webBaseUrl);
    if (!url.startsWith(webBaseUrl, Qt::CaseInsensitive))
        return share;
    // Take off exactly the prefix that was recognised, whatever its letter case.
    const QStringList parts = url.mid(webBaseUrl.size()).split(QLatin1Char('/'));
    // Short links have fewer pieces than are asked for below; a missing piece reads as an empty
    // string instead of running past the list.
    const auto part = [&parts](int i) { return i < parts.size() ? parts.at(i) : QString(); };

    QString user = part(0);
    if (user.startsWith(QLatin1Char('#')))
        user.remove(0, 1);
    QString name;
    QString id;
    // After the base, "#user/ws/abc" gives the user "user" and "abc" as both name and id. The
    // shorter "user/abc" carries no id, so just the name is set.
    if (part(1) == QLatin1String("ws") || part(1) == QLatin1String("webshare")) {
        name = part(2);
        id = part(2);
    } else {
        name = part(1);
    }
    // Encoded spaces are the one escape decoded here; other percent sequences stay in the fields
    // as they are.
    const QString encodedSpace = QStringLiteral("%20");
    share.sharingUsername = user.replace(encodedSpace, QStringLiteral(" "));
    share.name = name.replace(encodedSpace, QStringLiteral(" "));
    share.id = id.replace(encodedSpace, QStringLiteral(" "));
    return share;
}

// Prints the element and its children as XML, indented by two. The saver puts the stream's
// settings back on return, so noquote affects this text and not what the caller writes next.
QDebug operator<<(QDebug debug, const QDomElement& element)
{
    QString text;
    QTextStream stream(&text);
    element.save(stream, 2);
    stream.flush();
    QDebugStateSaver saver(debug);
    debug.noquote() << text;
    return debug;
}

// ---------------------------------------------------------------------------------------------------------------
// File categories, countries and languages

void Utility::initializeCategories()
{
    // Threads that arrive during the first call wait until the sets are complete. Endings are
    // written in lower case without the dot, the form in which getFileCategory looks them up. An
    // ending repeated within one list is harmless, as the sets hold it once.
    std::call_once(categoriesOnce, [] {
        categoriesInitialized = true;
        static const char* const pictures[] = { "ase", "art", "bmp", "blp", "cit", "cpt", "cut", "dds", "dib", "djvu",
            "egt", "exif", "gif", "gpl", "icns", "ico", "iff", "jng", "jpg", "jpeg", "jpe", "jfif", "jp2", "lbm", "max",
            "miff", "mng", "msp", "nitf", "pbm", "pc1", "pc2", "pc3", "pcf", "pcx", "pdn", "pgm", "pi1", "pi2", "pi3",
            "pict", "pct", "png", "pnm", "ppm", "psb", "psd", "pdd", "psp", "px", "pxr", "qfx", "rle", "sct", "sgi",
            "rgb", "int", "bw", "tga", "targa", "icb", "vda", "vst", "pix", "tif", "tiff", "xbm", "xcf", "xpm" };
        static const char* const music[] = { "aiff", "au", "cdda", "iff-8svx", "iff-16sv", "raw", "wav", "flac", "la",
            "pac", "m4a", "ape", "optimfrog", "rka", "shn", "tta", "wv", "wma", "amr", "mp2", "mp3", "speex", "gsm",
            "aac", "mpc", "vqf", "ra", "rm", "ots", "swa", "vox", "voc", "dwd", "smp", "aup", "band", "cust", "mid",
            "mus", "sib", "ly", "gym", "vgm", "psf", "nsf", "mod", "ptb", "s3m", "xm", "it", "mt2", "mng", "psf", "rmj",
            "spc", "niff", "txm", "ym", "jam", "mp1" };
        static const char* const videos[] = { "aaf", "3gp", "3gp2", "3gpp", "3g2", "asf", "avchd", "avi", "cam", "dsh",
            "flv", "fla", "flr", "sol", "m4v", "mkv", "wrap", "mng", "mov", "mpeg", "mpg", "mpe", "mp4", "mxf", "roq",
            "nsv", "ogg", "rm", "svi", "smi", "swf", "wmv", "xvid", "divx", "yuv", "wtv", "vro", "vob", "vcr", "stx" };
        static const char* const documents[] = { "abw", "acl", "afp", "ans", "asc", "aww", "csv", "cwk", "doc", "docx",
            "dot", "dotx", "egt", "ftm", "ftx", "htm", "html", "hwp", "hwpml", "lwp", "mcw", "nb", "nbp", "odm", "odt",
            "ott", "pages", "pap", "pdax", "pdf", "rtf", "sdw", "stw", "sxw", "tex", "info", "troff", "txt", "uof",
            "uoml", "wpd", "wps", "wpt", "wrd", "wrf", "wri", "xhtml", "xml", "key", "keynote", "nb", "nbp", "odp",
            "otp", "pot", "pps", "ppt", "pptx", "prz", "sdd", "shf", "show", "shw", "sspss", "sti", "sxi", "watch" };
        for (const char* e : pictures)
            pictureFileEndings.insert(QLatin1String(e));
        for (const char* e : music)
            musicFileEndings.insert(QLatin1String(e));
        for (const char* e : videos)
            videoFileEndings.insert(QLatin1String(e));
        for (const char* e : documents)
            documentFileEndings.insert(QLatin1String(e));
    });
}

// Sorts a file by its ending alone, ignoring case. Without a dot lastIndexOf gives -1, so the
// whole name is looked up: a file named "pdf" counts as a document and "readme" as Other.
Utility::FileCategory Utility::getFileCategory(const QString& fileName)
{
    const QString extension = fileName.mid(fileName.lastIndexOf(QLatin1Char('.')) + 1).toLower();
    {
        // The inner block releases the lock before the tables are searched. It is not recursive,
        // so still holding it at the second lock below would block this thread for good.
        QMutexLocker lock(&categoryMapMutex);
        const auto hit = categoryMap.constFind(extension);
        if (hit != categoryMap.constEnd())
            return hit.value();
    }
    initializeCategories();
    FileCategory category = Other;
    // The order decides for endings found in more than one set: "mng" is in three of them and
    // counts as a picture, and "rm" counts as music rather than video.
    if (pictureFileEndings.contains(extension))
        category = Picture;
    else if (musicFileEndings.contains(extension))
        category = Music;
    else if (videoFileEndings.contains(extension))
        category = Video;
    else if (documentFileEndings.contains(extension))
        category = Document;
    QMutexLocker lock(&categoryMapMutex);
    // Other is stored too, so unknown endings are also searched for just once. Two threads may
    // both get here for one ending, but they store the same value.
    categoryMap.insert(extension, category);
    return category;
}

// Fills the map from code to name; later calls return at once. Some names contain HTML entities,
// as in the row for "ci", and a lookup by name has to use that stored spelling.
void Utility::initializeCountries()
{
    if (countriesInitialized)
        return;
    countriesInitialized = true;
    static const char* const rows[][2] = {
        { "ad", "Andorra Principality of" },
        { "ae", "United Arab Emirates" },
        { "af", "Afghanistan" },
        { "ag", "Antigua and Barbuda" },
        { "ai", "Anguilla" },
        { "al", "Albania" },
        { "am", "Armenia" },
        { "an", "Netherlands Antilles" },
        { "ao", "Angola" },
        { "aq", "Antarctica" },
        { "ar", "Argentina" },
        { "as", "American Samoa" },
        { "at", "Austria" },
        { "au", "Australia" },
        { "aw", "Aruba" },
        { "az", "Azerbaidjan" },
        { "ba", "Bosnia-Herzegovina" },
        { "bb", "Barbados" },
        { "bd", "Bangladesh" },
        { "be", "Belgium" },
        { "bf", "Burkina Faso" },
        { "bg", "Bulgaria" },
        { "bh", "Bahrain" },
        { "bi", "Burundi" },
        { "bj", "Benin" },
        { "bm", "Bermuda" },
        { "bn", "Brunei Darussalam" },
        { "bo", "Bolivia" },
        { "br", "Brazil" },
        { "bs", "Bahamas" },
        { "bt", "Bhutan" },
        { "bv", "Bouvet Island" },
        { "bw", "Botswana" },
        { "by", "Belarus" },
        { "bz", "Belize" },
        { "ca", "Canada" },
        { "cc", "Cocos Islands" },
        { "cd", "Congo, The Democratic Republic of the" },
        { "cf", "Central African Republic" },
        { "cg", "Congo, Republic of the" },
        { "ch", "Switzerland" },
        { "ci", "Ivory Coast (Cote D&#39;Ivoire)" },
        { "ck", "Cook Islands" },
        { "cl", "Chile" },
        { "cm", "Cameroon" },
        { "cn", "China" },
        { "co", "Colombia" },
        { "cr", "Costa Rica" },
        { "cu", "Cuba" },
        { "cv", "Cape Verde" },
        { "cx", "Christmas Island" },
        { "cy", "Cyprus" },
        { "cz", "Czech Republic" },
        { "de", "Germany" },
        { "dj", "Djibouti" },
        { "dk", "Denmark" },
        { "dm", "Dominica" },
        { "do", "Dominican Republic" },
        { "dz", "Algeria" },
        { "ec", "Ecuador" },
        { "ee", "Estonia" },
        { "eg", "Egypt" },
        { "eh", "Western Sahara" },
        { "er", "Eritrea" },
        { "es", "Spain" },
        { "et", "Ethiopia" },
        { "fi", "Finland" },
        { "fj", "Fiji" },
        { "fk", "Falkland Islands" },
        { "fm", "Micronesia" },
        { "fo", "Faroe Islands" },
        { "fr", "France" },
        { "fx", "France (European Territory)" },
        { "ga", "Gabon" },
        { "gb", "Great Britain" },
        { "gd", "Grenada" },
        { "ge", "Georgia" },
        { "gf", "French Guyana" },
        { "gh", "Ghana" },
        { "gi", "Gibraltar" },
        { "gl", "Greenland" },
        { "gm", "Gambia" },
        { "gn", "Guinea" },
        { "gp", "Guadeloupe (French)" },
        { "gq", "Equatorial Guinea" },
        { "gr", "Greece" },
        { "gs", "S. Georgia &amp; S. Sandwich Isls." },
        { "gt", "Guatemala" },
        { "gu", "Guam (USA)" },
        { "gw", "Guinea Bissau" },
        { "gy", "Guyana" },
        { "hk", "Hong Kong" },
        { "hm", "Heard and McDonald Islands" },
        { "hn", "Honduras" },
        { "hr", "Croatia" },
        { "ht", "Haiti" },
        { "hu", "Hungary" },
        { "id", "Indonesia" },
        { "ie", "Ireland" },
        { "il", "Israel" },
        { "in", "India" },
        { "io", "British Indian Ocean Territory" },
        { "iq", "Iraq" },
        { "ir", "Iran" },
        { "is", "Iceland" },
        { "it", "Italy" },
        { "jm", "Jamaica" },
        { "jo", "Jordan" },
        { "jp", "Japan" },
        { "ke", "Kenya" },
        { "kg", "Kyrgyz Republic (Kyrgyzstan)" },
        { "kh", "Cambodia Kingdom of" },
        { "ki", "Kiribati" },
        { "km", "Comoros" },
        { "kn", "Saint Kitts &amp; Nevis Anguilla" },
        { "kp", "North Korea" },
        { "kr", "South Korea" },
        { "kw", "Kuwait" },
        { "ky", "Cayman Islands" },
        { "kz", "Kazakhstan" },
        { "la", "Laos" },
        { "lb", "Lebanon" },
        { "lc", "Saint Lucia" },
        { "li", "Liechtenstein" },
        { "lk", "Sri Lanka" },
        { "lr", "Liberia" },
        { "ls", "Lesotho" },
        { "lt", "Lithuania" },
        { "lu", "Luxembourg" },
        { "lv", "Latvia" },
        { "ly", "Libya" },
        { "ma", "Morocco" },
        { "mc", "Monaco" },
        { "md", "Moldavia" },
        { "me", "Montenegro" },
        { "mg", "Madagascar" },
        { "mh", "Marshall Islands" },
        { "mk", "Macedonia" },
        { "ml", "Mali" },
        { "mm", "Myanmar" },
        { "mn", "Mongolia" },
        { "mo", "Macau" },
        { "mp", "Northern Mariana Islands" },
        { "mq", "Martinique (French)" },
        { "mr", "Mauritania" },
        { "ms", "Montserrat" },
        { "mt", "Malta" },
        { "mu", "Mauritius" },
        { "mv", "Maldives" },
        { "mw", "Malawi" },
        { "mx", "Mexico" },
        { "my", "Malaysia" },
        { "mz", "Mozambique" },
        { "na", "Namibia" },
        { "nc", "New Caledonia (French)" },
        { "ne", "Niger" },
        { "nf", "Norfolk Island" },
        { "ng", "Nigeria" },
        { "ni", "Nicaragua" },
        { "nl", "Netherlands" },
        { "no", "Norway" },
        { "np", "Nepal" },
        { "nr", "Nauru" },
        { "nt", "Neutral Zone" },
        { "nu", "Niue" },
        { "nz", "New Zealand" },
        { "om", "Oman" },
        { "pa", "Panama" },
        { "pe", "Peru" },
        { "pf", "Polynesia (French)" },
        { "pg", "Papua New Guinea" },
        { "ph", "Philippines" },
        { "pk", "Pakistan" },
        { "pl", "Poland" },
        { "pm", "Saint Pierre and Miquelon" },
        { "pn", "Pitcairn Island" },
        { "pr", "Puerto Rico" },
        { "pt", "Portugal" },
        { "pw", "Palau" },
        { "py", "Paraguay" },
        { "qa", "Qatar" },
        { "re", "Reunion (French)" },
        { "ro", "Romania" },
        { "rs", "Serbia" },
        { "ru", "Russian Federation" },
        { "rw", "Rwanda" },
        { "sa", "Saudi Arabia" },
        { "sb", "Solomon Islands" },
        { "sc", "Seychelles" },
        { "sd", "Sudan" },
        { "se", "Sweden" },
        { "sg", "Singapore" },
        { "sh", "Saint Helena" },
        { "si", "Slovenia" },
        { "sj", "Svalbard and Jan Mayen Islands" },
        { "sk", "Slovak Republic" },
        { "sl", "Sierra Leone" },
        { "sm", "San Marino" },
        { "sn", "Senegal" },
        { "so", "Somalia" },
        { "sr", "Suriname" },
        { "st", "Saint Tome (Sao Tome) and Principe" },
        { "sv", "El Salvador" },
        { "sy", "Syria" },
        { "sz", "Swaziland" },
        { "tc", "Turks and Caicos Islands" },
        { "td", "Chad" },
        { "tf", "French Southern Territories" },
        { "tg", "Togo" },
        { "th", "Thailand" },
        { "tj", "Tadjikistan" },
        { "tk", "Tokelau" },
        { "tm", "Turkmenistan" },
        { "tn", "Tunisia" },
        { "to", "Tonga" },
        { "tp", "East Timor" },
        { "tr", "Turkey" },
        { "tt", "Trinidad and Tobago" },
        { "tv", "Tuvalu" },
        { "tw", "Taiwan" },
        { "tz", "Tanzania" },
        { "ua", "Ukraine" },
        { "ug", "Uganda" },
        { "uk", "United Kingdom" },
        { "um", "USA Minor Outlying Islands" },
        { "us", "United States" },
        { "uy", "Uruguay" },
        { "uz", "Uzbekistan" },
        { "va", "Holy See (Vatican City State)" },
        { "vc", "Saint Vincent &amp; Grenadines" },
        { "ve", "Venezuela" },
        { "vg", "British Virgin Islands" },
        { "vi", "Virgin Islands (USA)" },
        { "vn", "Vietnam" },
        { "vu", "Vanuatu" },
        { "wf", "Wallis and Futuna Islands" },
        { "ws", "Samoa" },
        { "ye", "Yemen" },
        { "yt", "Mayotte" },
        { "za", "South Africa" },
        { "zm", "Zambia" },
        { "zw", "Zimbabwe" },
    };
    // The rows are plain ASCII, so reading them as Latin-1 is enough. The language table has other
    // scripts and goes through fromUtf8 instead.
    for (const auto& row : rows)
        countryMap.insert(QLatin1String(row[0]), QLatin1String(row[1]));
}

// The map hands out its values in the order of the codes, so they are sorted by name here. The
// comparison goes by character code, not by the rules of the user's language.
QStringList Utility::getCountryList()
{
    initializeCountries();
    QStringList names = countryMap.values();
    std::sort(names.begin(), names.end());
    return names;
}

// Searches backwards from name to two-letter code, going through the map entry by entry. The name
// has to match exactly, including case. The map is not filled here: before initializeCountries has
// run, the answer is an empty string.
QString Utility::getCountryLocale(const QString& countryName)
{
    for (auto it = countryMap.constBegin(); it != countryMap.constEnd(); ++it) {
        if (it.value() == countryName)
            return it.key();
    }
    return QString();
}

// An unknown code gives an empty string, and so does any code before initializeCountries has run.
QString Utility::getCountryValue(const QString& countryCode) { return countryMap.value(countryCode); }

// Fills both language maps. There is no guard against a second run, which just writes the same
// values again.
void Utility::initializeLanguages()
{
    static const char* const rows[][2] = {
        { "sv", "Svenska" },
        { "en", "English" },
        { "da", "Dansk" },
        { "de", "Deutsch" },
        { "pt", "Português" },
        { "cs", "Ceština" },
        { "no", "Norsk - Bokmål" },
        { "es", "Español" },
        { "fr", "Français" },
        { "it", "Italiano" },
        { "fi", "Suomi" },
        { "ja", "日本語" },
        { "ko", "한국의" },
        { "zh", "中文" },
        { "tw", "正體字" },
    };
    for (const auto& row : rows)
        languageMap.insert(QString::fromUtf8(row[0]), QString::fromUtf8(row[1]));
    // The reverse map is derived from the first one, so the two cannot drift apart. This relies on
    // each name standing for one code: with a repeated name, the later code would win.
    for (auto it = languageMap.constBegin(); it != languageMap.constEnd(); ++it)
        languageCodeMap.insert(it.value(), it.key());
}

// Like getLanguageCode, this relies on initializeLanguages having run and gives an empty string
// for anything not in the table.
QString Utility::getLanguageName(QString code) { return languageMap.value(code); }

// Expects the name in its own language as the table has it, for example "Deutsch" for "de".
QString Utility::getLanguageCode(QString name) { return languageCodeMap.value(name); }

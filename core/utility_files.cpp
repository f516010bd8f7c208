// Utility: Checksums, file names, file times, folder-id marker files and the path-safety helper.
#include "core/utility.h"

#include "app/platform/utility_mac.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <openssl/evp.h>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include <memory>

// Turns files into checksums and names into local paths, and keeps small marker files that tie a
// folder on disk to an id. The checksum code feeds one MD5 context block by block and can read off
// a digest midway. Renaming passes through safeLocalPath, which checks a relative path name by
// name before it becomes a real one. Markers are written, looked up and removed under the single
// name that folderIdFileName builds, so those three operations must be given the same sync folder
// name to meet. Failures come back as an empty string or false, not as exceptions.
QString Utility::appFolderPath;

namespace {

// Lets the unique_ptr free the OpenSSL context on every return path, including the early failure
// returns.
struct EvpMdCtxDeleter {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using EvpMdCtx = std::unique_ptr<EVP_MD_CTX, EvpMdCtxDeleter>;

// Ends the context: after this call it can take no more data and must not be finalised again, so
// each context reaches here at most once. An MD5 digest gives 32 lowercase hex digits; a failure
// gives an empty string.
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
    // Finalising works on a copy because it would otherwise end the running digest, which may
    // still have the rest of the file to take in.
    EvpMdCtx copy(EVP_MD_CTX_new());
    if (!copy || !EVP_MD_CTX_copy_ex(copy.get(), running))
        return QString();
    return finalHex(copy.get());
}

// Hidden folders and symbolic links are left out, so the recursion in removeMarkers cannot loop
// through a link or leave the tree. The order by name, ignoring case, also decides which folder
// wins in findLocalFolderWithId when two carry the same id.
QFileInfoList visibleSubFolders(const QString& path)
{
    QDir dir(path);
    return dir.entryInfoList(QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}

// Only the first line counts. A marker that is absent, unreadable or blank yields an empty string,
// which callers treat as no id.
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

// Clears the marker in the folder itself before going down. A folder without one is no error, as
// the result of the removal is ignored.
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

// Returns the MD5 of the first prefixBytes bytes, or of the whole file when prefixBytes is
// negative or the file ends before the prefix is reached. With fullChecksum set, the same single
// pass also delivers the digest of the whole file. For a folder the result is a timestamp string,
// not a digest, and fullChecksum stays untouched, as it does on the failure returns.
QString Utility::calculateNewChecksum(const QString& path, qint64 prefixBytes, QString* fullChecksum)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QString();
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
    const bool wantsPrefix = prefixBytes >= 0;
    bool prefixTaken = false;
    QString prefixDigest;
    qint64 total = 0;
    for (;;) {
        qint64 want = blockSize;
        bool prefixRead = false;
        // Full blocks are read only while they fit inside the prefix, so total never passes
        // prefixBytes before the digest is taken. With prefixBytes 20000, the first round reads
        // 16384 bytes and the second is cut to 3616, landing exactly on 20000.
        if (wantsPrefix && !prefixTaken && total + blockSize > prefixBytes) {
            want = prefixBytes - total;
            prefixRead = true;
        }
        // A prefix that is 0 or ends on a block boundary leaves nothing to read: with 16384, the
        // second round wants 0 bytes and just takes the digest.
        const qint64 got = want > 0 ? file.read(buffer.data(), want) : 0;
        if (got < 0) {
            file.close();
            return QString();
        }
        if (got > 0 && !EVP_DigestUpdate(ctx.get(), buffer.constData(), size_t(got)))
            return QString();
        total += got;
        if (prefixRead) {
            prefixDigest = peekHex(ctx.get());
            prefixTaken = true;
            if (!fullChecksum)
                break;
            // Skips the end-of-file test below, since a prefix round may have read 0 bytes with
            // data still to come. Without this, a prefix of 16384 would end the full checksum
            // after one block.
            continue;
        }
        if (got == 0)
            break;
    }
    file.close();

    // The context is finalised once on either route, and the prefix digest was already saved as
    // text, so finishing the whole-file digest does not disturb it.
    if (fullChecksum) {
        const QString whole = finalHex(ctx.get());
        *fullChecksum = whole;
        return prefixTaken ? prefixDigest : whole;
    }
    return prefixTaken ? prefixDigest : finalHex(ctx.get());
}

// Renames one file or folder within its own parent. An empty relativePath means basePath itself is
// the item to rename. Since QFile::rename does not overwrite, a name already taken gives false.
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
    // For "/data/root/a/b.txt" this gives folder "/data/root/a" and old name "b.txt". An item
    // directly under "/" gives an empty folder, which is why the existence test below substitutes
    // "/".
    const int slash = fullPath.lastIndexOf(QLatin1Char('/'));
    const QString folder = fullPath.left(slash);
    const QString oldName = fullPath.mid(slash + 1);
    qDebug().noquote().nospace() << "changeFileName, oldname: " << oldName << " - newName: " << newName;

    bool result = false;
    // The new name must stay a sibling of the old one.
    if (isSafeRemoteName(newName) && slash >= 0 && QDir(folder.isEmpty() ? QStringLiteral("/") : folder).exists()) {
        const QString separator = QDir::separator();
        result = QFile::rename(folder + separator + oldName, folder + separator + newName);
    }
    qDebug().nospace() << "changeFileName: " << (result ? "true" : "false");
    return result;
}

int Utility::setFileLocalTime(const QString& path, const QDateTime& created, const QDateTime& modified)
{
    return Utility_Mac::setFileLocalTimeMac(path, created, modified);
}

// A sync folder called "Work/Home" gives ".vlfid_Work_Home". Changing this scheme would orphan
// markers already on disk, because lookup and removal rebuild the name instead of searching for
// it.
QString Utility::folderIdFileName(const QString& syncFolderName)
{
    // The sync folder name is free text: a separator in it must not lead the marker out of its folder.
    QString name = syncFolderName;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return folderIdFileSuffix + QLatin1Char('_') + name;
}

// Replaces an earlier id in the same marker, since the file is truncated on opening. The folder
// must already exist, as opening the file does not create it.
bool Utility::createLocalFolderIdFile(const QString& folderPath, const QString& folderId, const QString& syncFolderName)
{
    const QString fileName = folderPath + QLatin1Char('/') + folderIdFileName(syncFolderName);
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        qDebug().noquote() << "Could not create file %s" << fileName;
        return false;
    }
    QTextStream out(&file);
    // Must match readMarkerId, which decodes the line as UTF-8.
    out.setCodec("UTF-8");
    out << folderId << '\n';
    out.flush();
    file.close();
    return true;
}

// Looks at the direct subfolders only and returns the bare name of the first match, not its path.
// An empty folderId matches nothing, because blank markers are passed over.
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
        if (!id.isEmpty() && id == folderId)
            return sub.fileName();
    }
    return QString();
}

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

// Refusing empty names also makes safeLocalPath reject leading, trailing and doubled slashes:
// "a//b" splits into "a", "" and "b".
bool Utility::isSafeRemoteName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

QString Utility::safeLocalPath(const QString& folderPath, const QString& remoteRelativePath)
{
    if (folderPath.isEmpty() || remoteRelativePath.isEmpty())
        return QString();
    const QStringList names = remoteRelativePath.split(QLatin1Char('/'));
    for (const QString& name : names) {
        if (!isSafeRemoteName(name))
            return QString();
    }
    // Both sides are cleaned before comparing, so a trailing slash or a "." in folderPath cannot
    // make a valid path look foreign.
    const QString base = QDir::cleanPath(folderPath);
    const QString result = QDir::cleanPath(base + QLatin1Char('/') + remoteRelativePath);
    // The closing slash keeps a sibling from passing as a child: "/data/root2/a" starts with
    // "/data/root" but not with "/data/root/". A base of "/" already ends in one, and a second
    // would match nothing.
    const QString prefix = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    if (!result.startsWith(prefix) || result.size() == prefix.size())
        return QString();
#ifdef Q_OS_UNIX
    // A symbolic link below the root leads wherever it points: nothing is written, renamed or removed through one.
    // Stops at the first name that does not exist yet, as nothing below it can.
    QString walked = base;
    for (const QString& name : names) {
        walked += QLatin1Char('/') + name;
        struct stat info { };
        // lstat reports on the link itself where stat would follow it. Going from the top down
        // means a link is met before anything beneath it is examined. The base folder is not
        // tested, so it may itself be a link.
        if (::lstat(QFile::encodeName(walked).constData(), &info) != 0)
            break;
        if (S_ISLNK(info.st_mode))
            return QString();
    }
#endif
    return result;
}

// Runs the full check, including the walk over the disk, so the answer for the same path can
// change once a link appears in it. Callers that need the path can use safeLocalPath directly and
// test for empty.
bool Utility::isSafeLocalPath(const QString& folderPath, const QString& remoteRelativePath)
{
    return !safeLocalPath(folderPath, remoteRelativePath).isEmpty();
}

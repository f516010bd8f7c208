/*
 * Holds the state of one service call and turns its outcome into signals. The send methods are the
 * way in: an upload is flushed, closed and given its checksum before uploadComplete, and a
 * download is closed and renamed from its partial name before success. They call the virtual close
 * and onReadyRead, which do nothing in this class and leave the file work to subclasses. Once
 * aborted, a request drops its reply and no longer counts as running.
 */
#include "service/vellumorequest.h"

#include "core/cloudfileinfo.h"
#include "transfer/throttleddevice.h"

#include <QDebug>
#include <QFileInfo>
#include <QHash>
#include <QNetworkReply>

namespace {

// Marks a file still being downloaded. It follows the encrypted suffix when both are present.
const QString partialSuffix = QStringLiteral(".parts_downloading_vls");
// Upload results travel in queued signals and signal spies.
const int cloudFileInfoType = qRegisterMetaType<CloudFileInfo*>("CloudFileInfo*");
const QString encryptedSuffix = QStringLiteral(".cse");

// Built once, on first use. The numbers must match the Action enum, since the codes are compared
// with its values; a new action needs an entry in both, or its name maps to 0.
const QHash<QString, int>& actionTable()
{
    static const QHash<QString, int> table {
        { QStringLiteral("login"), 1 },
        { QStringLiteral("POPMESSAGE"), 2 },
        { QStringLiteral("getFolderXML"), 3 },
        { QStringLiteral("queryFolder"), 4 },
        { QStringLiteral("getFolderListing"), 5 },
        { QStringLiteral("newFolder"), 6 },
        { QStringLiteral("moveFolder"), 7 },
        { QStringLiteral("moveFile"), 8 },
        { QStringLiteral("upload"), 9 },
        { QStringLiteral("uploadAdvanced"), 10 },
        { QStringLiteral("uploadToFavorite"), 11 },
        { QStringLiteral("createDocument"), 12 },
        { QStringLiteral("getDriveInfo"), 13 },
        { QStringLiteral("GET"), 14 },
        { QStringLiteral("modifyFolder"), 15 },
        { QStringLiteral("renameDocument"), 16 },
        { QStringLiteral("download"), 17 },
        { QStringLiteral("deleteFolder"), 18 },
        { QStringLiteral("deleteDocument"), 19 },
        { QStringLiteral("getStreams"), 20 },
        { QStringLiteral("getAppendStreams"), 21 },
        { QStringLiteral("createPorts"), 22 },
        { QStringLiteral("sendPortURI"), 23 },
        { QStringLiteral("downloadupdate"), 24 },
        { QStringLiteral("getFavorites"), 25 },
        { QStringLiteral("getFavItem"), 26 },
        { QStringLiteral("updateFavoritePassword"), 27 },
        { QStringLiteral("getConfigXml"), 28 },
        { QStringLiteral("getAllConfigXml"), 29 },
        { QStringLiteral("getFolderDeviceList"), 30 },
        { QStringLiteral("saveDocument"), 31 },
        { QStringLiteral("fetchLifeStream"), 32 },
        { QStringLiteral("createAccount"), 33 },
        { QStringLiteral("verifyUsername"), 34 },
        { QStringLiteral("followWebshare"), 35 },
        { QStringLiteral("unFollowWebshare"), 36 },
        { QStringLiteral("createWebshare"), 37 },
        { QStringLiteral("webshareList"), 38 },
        { QStringLiteral("listDrives"), 39 },
        { QStringLiteral("checkDeviceName"), 40 },
        { QStringLiteral("checkDeviceTaken"), 41 },
        { QStringLiteral("webshareInvite"), 42 },
        { QStringLiteral("queryUserDB"), 43 },
        { QStringLiteral("getAvatar"), 44 },
        { QStringLiteral("deleteLifeStream"), 45 },
        { QStringLiteral("findDocument"), 46 },
    };
    return table;
}

} // namespace

VellumoRequest::VellumoRequest(const QString& action, QNetworkReply* reply, QObject* parent)
    : QObject(parent)
    , m_reply(reply)
    , m_action(action)
    , m_requestMd5(new QCryptographicHash(QCryptographicHash::Md5))
{
    // Sets m_actionCode, which the test below reads.
    setAction(action);
    if (m_actionCode != SendPortUri)
        qDebug().noquote() << "VellumoRequest: " + action;
}

VellumoRequest::~VellumoRequest() { delete m_requestMd5; }

int VellumoRequest::actionCode(const QString& action) { return actionTable().value(action, 0); }

void VellumoRequest::setAction(const QString& action)
{
    m_action = action;
    m_actionCode = actionCode(action);
}

void VellumoRequest::setFilepath(const QString& path)
{
    // The path is kept twice: m_file is the file that gets renamed or removed, and its name is
    // cleared once a download ends, while getFilepath goes on returning the path set here.
    m_filePath = path;
    m_file.setFileName(path);
}

// False also when the reply has been dropped by an abort or destroyed elsewhere, as the QPointer
// is then null.
bool VellumoRequest::isRunning() const { return m_reply && m_reply->isRunning(); }

// Gives the MD5 of whatever has been added to m_requestMd5 so far, as hex digits. This class adds
// nothing itself; that is left to subclasses.
QString VellumoRequest::getRemoteChecksum() const { return QString::fromLatin1(m_requestMd5->result().toHex()); }

void VellumoRequest::sendSuccess() { emit success(); }

// Uses the overload with an id, unlike sendSuccess; a receiver connected to only one of the two
// does not hear the other.
void VellumoRequest::sendFolderSuccess(const QString& folderId) { emit success(folderId, false); }

void VellumoRequest::sendFailed(
    bool internetConnectionLost, bool driveWriteLocked, bool authenticationFailure, const QString& errorCode)
{
    emit failed(internetConnectionLost, driveWriteLocked, authenticationFailure, errorCode);
}

void VellumoRequest::sendUploadSuccess(CloudFileInfo* file)
{
    // The last read and the close come before the checksum is taken, so a subclass can finish its
    // file work first.
    onReadyRead(true);
    close();
    // A checksum set beforehand wins, and the file info is then left as it came. Otherwise the
    // upload device's checksum is stored as both the local and the remote one.
    if (m_localChecksum.isEmpty() && m_uploadDevice) {
        m_localChecksum = m_uploadDevice->getChecksum();
        if (file) {
            file->setLocalChecksum(m_localChecksum);
            file->setRemoteChecksum(m_localChecksum);
        }
    }
    emit uploadComplete(file);
}

void VellumoRequest::sendDownloadSuccess()
{
    close();
    const QString name = m_file.fileName();
    // The double suffix has to be tested first: "a.pdf.cse.parts_downloading_vls" becomes "a.pdf",
    // whereas the second test alone would leave "a.pdf.cse". A name with neither ending is kept.
    QString finalName = name;
    if (name.endsWith(encryptedSuffix + partialSuffix))
        finalName.chop(encryptedSuffix.size() + partialSuffix.size());
    else if (name.endsWith(partialSuffix))
        finalName.chop(partialSuffix.size());

    bool renameFailed = false;
    // The guard is asked only when a file stands at the target. QFile::rename does not overwrite,
    // so if the first rename fails the old file is removed and the rename tried once more. A guard
    // that moved the old file aside lets the first rename succeed.
    if (m_replaceGuard && QFileInfo::exists(finalName) && !m_replaceGuard(finalName)) {
        qDebug() << "handleDownloadResponse: kept the file at the target";
        renameFailed = true;
    } else if (m_file.rename(finalName)) {
        qDebug() << "handleDownloadResponse: Successfully renamed tmp file";
    } else if (!QFile::remove(finalName)) {
        // Also reached when the rename failed with no file at the target, because removing a
        // missing file fails too.
        qDebug() << "handleDownloadResponse: Failed remove old file";
        renameFailed = true;
    } else if (m_file.rename(finalName)) {
        qDebug() << "handleDownloadResponse: Successfully renamed tmp file after remove";
    } else {
        qDebug() << "handleDownloadResponse: Failed renamed tmp file";
        renameFailed = true;
    }
    // After a successful rename m_file names the finished file; clearing it keeps a later
    // sendDownloadFailed from deleting that file.
    m_file.setFileName(QString());
    // Sent even when the rename failed, so receivers must check the flag before relying on the
    // final name.
    emit success(getRemoteChecksum(), renameFailed);
}

void VellumoRequest::sendDownloadFailed(
    bool internetConnectionLost, bool driveWriteLocked, bool authenticationFailure, const QString& errorCode)
{
    // Removes the partial file. The name is empty if no path was set or the download has already
    // ended, and then there is nothing to remove.
    if (!m_file.fileName().isEmpty())
        m_file.remove();
    m_file.setFileName(QString());
    emit failed(internetConnectionLost, driveWriteLocked, authenticationFailure, errorCode);
}

void VellumoRequest::deleteData()
{
    if (m_uploadDevice) {
        m_uploadDevice->deleteLater();
        // Cleared because the device is deleted later from the event loop; a second call then does
        // nothing.
        m_uploadDevice = nullptr;
    }
}

void VellumoRequest::abortRequest()
{
    if (m_aborted)
        return;
    // Set before the reply is aborted, because QNetworkReply::abort emits finished: a slot run by
    // it already sees isAbort as true, and a nested abortRequest returns at once.
    m_aborted = true;
    if (m_reply) {
        m_reply->abort();
        // Blocked only after the abort, so that finished still gets out; from here the reply stays
        // quiet until it is deleted.
        m_reply->blockSignals(true);
        m_reply->deleteLater();
        if (m_actionCode == Upload && m_uploadDevice)
            m_uploadDevice->Abort();
    }
    m_reply = nullptr;
}

void VellumoRequest::pauseRequest()
{
    qDebug() << "VellumoRequest::pauseRequest()->Call abortRequest()";
    // Pausing in this class is final: m_aborted is set, isPausedRequest stays false, and
    // resumeRequest only logs.
    abortRequest();
}

void VellumoRequest::resumeRequest() { qDebug() << "VellumoRequest::resumeRequest()"; }

// The defaults of open and close report false, but the send methods ignore the result of close, so
// a plain request passes through them unharmed.
bool VellumoRequest::open() { return false; }

bool VellumoRequest::close() { return false; }

void VellumoRequest::onReadyRead(bool) { }

// Lets a signal without arguments drive the virtual version; false says that more data may follow,
// while sendUploadSuccess passes true for the last read.
void VellumoRequest::onReadyRead() { onReadyRead(false); }

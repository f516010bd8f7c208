/*
 * Builds the surroundings of a share window: an isolated home, a logged-in service with a second
 * account, a fresh database, a user and a folder model over it. start() sets these up in order of
 * dependence and must succeed before newDialog() and addSyncFolder() are used. Pages sent to the
 * browser come back through openUrl() and collect in `opened`.
 */
#include "tests/common/sharefixture.h"

#include "core/cloudfoldercache.h"
#include "core/cloudprofile.h"
#include "core/cloudselectfoldercache.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "store/user.h"
#include "sync/syncfolder.h"
#include "tests/common/testsupport.h"
#include "ui/share/sharedialog.h"
#include "ui/views/foldermodelsync.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>

ShareFixture::ShareFixture() = default;

ShareFixture::~ShareFixture()
{
    // The URL handlers are process-wide and point at this object, so they are removed before it is
    // gone.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    // The user deletes its folders; the model that shows them goes first.
    m_folderModel.reset();
    m_user.reset();
}

bool ShareFixture::start()
{
    // Each login adds the account's drives to the process-wide profile, and the folder caches keep the ids of
    // an earlier service; start from empty ones, as a new login does.
    CloudProfile::getInstance()->clear();
    CloudFolderCache::getInstance()->clear();
    CloudSelectFolderCache::getInstance()->clear();
    // The home is redirected first, so that what follows works below the temporary folder; the
    // chain stops at the first step that fails.
    if (!testsupport::isolateHome(m_home) || !m_service.start() || !m_service.logIn())
        return false;
    m_bobId = m_service.service().addAccount(QStringLiteral("bob"), QStringLiteral("builder"));
    model().setAccountDetails(
        m_bobId, QStringLiteral("Bob"), QStringLiteral("Builder"), QStringLiteral("bob@example.com"));
    // Every account has its "Documents" folder: uploads of shared items go there.
    model().folderIdByCloudPath(m_service.userId(), QStringLiteral("quilm://Documents"), true);
    // This deletes the current database, so it must come after isolateHome(). The user row gets
    // the number the service gave the account.
    if (!testsupport::resetDatabase({ m_service.userId().toInt() }))
        return false;
    CloudProfile::getInstance()->setProperty(CloudProfile::userid, m_service.userId());
    m_user = std::make_unique<User>();
    m_user->setUserId(m_service.userId());
    m_user->setUsername(ServiceFixture::userName);
    m_folderModel = std::make_unique<FolderModelSync>(m_user.get());
    // Qt calls the handler by its name through the meta-object, so openUrl has to remain a slot
    // with that spelling.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openUrl");
    return true;
}

QString ShareFixture::home(const QString& relative) const
{
    return relative.isEmpty() ? m_home.path() : m_home.filePath(relative);
}

ShareDialog* ShareFixture::newDialog(bool withFolderModel)
{
    auto* dialog = new ShareDialog(
        &client(), m_user.get(), withFolderModel ? m_folderModel.get() : nullptr, nullptr, false, nullptr);
    // The short interval keeps a test that waits for the reset from taking long.
    dialog->setCopyLinkResetInterval(50);
    return dialog;
}

// Creates the cloud folder first, because its id goes into both the snapshot and the snapshot's
// root entry. The finished folder is handed to the folder model, and the caller gets a plain
// pointer to it.
SyncFolder* ShareFixture::addSyncFolder(const QString& localPath, const QString& name, const QStringList& files)
{
    QDir().mkpath(localPath);
    const QString folderId
        = model().folderIdByCloudPath(service().userId(), QStringLiteral("quilm://Documents/") + name, true);
    auto* folder = new SyncFolder(localPath, QStringLiteral("quilm://Documents/") + name);
    folder->setName(name);
    Snapshot* snapshot = folder->getSnapshot();
    snapshot->setFolderId(folderId);
    snapshot->getRoot()->setVellumoFolderId(folderId);
    for (const QString& file : files) {
        // Three things agree on a size of 5: the file of five "x" bytes, the document "hello" and
        // the snapshot entry. The contents still differ.
        writeFile(localPath + QLatin1Char('/') + file);
        // For "a/b.txt" the document is named "b.txt" and lies directly in the new cloud folder,
        // while the entry keeps the path "a/b.txt".
        const QString documentId = model().addDocument(folderId, QFileInfo(file).fileName(), "hello");
        SnapshotEntry* entry = snapshot->addEntry(file, 5, QDateTime::currentDateTime());
        entry->setVellumoFolderId(folderId);
        entry->setVellumoDocumentId(documentId);
    }
    m_folderModel->addSyncFolder(folder);
    return folder;
}

// WriteOnly drops what the file held before, so its length is exactly `size` afterwards.
void ShareFixture::writeFile(const QString& path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray(size, 'x'));
}

void ShareFixture::openUrl(const QUrl& url) { opened << url; }

/*
 * Prepares uploads and downloads against a development service: it loads the account's profile,
 * points both transfer managers at the service and offers helpers for local files, stored rows and
 * request results. The managers are singletons that outlive the fixture, so start() clears what an
 * earlier test left in them and the destructor stops their requests before the service goes. A
 * test typically writes files, starts a request through a manager and passes it to outcome().
 */
#include "tests/common/transferfixture.h"

#include "core/cloudprofile.h"
#include "devservice/devxml.h"
#include "store/snapshotentry.h"
#include "store/snapshotentrymanager.h"
#include "store/sqmanager.h"
#include "transfer/downloadmanager.h"
#include "transfer/syncrequest.h"
#include "transfer/uploadmanager.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

TransferFixture::TransferFixture()
    : m_fixture(std::make_unique<ServiceFixture>())
{
}

TransferFixture::~TransferFixture()
{
    // Requests are stopped while the service still exists; after that the service is destroyed,
    // and pending deleteLater() calls are run last.
    UploadManager::getInstance()->abortRequests();
    DownloadManager::getInstance()->abortRequests();
    // The shared manager would carry a segment size set by one test into the next.
    UploadManager::getInstance()->setSegmentSize(0);
    m_fixture.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool TransferFixture::start()
{
    if (!m_dir.isValid() || !m_fixture->start())
        return false;
    reloadProfile();
    const QString host = service().baseUrl().toString();
    // The casts give both pointers the common base type that the braced list needs.
    for (NetworkManager* manager : { static_cast<NetworkManager*>(UploadManager::getInstance()),
             static_cast<NetworkManager*>(DownloadManager::getInstance()) }) {
        manager->abortRequests();
        // A service of an earlier test may have had this port: a connection Qt kept for it would still trust that
        // service's authority, which this one does not share.
        manager->getNetworkAccessManager()->clearConnectionCache();
        manager->setHost(host);
        manager->setUserAgent(QStringLiteral("Vellumo Sync 1.11.9 MAC"));
        manager->setUserInformation(ServiceFixture::userName, m_fixture->ha1());
        manager->setUploadSpeedLimit(20480000, true);
    }
    return true;
}

// Builds the text of a login response from the service's model and has the profile parse it, so no
// request is sent. The profile is cleared first because parsing adds the drives to those already
// there.
void TransferFixture::reloadProfile()
{
    QString drives;
    for (const DevModel::Drive& d : service().model().drives(userId()))
        drives += DevXml::drive(d);
    QByteArray body = (QStringLiteral("<response><pmd:loginResponse><userid>") + userId()
        + QStringLiteral("</userid><drives>") + drives + QStringLiteral("</drives></pmd:loginResponse></response>"))
                          .toUtf8();
    CloudProfile::getInstance()->clear();
    CloudProfile::getInstance()->parseLoginResponse(&body);
}

// Returns a null string when the file cannot be opened or takes fewer bytes than given, so a test
// can check the path.
QString TransferFixture::writeFile(const QString& relativePath, const QByteArray& content) const
{
    const QString path = m_dir.filePath(relativePath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        return QString();
    return path;
}

QByteArray TransferFixture::readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A xorshift generator whose low byte is written at each step. The same seed gives the same bytes,
// and a shorter pattern is the beginning of a longer one. The state must not start at 0, as it
// would stay 0. The size has to fit an int.
QByteArray TransferFixture::pattern(qint64 size, int seed)
{
    QByteArray out(int(size), Qt::Uninitialized);
    quint32 x = 2463534242u ^ quint32(seed);
    for (qint64 i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out[int(i)] = char(x & 0xff);
    }
    return out;
}

QString TransferFixture::md5(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

// The parent must already have its cloud folder id, as the new cloud folder is created below it.
// The entry gets its own id before it is attached and stored, and its path below localRoot then
// gives the directory.
SnapshotEntry* TransferFixture::addFolder(SnapshotEntry* parent, const QString& name, const QString& localRoot)
{
    const QString id = service().model().createFolder(parent->getVellumoFolderId(), name);
    auto* entry = new SnapshotEntry(parent, QString(), name);
    entry->setVellumoFolderId(id);
    SnapshotEntryManager::addChildToParent(parent, entry);
    QDir().mkpath(localRoot + QLatin1Char('/') + entry->getPath(true));
    return entry;
}

QStringList TransferFixture::listing(const QString& dir)
{
    QStringList out;
    // Hidden files are included, so leftovers with a leading dot show up too. The iterator
    // promises no order, hence the sort; a file b in folder a gives "a" and "a/b".
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(dir).relativeFilePath(it.next());
    out.sort();
    return out;
}

// A document a.txt of 3 bytes in folder 101 gives "a.txt 3 101".
QString TransferFixture::documentRow(const QString& documentId)
{
    QSqlQuery q(sqManager::getInstance()->database());
    q.prepare(QStringLiteral("SELECT name, size, folder_id FROM syncfolder_document_table WHERE document_id = ?"));
    q.addBindValue(documentId);
    if (!q.exec() || !q.next())
        return QString();
    return q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString() + QLatin1Char(' ') + q.value(2).toString();
}

// The spies see just what is raised from here on, so call this before the event loop can finish
// the request. The wait ends after 30 seconds. If both signals arrived, "complete" wins.
QString TransferFixture::outcome(SyncRequest* request)
{
    QSignalSpy complete(request, &SyncRequest::syncRequestComplete);
    QSignalSpy failed(request, &SyncRequest::syncRequestFailed);
    if (!QTest::qWaitFor([&] { return !complete.isEmpty() || !failed.isEmpty(); }, 30000))
        return QString();
    return complete.isEmpty() ? QStringLiteral("failed %1").arg(int(request->getErrorCode()))
                              : QStringLiteral("complete");
}

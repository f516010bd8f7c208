/*
 * Drives a ConfigurationManager against the development service, with its dialogs answered from a
 * script. start() builds on TabFixture, which supplies the controller fixture, the user and the
 * folder model, then adds the manager and a dialog override that logs each dialog and takes the
 * next reply. Documents are put into and read from the service's model directly, while folders can
 * be looked up in the user's list or in the local store. After an action, settled() waits for the
 * client's requests to finish before results are compared.
 */
#include "tests/common/documentfixture.h"

#include "config/configurationmanager.h"
#include "core/utility.h"
#include "service/vellumounthreaded.h"
#include "store/snapshot.h"
#include "store/user.h"
#include "store/usermanager.h"
#include "sync/synccontroller.h"
#include "sync/syncfoldermanager.h"
#include "ui/views/foldermodelsync.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QStandardPaths>
#include <QtTest>

DocumentFixture::DocumentFixture()
    : prompt(std::make_unique<ScriptedPrompt>())
    , m_tabs(std::make_unique<TabFixture>())
{
}

// The override captures this object, and the manager holds pointers to the client, user, model and
// controller below m_tabs, so both go before it.
DocumentFixture::~DocumentFixture()
{
    m_runner.reset();
    m_manager.reset();
    m_tabs.reset();
}

bool DocumentFixture::start()
{
    if (!m_tabs->start())
        return false;
    user()->setDeviceName(QStringLiteral("Office"));
    m_manager = std::make_unique<ConfigurationManager>(
        &fx().fixture().client(), user(), &m_tabs->model(), fx().controller(), QStringLiteral("en"));
    // Stands in for running the dialog: it reads what the user would see, then answers. It expects
    // a dialog that has both labels and the check box under these names.
    m_runner = std::make_unique<DialogRunner::Override>([this](QDialog* dialog) {
        Dialog seen;
        seen.windowTitle = dialog->windowTitle();
        seen.title = dialog->findChild<QLabel*>(QStringLiteral("productNameLabel"))->text();
        seen.message = dialog->findChild<QLabel*>(QStringLiteral("label"))->text();
        auto* box = dialog->findChild<QCheckBox*>(QStringLiteral("chbSync"));
        // Nothing here shows the dialog, so isVisible() would be false in any case; isHidden()
        // tells whether the box itself was hidden.
        seen.syncOption = !box->isHidden();
        dialogs << seen;
        // When the script has run out, a default reply is given, so an unexpected dialog does not
        // block the test but still appears in the log.
        const Reply reply = replies.isEmpty() ? Reply() : replies.takeFirst();
        if (reply.untick)
            box->setChecked(false);
        // Runs while the dialog is still unanswered, so a test can change things between the
        // question and the reply.
        if (reply.meanwhile)
            reply.meanwhile();
        return reply.result;
    });
    QDir().mkpath(pictures());
    return true;
}

// release() empties the pointer, so the destructor does not delete the manager again and a second
// call finds nothing to do. The deletion is posted and then carried out at once, before this
// returns.
void DocumentFixture::dropManager()
{
    if (ConfigurationManager* manager = m_manager.release())
        manager->deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString DocumentFixture::home() const { return QDir::homePath(); }

QString DocumentFixture::pictures() const { return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation); }

SyncFolder* DocumentFixture::ownFolder(const QString& name, SyncFolder::FolderMethod method)
{
    SyncFolder* folder = fx().addFolder(name, method);
    // Where the web may ask for folders: below the home folder.
    const QString path = home() + QLatin1Char('/') + name;
    QDir().mkpath(path);
    // addFolder() placed the folder in the fixture's own directory; from here on it points to the
    // one below home.
    SyncFolderManager::setLocalPath(folder, path);
    folder->setFolderNotSyncedToXml(true);
    return folder;
}

SyncFolder* DocumentFixture::otherFolder(const QString& cloudPath, const QString& folderId, const QString& owner)
{
    SyncFolder* folder = m_tabs->model().addSyncFolder(cloudPath.section(QLatin1Char('/'), -1), cloudPath, true);
    if (folder) {
        folder->getSnapshot()->setFolderId(folderId);
        folder->setOtherDeviceOwner(owner);
    }
    return folder;
}

SyncFolder* DocumentFixture::byCloudPath(const QString& cloudPath) const
{
    for (SyncFolder* folder : m_tabs->fx().user()->getFolders()) {
        if (folder->getVellumoPath() == cloudPath)
            return folder;
    }
    return nullptr;
}

QStringList DocumentFixture::cloudPaths() const
{
    QStringList list;
    for (SyncFolder* folder : m_tabs->fx().user()->getFolders())
        list << folder->getVellumoPath();
    return list;
}

// Loads the folders into a fresh user, so the lines show what was saved and not the list in
// memory, for example "/home/Pics|active".
QStringList DocumentFixture::storedFolders() const
{
    User fresh;
    fresh.setUserId(m_tabs->fx().user()->getUserId());
    UserManager::loadUserSyncFolders(&fresh);
    QStringList list;
    for (SyncFolder* folder : fresh.getFolders()) {
        list << folder->getPath()
                + (folder->isInactivated() ? QStringLiteral("|inactivated") : QStringLiteral("|active"));
    }
    return list;
}

// A QMap iterates in key order, so the attributes come out sorted however the test inserted them.
// Their values are escaped here; rootAttributes is inserted as it is and has to be valid XML
// already.
QByteArray DocumentFixture::document(const QList<QMap<QString, QString>>& elements, const QString& rootAttributes)
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sync version=\"1.11.9\"")
        + (rootAttributes.isEmpty() ? QString() : QLatin1Char(' ') + rootAttributes) + QStringLiteral(">\n");
    for (const auto& attributes : elements) {
        text += QStringLiteral("  <syncfolder");
        for (auto it = attributes.begin(); it != attributes.end(); ++it)
            text += QLatin1Char(' ') + it.key() + QStringLiteral("=\"") + Utility::entityifyAttribute(it.value())
                + QLatin1Char('"');
        text += QStringLiteral("/>\n");
    }
    return (text + QStringLiteral("</sync>\n")).toUtf8();
}

QString DocumentFixture::devicesId()
{
    return model().folderIdByCloudPath(fx().fixture().userId(), QStringLiteral("lib://Devices"));
}

// An existing document of that name is removed first, so the new content replaces it instead of
// standing beside it.
void DocumentFixture::putDocument(const QString& name, const QByteArray& content)
{
    if (const auto existing = model().documentByName(devicesId(), name))
        model().removeDocument(existing->id);
    model().addDocument(devicesId(), name, content, QDateTime(), QDateTime(), QStringLiteral("application/xml"));
}

QByteArray DocumentFixture::storedDocument(const QString& name)
{
    const auto found = model().documentByName(devicesId(), name);
    // The marker tells a missing document from an empty one.
    return found ? model().streamData(found->id, QStringLiteral("1")) : QByteArray("(none)");
}

int DocumentFixture::answered(const char* soapAction) const
{
    return m_tabs->fx().fixture().answered(DevMatch::soap(QString::fromLatin1(soapAction))).size();
}

// Returns false when requests are still open after 20 seconds. Pending deletions need the extra
// call, because processEvents() does not carry out deferred deletes.
bool DocumentFixture::settled()
{
    VellumoUnthreaded& client = fx().fixture().client();
    const bool done = QTest::qWaitFor([&client] { return client.getRequests().isEmpty(); }, 20000);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return done;
}

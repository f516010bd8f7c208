/*
 * Builds a logged-in follower beside a second account that shares, and catches web pages the
 * program would open in a browser. FollowFixture::start() brings up the service, fills the
 * process-wide account profile, resets the database and then makes the user, the folder model and
 * the controller, each resting on the one before. share() and dialog() work on what start() made,
 * so they come after it has returned true.
 */
#include "tests/common/followfixture.h"

#include "core/cloudprofile.h"
#include "store/user.h"
#include "sync/synccontroller.h"
#include "tests/common/portsupport.h"
#include "tests/common/testsupport.h"
#include "ui/share/followwebsharedialog.h"
#include "ui/views/foldermodelsync.h"

#include <QDesktopServices>

OpenedPages::OpenedPages()
{
    // Handlers belong to the process, not to this object, so the destructor has to unset both;
    // otherwise a later openUrl would be sent to a destroyed receiver.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openUrl");
}

OpenedPages::~OpenedPages()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

FollowFixture::FollowFixture()
    : m_service(std::make_unique<ServiceFixture>())
{
}

FollowFixture::~FollowFixture()
{
    // The dialog holds plain pointers to the user, the client, the folder model and the
    // controller, so it goes first. The client comes from the service fixture, which therefore
    // goes last.
    m_dialog.reset();
    m_controller.reset();
    m_folderModel.reset();
    // The folders the model added go with the user's list.
    m_user.reset();
    m_service.reset();
    CloudProfile::getInstance()->clear();
}

bool FollowFixture::isolate(const QTemporaryDir& home) { return testsupport::isolateHome(home); }

bool FollowFixture::start()
{
    if (!m_service->start())
        return false;
    m_bobId = service().addAccount(QStringLiteral("bob"), QStringLiteral("pw"));
    model().setAccountDetails(m_bobId, QStringLiteral("Bob"), QStringLiteral("Builder"), QString());
    portsupport::loadProfile(service(), m_service->userId());
    if (!testsupport::resetDatabase({ m_service->userId().toInt() }))
        return false;
    m_user = std::make_unique<User>();
    m_user->setUserId(m_service->userId());
    m_user->setUsername(ServiceFixture::userName);
    m_folderModel = std::make_unique<FolderModelSync>(m_user.get());
    m_controller = std::make_unique<SyncController>(m_user.get(), m_folderModel.get());
    return true;
}

QString FollowFixture::webAddress() const { return m_service->service().webUrl().toString(); }

QString FollowFixture::share(const QString& name, const QString& access, const QString& password, bool file)
{
    // The drive is dereferenced unchecked: bob's account must exist, which start() sees to.
    const QString root = model().drive(m_bobId, QStringLiteral("quilm"))->rootFolderId;
    // Hashing the share's name gives differently named shares their own folders, short of a hash
    // collision.
    const QString folder = model().createFolder(root, QStringLiteral("f") + QString::number(qHash(name)));
    DevModel::WebShare w;
    w.ownerId = m_bobId;
    w.name = name;
    w.access = access;
    w.password = password;
    w.visibility = QStringLiteral("private");
    w.folderId = folder;
    if (file)
        w.documentId = model().addDocument(folder, QStringLiteral("a.txt"), "alpha");
    return model().addWebShare(w);
}

FollowWebshareDialog* FollowFixture::dialog()
{
    // Made on the first call and kept, so later calls in a test get the same dialog with its
    // state.
    if (!m_dialog)
        m_dialog = std::make_unique<FollowWebshareDialog>(
            m_user.get(), &client(), m_folderModel.get(), m_controller.get(), false, nullptr);
    return m_dialog.get();
}

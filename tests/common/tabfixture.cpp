/*
 * Puts a folder grid model on top of the controller fixture and catches the URLs the desktop is
 * asked to open. start() creates the model and connects the controller's folder model to it
 * through forwardTo, so model(), folder() and names() need a successful start().
 */
#include "tests/common/tabfixture.h"

#include "store/user.h"
#include "ui/views/foldermodelsync.h"

#include <QCoreApplication>
#include <QDesktopServices>

TabFixture::TabFixture()
{
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open");
}

TabFixture::~TabFixture()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // The model is missing when start() failed. Otherwise forwardTo is a plain pointer to it and
    // must be cleared before the model is destroyed.
    if (m_model)
        m_fx.folderModel().forwardTo = nullptr;
    m_fx.flush();
    // Runs pending deleteLater() calls now, while the grid model still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_model.reset();
}

bool TabFixture::start()
{
    if (!m_fx.start())
        return false;
    m_model = std::make_unique<FolderModelSync>(m_fx.user());
    m_fx.folderModel().forwardTo = m_model.get();
    return true;
}

SyncFolder* TabFixture::folder(const QString& path, const QString& name, SyncFolder::FolderType type, bool otherDevice)
{
    const QString cloud = type == SyncFolder::FavoriteFolder ? QStringLiteral("Favorites://bob/") + name
                                                             : QStringLiteral("quilm://Sync/") + name;
    auto* made = new SyncFolder(path, cloud);
    made->setName(name);
    made->setFolderType(type);
    made->setOtherDeviceFolder(otherDevice);
    if (type == SyncFolder::FavoriteFolder)
        made->setFavoriteSharingUser(QStringLiteral("bob"));
    // m_fx gets the folder before the grid is asked, so it has it even when addSyncFolder()
    // refuses and the result is null.
    m_fx.own(made);
    return m_model->addSyncFolder(made) ? made : nullptr;
}

QStringList TabFixture::names() const
{
    QStringList list;
    for (int i = 0; i < m_model->getFolderCount(); ++i)
        list << m_model->getFolder(i)->getName();
    return list;
}

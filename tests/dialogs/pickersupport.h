/*
 * Helpers that give a SelectFolderDialog test a running development service and a way to look into
 * the dialog's tree. Service fills one drive with folders, then feeds CloudProfile a login reply
 * built from the same model, so the profile and the service agree unless a test asks for
 * otherDrive(). The free functions find tree items by path, read them or click them. The profile
 * and the folder cache are shared instances that outlive a fixture, so stop() belongs at the end
 * of each test that called start().
 */
#ifndef VELLUMO_TESTS_DIALOGS_PICKERSUPPORT_H
#define VELLUMO_TESTS_DIALOGS_PICKERSUPPORT_H

#include "core/cloudprofile.h"
#include "core/cloudselectfoldercache.h"
#include "devservice/devxml.h"
#include "tests/common/servicefixture.h"
#include "ui/dialogs/filefoldertreeitem.h"
#include "ui/dialogs/selectfolderdialog.h"

#include <QTreeWidget>
#include <QtTest>

#include <memory>

// A development service with a small drive tree for the folder picker:
//   quilm://  Documents (Work (Deep)), Music, Groups, Zeta, alpha
namespace pickersupport {

// Everything but start() and stop() dereferences fixture, which is null before start() and again
// after stop(). The three ids are filled by start() and keep their old text after stop().
struct Service {
    std::unique_ptr<ServiceFixture> fixture;
    QString rootId;
    QString documentsId;
    QString workId;

    bool start()
    {
        fixture = std::make_unique<ServiceFixture>();
        if (!fixture->start())
            return false;
        DevModel& model = fixture->service().model();
        rootId = fixture->rootId(QStringLiteral("quilm"));
        documentsId = model.createFolder(rootId, QStringLiteral("Documents"));
        workId = model.createFolder(documentsId, QStringLiteral("Work"));
        model.createFolder(workId, QStringLiteral("Deep"));
        // Neither sorted nor alike in case: a case-sensitive sort puts Zeta before alpha, a
        // case-insensitive one puts alpha first.
        for (const char* name : { "Music", "Groups", "Zeta", "alpha" })
            model.createFolder(rootId, QString::fromLatin1(name));
        setProfile({ QStringLiteral("quilm"), QStringLiteral("lib") });
        return true;
    }

    DevModel::Drive drive(const QString& sysname) const
    {
        // The lookup's result is dereferenced unchecked, so sysname must be a drive the fixture's
        // user has.
        return *fixture->service().model().drive(fixture->userId(), sysname);
    }
    // The library drive under another name and system: the profile offers it as that drive, the service answers
    // with the library's folders.
    DevModel::Drive otherDrive(const QString& sysname, const QString& name, const QString& system) const
    {
        // A copy, so the model is left alone. It keeps the library's rootFolderId, which is why
        // opening it leads to the library's folders.
        DevModel::Drive d = drive(QStringLiteral("lib"));
        d.sysname = sysname;
        d.name = name;
        d.system = system;
        return d;
    }
    void setProfile(const QStringList& sysnames)
    {
        QList<DevModel::Drive> drives;
        for (const QString& sysname : sysnames)
            drives << drive(sysname);
        setProfile(drives);
    }
    // The profile's drives in the order given, as a login would list them.
    void setProfile(const QList<DevModel::Drive>& drives)
    {
        QString xml;
        for (const DevModel::Drive& d : drives)
            xml += DevXml::drive(d);
        QByteArray reply = (QStringLiteral("<r><pmd:loginResponse><userid>") + fixture->userId()
            + QStringLiteral("</userid><drives>") + xml + QStringLiteral("</drives></pmd:loginResponse></r>"))
                               .toUtf8();
        // Emptied first, so that a second call replaces the drives of the first instead of mixing
        // with them.
        CloudProfile::getInstance()->clear();
        CloudProfile::getInstance()->parseLoginResponse(&reply);
    }

    VellumoUnthreaded* client() { return &fixture->client(); }
    // Equal counts before and after a step show that the step got no folder listing from the
    // service.
    int folderRequests() const { return fixture->answered(DevMatch::soap(QStringLiteral("getFolderXML"))).size(); }
    int favoriteRequests() const
    {
        return fixture->answered(DevMatch::rest(QStringLiteral("GET"), QStringLiteral("/v1/users/*/favorites/")))
            .size();
    }

    void stop()
    {
        // The shared cache and profile are not part of the fixture, so resetting it would leave
        // them filled for the next test.
        CloudSelectFolderCache::getInstance()->clear();
        fixture.reset();
        CloudProfile::getInstance()->clear();
    }
};

// Callers use the result unchecked, so the dialog must already hold its tree widget.
inline QTreeWidget* tree(SelectFolderDialog* dialog)
{
    return dialog->findChild<QTreeWidget*>(QStringLiteral("treeWidgetFileList"));
}

// Depth first, a parent before its children, on an exact path. Each item must be a
// FileFolderTreeItem, as the cast is unchecked. A folder whose parent has not been filled yet is
// not in the tree and gives null.
inline FileFolderTreeItem* findIn(QTreeWidgetItem* item, const QString& path)
{
    auto* folder = static_cast<FileFolderTreeItem*>(item);
    if (folder->getVellumoPath() == path)
        return folder;
    for (int i = 0; i < item->childCount(); ++i) {
        if (FileFolderTreeItem* found = findIn(item->child(i), path))
            return found;
    }
    return nullptr;
}

inline FileFolderTreeItem* item(SelectFolderDialog* dialog, const QString& path)
{
    QTreeWidget* t = tree(dialog);
    for (int i = 0; i < t->topLevelItemCount(); ++i) {
        if (FileFolderTreeItem* found = findIn(t->topLevelItem(i), path))
            return found;
    }
    return nullptr;
}

// False both for a folder that is not in the tree and for one whose children are still to come.
inline bool loaded(SelectFolderDialog* dialog, const QString& path)
{
    FileFolderTreeItem* it = item(dialog, path);
    return it && it->childrenAreLoaded();
}

inline QString currentPath(SelectFolderDialog* dialog)
{
    auto* current = static_cast<FileFolderTreeItem*>(tree(dialog)->currentItem());
    return current ? current->getVellumoPath() : QStringLiteral("<none>");
}

// A click on a cloud item: it becomes the current item, then the picker hears the click.
inline void click(SelectFolderDialog* dialog, QTreeWidgetItem* target)
{
    tree(dialog)->setCurrentItem(target);
    dialog->onCloudClicked(tree(dialog)->currentIndex());
}

// Direct children only, in tree order, by shown text and not by path.
inline QStringList childTexts(QTreeWidgetItem* parent)
{
    QStringList texts;
    for (int i = 0; i < parent->childCount(); ++i)
        texts << parent->child(i)->text(0);
    return texts;
}

} // namespace pickersupport

#endif // VELLUMO_TESTS_DIALOGS_PICKERSUPPORT_H

#ifndef VELLUMO_TESTS_COMMON_TABFIXTURE_H
#define VELLUMO_TESTS_COMMON_TABFIXTURE_H

#include "sync/syncfolder.h"
#include "tests/common/controllerfixture.h"

#include <QList>
#include <QObject>
#include <QUrl>

#include <memory>

class FolderModelSync;

// The sync controller of ControllerFixture with the user's folder grid model on top, wired as the main window
// wires them (the controller's removals take folders out of the grid), and a catcher of what the desktop was
// asked to open (web pages and local folders).
class TabFixture : public QObject {
    Q_OBJECT

public:
    TabFixture();
    ~TabFixture() override;
    bool start();

    ControllerFixture& fx() { return m_fx; }
    FolderModelSync& model() { return *m_model; }

    // A folder in the user's list at path (not made on disk), named name, stored; active unless it is another
    // device's. Its cloud path is "quilm://Sync/<name>", or "Favorites://bob/<name>" for a favourite.
    SyncFolder* folder(const QString& path, const QString& name, SyncFolder::FolderType type = SyncFolder::NormalFolder,
        bool otherDevice = false);
    // The names of the grid's folders in grid order.
    QStringList names() const;

    // What the desktop was asked to open, oldest first.
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }

private:
    ControllerFixture m_fx;
    std::unique_ptr<FolderModelSync> m_model;
};

#endif // VELLUMO_TESTS_COMMON_TABFIXTURE_H

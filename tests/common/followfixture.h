#ifndef VELLUMO_TESTS_COMMON_FOLLOWFIXTURE_H
#define VELLUMO_TESTS_COMMON_FOLLOWFIXTURE_H

#include "tests/common/servicefixture.h"

#include <QList>
#include <QObject>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

class FolderModelSync;
class FollowWebshareDialog;
class SyncController;
class User;

// Keeps the addresses the program asked the desktop to open, instead of opening them.
class OpenedPages : public QObject {
    Q_OBJECT
public:
    OpenedPages();
    ~OpenedPages() override;
    QList<QUrl> pages;

public slots:
    void openUrl(const QUrl& url) { pages << url; }
};

// Two accounts on the development service: "bob" shares, the fixture's own account ("ada") follows. The follower
// is the logged-in user (profile, database, User with a folder model and a sync controller); its documents folder
// lies in a temporary home. Call isolate() once per test program, before anything reads the standard paths.
class FollowFixture {
public:
    FollowFixture();
    ~FollowFixture();
    static bool isolate(const QTemporaryDir& home);
    bool start();

    ServiceFixture& fixture() { return *m_service; }
    DevService& service() { return m_service->service(); }
    DevModel& model() { return m_service->service().model(); }
    VellumoUnthreaded& client() { return m_service->client(); }
    User* user() { return m_user.get(); }
    FolderModelSync* folderModel() { return m_folderModel.get(); }
    SyncController* controller() { return m_controller.get(); }
    QString bobId() const { return m_bobId; }
    QString webAddress() const;

    // A share of bob's over a new folder (or, with `file`, over a new document in it); returns the share's id.
    QString share(const QString& name, const QString& access = QStringLiteral("read"),
        const QString& password = QString(), bool file = false);
    // A dialog as the main window makes it: not frameless, no parent.
    FollowWebshareDialog* dialog();

    OpenedPages opened;

private:
    std::unique_ptr<ServiceFixture> m_service;
    std::unique_ptr<User> m_user;
    std::unique_ptr<FolderModelSync> m_folderModel;
    std::unique_ptr<SyncController> m_controller;
    std::unique_ptr<FollowWebshareDialog> m_dialog;
    QString m_bobId;
};

#endif // VELLUMO_TESTS_COMMON_FOLLOWFIXTURE_H

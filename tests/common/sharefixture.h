#ifndef VELLUMO_TESTS_COMMON_SHAREFIXTURE_H
#define VELLUMO_TESTS_COMMON_SHAREFIXTURE_H

#include "tests/common/scriptedprompt.h"
#include "tests/common/servicefixture.h"

#include <QObject>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

class FolderModelSync;
class ShareDialog;
class SyncFolder;
class User;

// What a share window needs, as the main window hands it over: a logged-in client of a development service
// with a second account ("bob", bob@example.com), the user, a folder model, and the pages the window opens in
// the browser kept instead of opened. Prompts are answered by `prompt`.
class ShareFixture : public QObject {
    Q_OBJECT
public:
    ShareFixture();
    ~ShareFixture() override;

    // Starts the service, logs in and makes the home, database and model; false when any step failed.
    bool start();

    ServiceFixture& service() { return m_service; }
    DevModel& model() { return m_service.service().model(); }
    VellumoUnthreaded& client() { return m_service.client(); }
    User* user() { return m_user.get(); }
    FolderModelSync* folderModel() { return m_folderModel.get(); }
    QString bobId() const { return m_bobId; }
    QString home(const QString& relative = QString()) const;

    // A new window as the main window makes it (compact false, no parent).
    ShareDialog* newDialog(bool withFolderModel = true);
    // A sync folder at the local path paired with a new cloud folder below "quilm://Documents", its snapshot
    // holding the root's id; files listed get entries with new documents.
    SyncFolder* addSyncFolder(const QString& localPath, const QString& name, const QStringList& files = {});
    // A file with `size` bytes; its folders are made.
    static void writeFile(const QString& path, qint64 size = 5);
    QString cloudFolder(const QString& cloudPath) { return model().folderIdByCloudPath(service().userId(), cloudPath); }

    ScriptedPrompt prompt;
    QList<QUrl> opened;

public slots:
    void openUrl(const QUrl& url);

private:
    QTemporaryDir m_home;
    ServiceFixture m_service;
    QString m_bobId;
    std::unique_ptr<User> m_user;
    std::unique_ptr<FolderModelSync> m_folderModel;
};

#endif // VELLUMO_TESTS_COMMON_SHAREFIXTURE_H

#ifndef VELLUMO_TESTS_COMMON_DOCUMENTFIXTURE_H
#define VELLUMO_TESTS_COMMON_DOCUMENTFIXTURE_H

#include "sync/syncfolder.h"
#include "tests/common/scriptedprompt.h"
#include "tests/common/tabfixture.h"
#include "ui/views/dialogrunner.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class ConfigurationManager;

// The configuration manager of a user called "Office" (its document "Office.xml"), over TabFixture's sync
// controller and folder grid, with the development service's "Devices" folder. The folder dialogs it opens are
// answered from a queue (Rejected when it is empty) and remembered; its message boxes go to `prompt`.
class DocumentFixture : public QObject {
    Q_OBJECT

public:
    struct Dialog {
        QString windowTitle;
        QString title;
        QString message;
        bool syncOption = false;
    };
    struct Reply {
        int result = 0;
        bool untick = false; // clears the sync check box first
        std::function<void()> meanwhile; // runs while the dialog is open
    };

    DocumentFixture();
    ~DocumentFixture() override;
    bool start();

    TabFixture& tabs() { return *m_tabs; }
    ControllerFixture& fx() { return m_tabs->fx(); }
    ConfigurationManager& manager() { return *m_manager; }
    // Lets the manager go as a logout does (deleteLater), and runs the deferred deletion at once, as the event
    // loop of a question open at that moment would.
    void dropManager();
    User* user() { return fx().user(); }
    DevModel& model() { return fx().model(); }
    QString home() const;
    QString pictures() const;

    // A folder of this device at home()/name with its own cloud folder "quilm://<name>", stored and active, not
    // yet confirmed by any document (as after a login).
    SyncFolder* ownFolder(const QString& name, SyncFolder::FolderMethod method = SyncFolder::HotsyncMethod);
    // Another device's folder as a fetched document adds it.
    SyncFolder* otherFolder(const QString& cloudPath, const QString& folderId, const QString& owner);
    SyncFolder* byCloudPath(const QString& cloudPath) const;
    QStringList cloudPaths() const;
    // The folders a new window on the same database would load: "path|inactivated".
    QStringList storedFolders() const;

    // <sync> with the elements, each a list of attribute=value pairs.
    static QByteArray document(
        const QList<QMap<QString, QString>>& elements, const QString& rootAttributes = QString());

    QString devicesId();
    void putDocument(const QString& name, const QByteArray& content);
    QByteArray storedDocument(const QString& name);
    int answered(const char* soapAction) const;
    // Waits until every request sent through the shared client has been answered and released.
    bool settled();

    QList<Reply> replies;
    QList<Dialog> dialogs;
    std::unique_ptr<ScriptedPrompt> prompt;

private:
    std::unique_ptr<TabFixture> m_tabs;
    std::unique_ptr<ConfigurationManager> m_manager;
    std::unique_ptr<DialogRunner::Override> m_runner;
};

#endif // VELLUMO_TESTS_COMMON_DOCUMENTFIXTURE_H

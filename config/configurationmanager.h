#ifndef VELLUMO_CONFIG_CONFIGURATIONMANAGER_H
#define VELLUMO_CONFIG_CONFIGURATIONMANAGER_H

#include <QByteArray>
#include <QDomElement>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

class CloudFileInfo;
class CloudFolder;
class FolderModelSync;
class SnapshotEntry;
class SyncController;
class SyncFolder;
class SyncRequest;
class SyncRequestCreateFolder;
class User;
class VellumoRequest;
class VellumoUnthreaded;

// Keeps this device's configuration document in the "Devices" folder of the library drive "lib": finds or
// creates that folder, lists the devices' documents, checks that a device name is free, saves this device's
// document (creating it when the service has none yet), saves a document it is given, and removes old ones.
//
// Every request goes through the window's shared client, whose answer signals reach every listener; an answer
// or failure is taken only when the request being dispatched is one this manager sent and still waits for.
// Listings carry a temporary entry whose path is the operation's tag ("0" device list, "4" device list after a
// folder removal, "1" save, "2" removal, "3" name check). GUI thread only.
class ConfigurationManager : public QObject {
    Q_OBJECT
public:
    ConfigurationManager(VellumoUnthreaded* client, User* user, FolderModelSync* folderModel,
        SyncController* syncController, QString language, QObject* parent = nullptr);
    ~ConfigurationManager() override;

    void executeUpdateDeviceList(bool afterRemoval, QString cloudPath, QString folderId);
    // Asks whether the document a device of this name would be saved under exists already. Answers with
    // deviceNameOk, with the client's deviceXmlLoaded (the existing document, whose owner the caller checks) or
    // with checkDeviceNameFailed.
    void checkDeviceName(QString name);
    void executeUploadConfigFile();
    void executeChangeDeviceConfigFile(QString fileName, QString xml);
    void executeRemoveOldConfigFile(QString name);
    void checkConfigFiles(CloudFolder* folder, QString cloudPath, QString folderId);
    void onFolderDeviceList(CloudFolder* folder, int totalResult);

    // The name this device's document is saved under: the device name made valid, and ".xml".
    QString getConfigFileName() const;
    static QString configFileName(const QString& deviceName);
    // The name to try when a device name belongs to another device: a trailing "(n)" counts on, any other name
    // gets "(1)". Office, Office(1), Office(2); Mac2015, Mac2015(1).
    static QString nextNumberedName(const QString& deviceName);
    CloudFolder* getDeviceFolder() const { return deviceFolder; }
    QString getLastConfigXml() const { return lastConfigXml; }
    bool isBusy() const { return busy; }
    void setBusy(bool value) { busy = value; }
    QMutex* getMutex() { return &mutex; }
    QString getLanguage() const { return language; }
    bool isNameCheckWaiting() const { return !requestDeviceNameCheckVellumo.isNull(); }

    // Asks the user to confirm one change a document asked for (RemoteDialog); true when OK was pressed.
    bool openRemoteDialog(QString& language, QString& message, QString& title, QString& extra, bool extraFlag,
        QString folderName, bool showSyncOption);
    // Whether a folder a document asks for may be added at localPath, asking the user where it touches a sync
    // folder. A folder inside another one is refused and remembered, so the caller can offer to sync the outer
    // one instead.
    bool validateAddRemoteFolder(QString localPath, QString name);
    bool showMessageBox(QString title, QString text, QString informativeText, bool withCancel);

signals:
    void configFailed(bool createFolder, bool saveFile);
    void deviceFolderNotFound(QString folderName);
    void deviceDriveNotFound(QString driveName);
    void fileSaveFailure(bool internetConnectionLost, bool writeLocked);
    void deviceNameOk(QString deviceName);
    void checkDeviceNameFailed();
    void onSyncNow();
    void fileSaveSuccess();
    void executeSyncNow(SyncFolder* folder);
    void folderAdded(SyncFolder* folder, bool shareQuestion);
    void updateDevice(CloudFolder* deviceFolder, int totalResult);
    // Whoever asked: lets the window tell its own checks' answers from a plain listing's.
    void deviceNameCheckStarted(QString deviceName);

public slots:
    void onDeviceListToCheck(QDomElement element);
    void onCheckDeviceNameFailed();
    void onFolderFolderList(QDomElement elem, SnapshotEntry* tmp, QString folderId);
    void onFolderList(
        QDomElement element, SnapshotEntry* tmp, int totalResult, int startIndex, int itemsPerPage, QString folderId);
    void onFolderListFailed(bool internetConnectionLost, bool driveNotFound, bool authenticationfailure, bool notFound);
    // A device document fetched from "Devices": another device's folders are shown as that device's, this
    // device's own document may ask to take folders up, and folders the document no longer lists go.
    void onGetAllConfigXmlRequestLoaded(
        QByteArray response, QString url, QString removeFolder = QStringLiteral("false"));
    // A document from the web pages applied to this device: "true" the pre-install document at a first
    // installation, "" the pre-install document added later, "false" a document whose removals are carried out.
    void onGetConfigXmlRequestLoaded(QByteArray byteArray, QString preinstall = QStringLiteral("false"));
    void onConfigurationXmlChanged(CloudFileInfo* file);
    void onCheckConfigForRemove(QByteArray response, QString url, QString cPath, QString id);
    void onFileSaveFailed(QString errcode, bool internetConnectionLost, bool driveWriteLocked);
    void onFileCreated();
    void onFileCreateFailure(bool internetConnectionLost, bool driveWriteLocked);
    void onCreateFolderSuccess(SyncRequest* request);
    void onCreateFolderFailed(SyncRequest* request);

private slots:
    void onFoundInitFile();

private:
    // The way an operation reaches the Devices folder.
    enum class Route { Known, DriveMissing, Lookup };
    Route route() const;
    VellumoRequest* listDriveRoot(SnapshotEntry* entry, bool byPath);
    VellumoRequest* listDevices(SnapshotEntry* entry);
    VellumoRequest* adopt(VellumoRequest* request);
    void releaseWhenDispatched(QPointer<VellumoRequest> request);
    void saveOwnDocument();
    void saveGivenDocument(const QString& fileName, const QString& xml);
    void endOwnSave();
    void createDevicesFolder(const QString& tag);
    void dropEntry(VellumoRequest* request);
    void replaceDeviceFolder(CloudFolder* folder);
    bool isDispatching(const QPointer<VellumoRequest>& marker) const;

    VellumoUnthreaded* client;
    User* user;
    CloudFolder* deviceFolder = nullptr;
    QPointer<VellumoRequest> requestListVellumo;
    QPointer<VellumoRequest> requestDeviceNameCheckVellumo;
    QPointer<VellumoRequest> requestFileSaveVellumo;
    QPointer<VellumoRequest> requestOtherDeviceFileSaveVellumo;
    QPointer<VellumoRequest> requestFileRemoveVellumo;
    SyncRequestCreateFolder* requestCreateFolder = nullptr;
    FolderModelSync* folderModel;
    SyncController* syncController;
    QList<QPointer<SyncFolder>> enclosingFolders;
    QMutex mutex;
    bool addingFolders = false;
    bool busy = false;
    QString language;
    QString driveName;
    QString devicesFolderName;
    QString lastConfigXml;
    int pendingRemoveChecks = 0;
    QString checkedFileName;
    QString documentBeingChanged;
    bool iPhoneCameraOffer = false;
    bool iPadCameraOffer = false;
    bool androidCameraOffer = false;
    bool iPodCameraOffer = false;

    // Every request sent and not yet dispatched (aborted when the manager goes).
    QList<QPointer<VellumoRequest>> m_sent;
    // The tags of the operations that found no Devices folder and wait for its creation.
    QStringList m_creationTags;
    bool m_uploadAfterListing = false;
    // The fetch of the existing document of a checked name.
    QPointer<VellumoRequest> m_takenFetch;
    // The own document that an upload asked for while a save was under way; sent once that save ends.
    bool m_uploadAgain = false;
    QString m_sentXml;
    // Given documents waiting for the Devices folder to be found, and the lookup that finds it.
    QList<QPair<QString, QString>> m_pendingGiven;
    QPointer<VellumoRequest> m_givenLookup;
    // Saves of given documents under way, by request, with their file names.
    QHash<VellumoRequest*, QString> m_givenSaves;

    // Reading and applying documents.
    bool isBeingChanged(const QString& documentName) const;
    void takeUpFolder(SyncFolder* folder, const QString& localPath, bool active);
    void takeUpForPictures(QPointer<SyncFolder> folder, const QString& cloudPath);
    void takeUpFromWeb(QPointer<SyncFolder> folder, const QString& cloudPath);
    // A folder of another device moved into the user's pictures folder under its cloud name. With askFirst the
    // answer decides whether it syncs; otherwise it syncs at once and a No only inactivates it.
    void takeUpIntoPictures(
        QPointer<SyncFolder> folder, const QString& cloudPath, bool askFirst, QString title, QString message);
    void removeListed(const QList<QPointer<SyncFolder>>& removals, QString* lastRemovedName);
    bool* cameraOffer(const QString& name);
    void offerPicturesFolder(const QDomElement& element);
    void addOtherDeviceFolder(const QDomElement& element, const QString& owner);
    int addRequestedFolders(QList<QDomElement>& addList, QList<QPointer<SyncFolder>>* syncNowList, QString* lastName,
        QString* lastPath, QString* lastNamePart);
    void askAboutEnclosingFolders(const QString& lastNamePart);
    // Documents the removal check rewrote and whose new copy is still being saved: a fetch meanwhile brings the
    // old copy.
    QSet<QString> m_rewrittenSaving;
};

#endif // VELLUMO_CONFIG_CONFIGURATIONMANAGER_H

#ifndef VELLUMO_STORE_USER_H
#define VELLUMO_STORE_USER_H

#include <QDateTime>
#include <QDomDocument>
#include <QList>
#include <QSize>
#include <QString>
#include <QTime>

#include <functional>

class QXmlStreamWriter;
class Snapshot;
class SyncFolder;

// The logged-in account's settings and its sync folders in display order; one per process. Not locked: the GUI
// thread and the sync thread keep their calls apart (the folder model and the controller hold their own mutexes
// around list changes). A folder the list takes is the user's: removing it hands it back to the caller (who deletes
// it), and the folders still listed go with the user. A refused folder stays with the caller.
class User {
public:
    User();
    // Deletes the listed folders; their threads, if any, have stopped by now (the window stops them first).
    ~User();
    User(const User&) = delete;
    User& operator=(const User&) = delete;

    void setUserId(const QString& userId);
    const QString& getUserId() const;
    void setUsername(const QString& userName);
    const QString& getUsername() const;
    // The login credential handed to the service client; never written anywhere by this class.
    void setPassword(const QString& password);
    const QString& getPassword() const;
    void setDeviceName(const QString& deviceName);
    const QString& getDeviceName() const;
    void setLocalVellumoFolderPath(const QString& path);
    const QString& getLocalVellumoFolderPath() const;
    // The old XML settings file: "<user name>.xml" in the data folder.
    void setFilepath(const QString& path);
    QString getFilepath();

    // mode 0 is daily, anything else weekly; the values are kept as given.
    void setScheduler(int mode, int hour, int day);
    bool schedulerIsDaily() const;
    // Invalid when the stored hour is outside 0..23.
    QTime getSchedulerTime() const;
    // 0 for a daily schedule, whatever is stored.
    int getSchedulerDay() const;
    void setUseScheduler(bool use);
    bool useScheduler() const;

    void setLastRun(QDateTime lastRun);
    QDateTime getLastRun() const;
    bool hasSynchronized() const;
    void setCreationTime(QDateTime created);
    QDateTime getCreationTime() const;
    void setUnfinishedSync(bool unfinished);
    bool hasUnfinishedSync() const;
    void setSpeedlimitType(const QString& type);
    QString getSpeedlimitType();
    void setCustomSpeed(int speed);
    int getCustomSpeed();
    void setPreferredWindowSize(int width, int height);
    QSize getPreferredWindowSize();
    // What a logout forgets; identity, schedule, times, paths and folders stay.
    void resetUser();

    // Folder list. addFolder and addFolderAtPos refuse a folder whose local and cloud paths both equal a listed
    // one's (answering 0); otherwise they answer the number listed before the call.
    int addFolder(SyncFolder* folder);
    int addFolderAtPos(SyncFolder* folder, int pos);
    void removeFolder(int index);
    void sortFolders();
    int getFolderCount() const;
    SyncFolder* getFolder(int index) const;
    QList<SyncFolder*> getFolders() const;
    SyncFolder* getFavoriteFolder(const QString& favoriteId);
    int getInactiveFolderCount();
    int getActiveFolderCount();
    int getFolderFavoriteCount() const;
    int getFolderFolderCount() const;
    SyncFolder* getFolderFolder(int n) const;
    SyncFolder* getFavoriteFolder(int n) const;
    static bool LessThanFolder(const SyncFolder* a, const SyncFolder* b);

    // The folder grid, six tiles per row in list order.
    static constexpr int gridColumns = 6;
    int getFolderRow(SyncFolder* folder);
    int getFolderColumn(SyncFolder* folder);
    SyncFolder* getFolder(int row, int column) const;
    int getRowCount();
    int getColumnCount();

    // The old XML settings file: a one-time import, then a backup copy and removal.
    bool canLoadUserFromXml();
    bool loadUserFromXml();
    void fromXML(const QDomDocument& document, bool snapshotFlag);
    // Copies the settings file into "backup" and removes the old files, but only once everything the import read
    // was stored (see lastImportComplete) and the copy is in place. True when the old files were removed.
    bool backupXmlFile();
    void removeOldXmlFiles();
    // Whether the last fromXML stored the settings row and every folder the store takes.
    bool lastImportComplete() const;
    // The companion named by replacing ".xml" in the settings file's name ("_backup.xml", "fvxs.xml").
    QString companionPath(const QString& replacement);
    SyncFolder* checkXml(SyncFolder* folder);
    QString toXML(const QString& path) const;
    QString toXMLString() const;
    // This device's configuration document; clears the other-device owner of the folders it lists.
    QString exportXMLString(QString version) const;

private:
    // fromXML with each snapshot element read by readSnapshot.
    void fromXML(const QDomDocument& document, bool snapshotFlag,
        const std::function<Snapshot*(const QDomElement&, bool)>& readSnapshot);
    // The settings file, or empty when its name is not a plain file name directly in the data folder.
    QString safeFilepath() const;
    int findFolder(SyncFolder* folder) const;
    bool isListed(SyncFolder* folder) const;

    int m_schedulerMode = 0;
    int m_schedulerHour = 0;
    int m_schedulerDay = 0;
    QString m_deviceName;
    QString m_userName;
    QString m_userId;
    QString m_password;
    QList<SyncFolder*> m_folders;
    QDateTime m_lastRun;
    QDateTime m_creationTime;
    bool m_synchronized = false;
    bool m_unfinishedSync = false;
    bool m_useScheduler = true;
    QString m_filePath;
    QString m_localVellumoFolderPath;
    QString m_speedLimitType;
    int m_customSpeed = 250;
    int m_windowWidth = 0;
    int m_windowHeight = 0;
    int m_columnCount = 0;
    bool m_importComplete = false;
};

#endif // VELLUMO_STORE_USER_H

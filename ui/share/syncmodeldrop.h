#ifndef VELLUMO_UI_SHARE_SYNCMODELDROP_H
#define VELLUMO_UI_SHARE_SYNCMODELDROP_H

#include "analysis/analyzefolderdb.h"
#include "core/utility.h"
#include "service/renamerequest.h"
#include "sync/syncfolder.h"
#include "ui/share/filedb.h"
#include "ui/share/pendingcall.h"
#include "ui/share/uploadrequest.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class CloudDrive;
class CloudFolder;
class CloudPath;
class CreatePathRequest;
class QTimer;
class ResolvePathRequest;
class SnapshotEntry;
class SyncPlanItem;
class User;
class VellumoUnthreaded;

// Uploads dropped local folders and files into one cloud folder, the target. Dropped folders become temporary
// drop folders scanned by the drop scanner; single files are collected in the single-files folder, which the
// model keeps for its life. The target is listed once per drop so that names taken in the cloud are known; the
// folders are then worked one at a time, one plan step at a time. GUI thread only.
class SyncModelDrop : public QObject {
    Q_OBJECT

public:
    enum DropState { DropRunning = 0, DropIdle = 1, DropPaused = 2 };

    // The model's waits, in milliseconds; tests shorten them.
    struct Delays {
        int elapsedTick = 1000;
        int resolveRetry = 10000;
        int resumeAfterLoss = 15000;
        int nextFolderAfterLoss = 5000;
    };

    // Told when the target cannot be listed; must not block. The default shows a non-modal box that stays until
    // the user closes it.
    using ListingFailureNotifier = std::function<void(const QString& title, const QString& text)>;

    SyncModelDrop(User* user, VellumoUnthreaded* client, const QString& targetPath, QObject* parent = nullptr);
    ~SyncModelDrop() override;

    bool startDrop(QStringList paths, QString subFolderName);
    SyncFolder* addTempSyncFolder(QString localPath, QString cloudPath);
    bool resetDrop();
    bool removeFolderFromQueue(SyncFolder* folder, QList<SyncFolder*>* queue);

    SnapshotEntry* checkIfNameChange(SyncFolder* folder, SyncPlanItem* item);
    void finishedUploadOnce();
    void cancelSync();
    void stopSynchronizing();
    void setMode(SyncFolder* folder, SyncFolder::SyncMode mode);

    void onConnectionLost();
    bool pauseSynchronization();
    void startElapsedTimeCounter();
    void stopElapsedTimeCounter();
    void resetElapsedTimeCounter();

    int getState() const { return m_dropState; }
    int getTotalFiles() const;
    int getTotalFilesLeft() const;
    qint64 getTotalSyncSizeRemaining() const;
    QString getCurrentFilePath() const;
    QString getLastFileString(bool flag);

    QString getTargetPath() const { return m_targetPath; }
    SyncFolder* getFilesFolder() const { return m_filesFolder; }
    SyncFolder* getCurrentFolder() const { return m_currentFolder; }
    UploadRequest* getCurrentUpload() const { return m_currentUpload; }
    FileDB* getFileDB() { return &m_fileDB; }
    void setDelays(const Delays& delays);
    // The waits of models made from now on (the windows make their own); tests shorten them.
    static void setDefaultDelays(const Delays& delays);
    void setListingFailureNotifier(ListingFailureNotifier notifier);

public slots:
    void doPathResolve();
    void onFailedRequest(bool internetConnectionLost, bool driveNotFound);
    void onPathResolved(CloudPath* path);
    void onFolderList(CloudFolder* folder, int totalResult, int startIndex, int itemsPerPage, QString folderId);
    void onFolderListFailed(bool internetConnectionLost, bool, bool, bool);
    void onDropLoaded(SyncFolder* folder);
    void onDropLoadFilesProgress(QString path, int count);
    void checkNextDropSyncFolder();

    void startSyncProcess();
    void onUploadDropFinished(UploadRequest* rq, qint64 sizeDiff);
    void onPathCreatedDropSuccess(CreatePathRequest* req);
    void onPathCreatedDropFail(CreatePathRequest* req, bool internetConnectionLost, bool other);
    void onRenamedDropSuccess(RenameRequest* req);
    void syncFinished();
    void syncCancelled();
    void RestartSync();

    void onUploadFailed(UploadRequest* rq, UploadRequest::errorCode error);
    void onRenameFailed(RenameRequest* req, RenameRequest::errorCode error);
    void onDriveInfoUpdated();
    bool resumeSynchronization();
    void onUploadProgress(UploadRequest* rq, qint64 completed, qint64 total);
    void onElapsedTimeCounter();

signals:
    void folderCreated(QString folderName, QString folderId);
    void fileUploaded(QString filePath, QString uploadName, QString folderId, QString documentId);
    void snapshotError(SyncFolder* folder, bool flag);
    void uploadFailed(QString path);
    void timeElapsed(qint64 elapsed, qint64 remaining);
    void isChecking();
    void categorySizeChanged(Utility::FileCategory category, qint64 size);
    void localFilesDetected(qint64 files, qint64 size);
    void syncProgress(qint64 totalSyncSize, qint64 totalCompleted, qint64 currentFileTotal, qint64 currentFileCompleted,
        qint64 syncSpeed, bool isDrop);
    void failedUploads(QString folderPath, QString description);
    void fileSizeToBig(CloudDrive* drive, QString path, qint64 size);
    void driveWillBeFull(CloudDrive* drive, SyncFolder* folder, qint64 freeSpace, qint64 requiredSpace);
    void driveNotFound(SyncFolder* folder);
    void driveIsFull(CloudDrive* drive, SyncFolder* folder);
    void driveIsWriteLocked(CloudDrive* drive, SyncFolder* folder);
    void localFolderNotFound(QString path);
    void onupdateSpaceLeftProgress();
    void wasStarted();
    void connectionLost();
    void synchronized();
    void dropLoadProgress(QString path, int count);

private slots:
    void onTraverseStopped(SyncFolder* folder);

private:
    QString filesFolderCloudPath() const;
    QString remoteFolderForJobs() const;
    QString rewrittenPath(const QString& stepPath) const;
    QString localFileOf(const QString& stepPath) const;
    void runNextStep();
    void runUploadStep(SnapshotEntry* uniqueNameEntry);
    void runCreateFolderStep();
    void runRenameStep(bool folder);
    void failStep(const QString& path, SyncPlanFailure::Reason reason);
    void putCurrentItemBack();
    void dropCurrentItem();
    void requestListingPage();
    void stopListening();
    void requestDriveInfo(CloudDrive* drive);
    // Fills the target's names from its listing; a folder of the shared cache (cached) is read under the cache's
    // lock, and false means the cache no longer holds it.
    bool fillListing(CloudFolder* folder, bool cached);
    void recordName(const QString& name, bool isFolder);
    void folderDone(SyncFolder* folder);
    void releaseFolder(SyncFolder* folder);
    void releaseCurrentRequests();
    bool scanReported(SyncFolder* folder);
    bool isScanning(SyncFolder* folder) const;
    void startFirstFolder();
    void scheduleCheckNext(int delay);
    void emitFailures(SyncFolder* folder);

    QStringList m_dropPaths;
    bool m_remoteListed = false;
    bool m_isLoaded = false;
    bool m_listingRequested = false;
    QString m_lastFilePath;
    int m_lastItemType = -1;
    int m_syncedItemCount = 0;
    QMutex m_mutex;
    ResolvePathRequest* m_resolveRequest = nullptr;
    int m_loadedFileCount = 0;
    QString m_droppedFolderName;
    QString m_targetPath;
    QString m_subFolderName;
    QString m_uniqueRootName;
    QTimer* m_elapsedTimer = nullptr;
    qint64 m_totalSize = 0;
    qint64 m_completedSize = 0;
    qint64 m_checkingSeconds = 0;
    qint64 m_elapsedSeconds = 0;
    qint64 m_uploadingSeconds = 0;
    qint64 m_lastCompletedSize = 0;
    qint64 m_uploadSpeed = 0;
    QList<SyncFolder*> m_folderQueue2;
    int m_dropState = DropIdle;
    int m_resumeMode = 0;
    SyncFolder* m_filesFolder = nullptr;
    SyncPlanItem* m_currentItem = nullptr;
    SyncFolder* m_currentFolder = nullptr;
    UploadRequest* m_currentUpload = nullptr;
    CreatePathRequest* m_currentCreatePath = nullptr;
    RenameRequest* m_currentRename = nullptr;
    User* m_user = nullptr;
    FileDB m_fileDB;
    AnalyzeFolderDB m_analyzeFolderDB;
    VellumoUnthreaded* m_client = nullptr;

    Delays m_delays;
    ListingFailureNotifier m_listingFailureNotifier;
    // Scans not yet reported, per folder; reports still to come of scans a cancel left behind, per folder.
    QHash<SyncFolder*, int> m_pendingScans;
    QHash<SyncFolder*, int> m_staleReports;
    // Drop folders of a cancelled drop that wait for their scan's report before they are released.
    QSet<SyncFolder*> m_releaseAfterReport;
    // Single files dropped while the single-files folder's scan runs; planned when it reports.
    QStringList m_heldFiles;
    // Upload bytes of each queued folder already counted in m_totalSize.
    QHash<SyncFolder*, qint64> m_countedSize;
    // Root names given to drop folders at their first take, kept for the folder's later takes.
    QHash<SyncFolder*, QString> m_rootNames;
    // The target's listing in pages: the folder id asked for and the next offset.
    QString m_listingFolderId;
    int m_listingOffset = 0;
    PendingCall m_listingCall;
    PendingCall m_driveInfoCall;
    // The drop folders this model made and still owns.
    QSet<SyncFolder*> m_dropFolders;
    // The first folder was taken in this drop; later scans join the queue and are taken in turn.
    bool m_started = false;
    bool m_checkScheduled = false;
    // The plan item in hand was taken off its folder's plan (and is ours to delete) rather than put back.
    bool m_currentItemOwned = false;
    bool m_inSyncProcess = false;
    bool m_runAgain = false;
    // The folder step in hand creates a drop folder's root in the target.
    bool m_rootStep = false;
    // Counts single-shot timers of this drop; a timer of an earlier drop finds another number and does nothing.
    int m_dropGeneration = 0;
};

#endif // VELLUMO_UI_SHARE_SYNCMODELDROP_H

#ifndef VELLUMO_CORE_SYNCPLANFAILURE_H
#define VELLUMO_CORE_SYNCPLANFAILURE_H

#include <QString>

// A path whose synchronisation failed for good, with the reason.
class SyncPlanFailure {
public:
    // 0 and 4 are never recorded.
    enum Reason : qint32 {
        UploadFailed = 1,
        DriveWriteLocked = 2,
        LocalFileNotFound = 3,
        NameTooLong = 5,
        // Removed on the cloud, but the trash here did not take the local copy; it stays until the trash does.
        TrashRefused = 6,
    };

    SyncPlanFailure(const QString& path, Reason reason);

    QString getPath() const;
    Reason getFailureReason() const;

private:
    Reason m_failureReason;
    QString m_path;
};

#endif // VELLUMO_CORE_SYNCPLANFAILURE_H

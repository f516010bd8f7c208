#ifndef VELLUMO_ANALYSIS_ANALYZEFOLDER_H
#define VELLUMO_ANALYSIS_ANALYZEFOLDER_H

#include <QString>

class SnapshotEntry;
class SyncFolder;

// One queued analysis request. Neither the folder nor the entry is owned.
class AnalyzeFolder {
public:
    AnalyzeFolder(int type, SyncFolder* folder, const QString& dirLevel);
    AnalyzeFolder(int type, SyncFolder* folder, SnapshotEntry* localEntry);

    int getType() const;
    SyncFolder* getFolder() const;
    // The directory path handed to the hotsync descent.
    QString getDirLevel() const;
    SnapshotEntry* getLocalEntry() const;

private:
    int m_type;
    SyncFolder* m_folder;
    QString m_dirLevel;
    SnapshotEntry* m_localEntry;
};

#endif

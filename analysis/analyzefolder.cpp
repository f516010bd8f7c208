/*
 * Holds one request for the analysis worker: a kind, a folder and either a directory path or an
 * entry, set at construction and read back through the getters.
 */
#include "analysis/analyzefolder.h"

AnalyzeFolder::AnalyzeFolder(int type, SyncFolder* folder, const QString& dirLevel)
    : m_type(type)
    , m_folder(folder)
    , m_dirLevel(dirLevel)
    , m_localEntry(nullptr)
{
}

AnalyzeFolder::AnalyzeFolder(int type, SyncFolder* folder, SnapshotEntry* localEntry)
    : m_type(type)
    , m_folder(folder)
    , m_localEntry(localEntry)
{
}

int AnalyzeFolder::getType() const { return m_type; }
SyncFolder* AnalyzeFolder::getFolder() const { return m_folder; }
QString AnalyzeFolder::getDirLevel() const { return m_dirLevel; }
SnapshotEntry* AnalyzeFolder::getLocalEntry() const { return m_localEntry; }

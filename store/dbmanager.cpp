/*
 * Hands the purge to FolderDBFacade and returns its result unchanged.
 */
#include "store/dbmanager.h"

#include "store/folderdbfacade.h"

bool DBManager::clearAllDeleted() { return FolderDBFacade::clearAllDeletedFolders(); }

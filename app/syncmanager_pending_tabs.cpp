#include "app/syncmanager.h"

#include "core/clouddrive.h"
#include "sync/syncfolder.h"

#include <QDebug>

// Reactions of switching the main page's tabs that are not built yet; each
// only says that it was reached, so every connection of the window already holds.

void SyncManager::onSwitchMainTabPage(int index)
{
    Q_UNUSED(index)
    qDebug() << "onSwitchMainTabPage: not handled yet";
}

#ifndef VELLUMO_APP_SYNCSTATUSTEXT_H
#define VELLUMO_APP_SYNCSTATUSTEXT_H

#include "core/utility.h"

#include <QString>

// What the window shows of a running sync, worked out from the figures of one progress report. Nothing here
// touches a widget, the disk or the engine, so a report for every transferred chunk stays cheap.
namespace SyncStatusText {

struct Totals {
    qint64 done = 0;
    qint64 total = 0;
};

// The overall bar: bytes, then one unit per file still to handle once every byte has moved, and while folders
// are still being analysed each folder as a hundredth of the bytes (one unit when nothing is to be moved).
Totals progressTotals(qint64 totalSyncSize, qint64 totalCompleted, qint64 totalFiles, qint64 totalFilesRemaining,
    qint64 analyzedFolderCount, qint64 totalFolderCount);

// The last segment of a "/"-separated path (empty when the path ends in "/"); a name longer than 32 characters
// keeps its first 20 and last 9 around "...".
QString shortFileName(const QString& path);

// The file part kept between reports: "name (type) ", or "Indexing " while no file is named.
QString statusText(const QString& fileName, const QString& typeText);

enum class PauseState { Running, Paused, Pausing };

// The status bar's left text.
QString leftText(const QString& statusText, PauseState pause, qint64 totalFiles, qint64 totalFilesRemaining,
    qint64 syncSpeed, qint64 analyzedFolderCount, qint64 totalFolderCount);

// The status bar's right text: bytes moved of bytes to move.
QString rightText(qint64 totalCompleted, qint64 totalSyncSize);

// The time text for the window's state; a null string where the state leaves the text as it is.
QString timeText(Utility::GlobalStates state, qint64 secondsElapsed, qint64 secondsLeft, bool stillSearching);

// The category chart's row of a file category, and the folder model's category whose stored total is added to
// it; an empty row for categories the chart does not show.
QString chartRow(Utility::FileCategory category);
Utility::FileCategory modelCategory(Utility::FileCategory category);

}

#endif // VELLUMO_APP_SYNCSTATUSTEXT_H

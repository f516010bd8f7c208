/*
 * Turns the figures of a progress report into bar totals and ready-made texts. The functions keep
 * no state: the caller holds the result of statusText between reports and hands it back to
 * leftText. Phrases are translated, while the chart's row names stay fixed English words.
 */
#include "app/syncstatustext.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// Uses the window's translation context, so these texts are looked up among those of SyncManager.
QString tr(const char* text) { return QCoreApplication::translate("SyncManager", text); }

}

namespace SyncStatusText {

Totals progressTotals(qint64 totalSyncSize, qint64 totalCompleted, qint64 totalFiles, qint64 totalFilesRemaining,
    qint64 analyzedFolderCount, qint64 totalFolderCount)
{
    // With 1000 bytes to move a folder weighs 10. With none it weighs 1, so the bar still advances
    // during analysis.
    const double weight = totalSyncSize > 0 ? double(totalSyncSize) / 100.0 : 1.0;
    Totals totals;
    totals.total = totalSyncSize;
    totals.done = totalCompleted;
    // Example: all 500 bytes moved, 10 files, 4 remaining gives 506 of 510. With a single file
    // remaining the bar stays full.
    if (totalSyncSize == totalCompleted && totalFilesRemaining >= 2) {
        totals.total += totalFiles;
        totals.done += totalFiles - totalFilesRemaining;
    }
    const double allFolders = double(totalFolderCount) * weight;
    const double analysedFolders = double(analyzedFolderCount) * weight;
    // Both sides share one weight, so this compares the folder counts. With 1000 bytes and 5 of 20
    // folders analysed, 200 is added to the total and 50 to the done part.
    if (allFolders != analysedFolders) {
        totals.total += qint64(allFolders);
        totals.done += qint64(analysedFolders);
    }
    return totals;
}

QString shortFileName(const QString& path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = slash < 0 ? path : path.mid(slash + 1);
    if (name.size() <= 32)
        return name;
    // 20 + 3 + 9 makes exactly 32 characters, the longest name that is left whole.
    return name.left(20) + QStringLiteral("...") + name.right(9);
}

QString statusText(const QString& fileName, const QString& typeText)
{
    // A path ending in "/" gives an empty short name and so lands here too.
    if (fileName.isEmpty())
        return tr("Indexing") + QLatin1Char(' ');
    return fileName + QStringLiteral(" (") + typeText + QStringLiteral(") ");
}

// Pausing outranks the counts, and the file count outranks the folder count.
QString leftText(const QString& statusText, PauseState pause, qint64 totalFiles, qint64 totalFilesRemaining,
    qint64 syncSpeed, qint64 analyzedFolderCount, qint64 totalFolderCount)
{
    if (pause == PauseState::Paused)
        return tr(" (Paused!)");
    if (pause == PauseState::Pausing)
        return tr(" (Pausing...)");
    if (totalFiles != 0) {
        const qint64 handled = qint32(totalFiles - totalFilesRemaining);
        // Counts the file in progress: with 10 files and 7 remaining, 3 are handled and "4 of 10"
        // is shown. Once all are handled the number stays at 10.
        const qint64 current = handled == totalFiles ? handled : handled + 1;
        // The file name is joined outside the pattern, so a "%1" inside a name is not taken for a
        // placeholder.
        return tr("Syncing: ") + statusText
            + tr("%1 of %2  %3/s")
                  .arg(current)
                  .arg(totalFiles)
                  .arg(Utility::readableFileSize(double(std::max<qint64>(syncSpeed, 0))));
    }
    return tr("Indexing: ")
        + tr("%1 of %2 folders")
              .arg(QString::number(analyzedFolderCount == 0 ? 1 : analyzedFolderCount),
                  QString::number(totalFolderCount));
}

QString rightText(qint64 totalCompleted, qint64 totalSyncSize)
{
    return tr("%1 of %2")
        .arg(Utility::readableFileSize(double(totalCompleted)), Utility::readableFileSize(double(totalSyncSize)));
}

QString timeText(Utility::GlobalStates state, qint64 secondsElapsed, qint64 secondsLeft, bool stillSearching)
{
    switch (state) {
    case Utility::Paused:
    case Utility::ConnectionDown:
        return tr("Total Elapsed Time: %1").arg(QStringLiteral("..."));
    case Utility::Syncing:
        // Without a usable estimate the elapsed time is shown.
        if (secondsLeft <= 0 || stillSearching)
            return tr("Total Elapsed Time: %1").arg(Utility::formatSeconds(secondsElapsed, false));
        return tr("Estimated Time Left: %1").arg(Utility::formatSeconds(secondsLeft, secondsLeft >= 60));
    default:
        return QString();
    }
}

QString chartRow(Utility::FileCategory category)
{
    switch (category) {
    case Utility::Document:
        return QStringLiteral("Documents");
    case Utility::Picture:
        return QStringLiteral("Pictures");
    case Utility::Music:
        return QStringLiteral("Music");
    case Utility::Video:
        return QStringLiteral("Video");
    case Utility::Other:
    case Utility::Uncategorized:
        return QStringLiteral("Other");
    }
    return QString();
}

Utility::FileCategory modelCategory(Utility::FileCategory category)
{
    // Matches chartRow, where both categories share the row "Other".
    return category == Utility::Uncategorized ? Utility::Other : category;
}

}

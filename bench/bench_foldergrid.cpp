// The Following grid at 10 000 tiles in a 630 px wide table view: the tab's rebuild (clear the model, add every
// share, sort), a repaint of the visible part of the grid at 10 and at 10 000 tiles, and the number of cells a
// hover repaints. Run offscreen; the figures are medians of a few runs.
#include "store/user.h"
#include "sync/syncfolder.h"
#include "ui/views/folderdelegate.h"
#include "ui/views/foldermodelfollow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTableView>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

void quiet(QtMsgType, const QMessageLogContext&, const QString&) { }

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

class CountingDelegate : public FolderDelegateFollow {
public:
    using FolderDelegateFollow::FolderDelegateFollow;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        ++painted;
        FolderDelegateFollow::paint(painter, option, index);
    }
    mutable int painted = 0;
};

// The Following tab's rebuild: empty the grid, add a tile per followed share, sort.
void rebuild(FolderModelFollow& model, int count)
{
    model.clearFolderList();
    for (int i = 0; i < count; ++i) {
        auto* folder = new SyncFolder(
            QStringLiteral("/tmp/follow/share %1").arg(i), QStringLiteral("Favorites://share %1").arg(i));
        folder->setFolderType(SyncFolder::FollowedFavoriteFolder);
        folder->setName(QStringLiteral("Share %1").arg(count - i, 5, 10, QLatin1Char('0')));
        folder->setInactivated(i % 3 == 0);
        model.addSyncFolder(folder);
    }
    model.sortFolders();
}

void settle() { QCoreApplication::processEvents(); }

double repaintMs(QTableView& view)
{
    std::vector<double> runs;
    for (int i = 0; i < 15; ++i) {
        QElapsedTimer timer;
        timer.start();
        view.viewport()->repaint();
        runs.push_back(timer.nsecsElapsed() / 1e6);
    }
    return median(runs);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    QTextStream out(stdout);

    User user;
    FolderModelFollow model;
    CountingDelegate delegate(&user, &model);
    QTableView view;
    view.setModel(&model);
    view.setItemDelegate(&delegate);
    view.horizontalHeader()->hide();
    view.verticalHeader()->hide();
    view.horizontalHeader()->setDefaultSectionSize(100);
    view.verticalHeader()->setDefaultSectionSize(100);
    view.setShowGrid(false);
    view.setMouseTracking(true);
    view.viewport()->setAttribute(Qt::WA_Hover);
    view.resize(630, 500);
    view.show();
    settle();

    rebuild(model, 10);
    settle();
    const double small = repaintMs(view);

    std::vector<double> rebuilds;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        rebuild(model, 10000);
        settle();
        rebuilds.push_back(timer.nsecsElapsed() / 1e6);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const double large = repaintMs(view);

    view.scrollTo(model.index(800, 0));
    settle();
    const double scrolled = repaintMs(view);

    // The pointer enters a tile, moves within it and onto its neighbour; each step counts the cells repainted.
    QPoint last(-1, -1);
    auto hoverTo = [&](QPoint pos) {
        QCoreApplication::processEvents();
        delegate.painted = 0;
        QHoverEvent hover(QEvent::HoverMove, pos, last);
        QCoreApplication::sendEvent(view.viewport(), &hover);
        QMouseEvent move(QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.viewport(), &move);
        last = pos;
        QCoreApplication::processEvents();
        return delegate.painted;
    };
    const int enterCells = hoverTo(QPoint(150, 150));
    const int withinCells = hoverTo(QPoint(160, 120));
    const int neighbourCells = hoverTo(QPoint(250, 150));

    out << "rebuild of 10000 tiles (clear, add each, sort): " << QString::number(median(rebuilds), 'f', 1) << " ms\n";
    out << "repaint of the visible grid, 10 tiles: " << QString::number(small, 'f', 2) << " ms\n";
    out << "repaint of the visible grid, 10000 tiles: " << QString::number(large, 'f', 2) << " ms\n";
    out << "repaint after scrolling to row 800: " << QString::number(scrolled, 'f', 2) << " ms\n";
    out << "cells painted: entering a tile " << enterCells << ", moving within it " << withinCells
        << ", onto its neighbour " << neighbourCells << "\n";
    model.clearFolderList();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}

// A sync folder's plan queue and remote walk at the scale of a large folder: 100 000 planned steps on a hotsync
// folder (every add checks for a queued step of the same path), progress read after every taken step as the
// drop upload does, and a walk over 100 000 remote folders.
#include "core/cloudfolder.h"
#include "core/syncplanitem.h"
#include "sync/syncfolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

namespace {

void quiet(QtMsgType, const QMessageLogContext&, const QString&) { }

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    QTextStream out(stdout);
    const int steps = 100000;

    SyncFolder folder(QStringLiteral("/tmp/bench"), QStringLiteral("quilm://bench"));
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < steps / 2; ++i) {
        folder.addUpload(QStringLiteral("dir%1/up%2.txt").arg(i % 100).arg(i), i);
        folder.addDownload(QStringLiteral("dir%1/down%2.txt").arg(i % 100).arg(i), i);
    }
    // A second download of paths already queued replaces the earlier step.
    for (int i = 0; i < 1000; ++i)
        folder.addDownload(QStringLiteral("dir%1/down%2.txt").arg(i % 100).arg(i), i);
    const qint64 addMs = timer.restart();

    qint64 progress = 0;
    while (SyncPlanItem* item = folder.getNextSyncItem()) {
        progress += folder.getUploadRemaining() + folder.getItemsSizeRemaining() % 7;
        delete item;
    }
    const qint64 drainMs = timer.restart();

    auto* root = new CloudFolder(QStringLiteral("quilm"), QStringLiteral("bench"), QStringLiteral("root"), false);
    for (int i = 0; i < 1000; ++i) {
        auto* child = new CloudFolder(QStringLiteral("quilm"), QStringLiteral("c%1").arg(i), QString::number(i), false);
        child->setParent(root);
        root->appendChild(child);
        for (int j = 0; j < 99; ++j) {
            auto* leaf = new CloudFolder(
                QStringLiteral("quilm"), QStringLiteral("l%1").arg(j), QStringLiteral("%1.%2").arg(i).arg(j), false);
            leaf->setParent(child);
            child->appendChild(leaf);
        }
    }
    timer.restart();
    folder.setLastRemoteFolder(root);
    int visited = 1;
    while (folder.getNextRemoteFolder())
        ++visited;
    const qint64 walkMs = timer.restart();
    folder.resetRemoteFolder();

    out << "plan queue: " << steps + 1000 << " adds " << addMs << " ms, drain with progress reads " << drainMs
        << " ms (" << progress % 10 << ")\n";
    out << "remote walk: " << visited << " folders " << walkMs << " ms\n";
    return 0;
}

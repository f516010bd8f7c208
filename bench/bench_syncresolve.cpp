// Times SyncAnalyzer::ResolveSyncFolder over the first run after a cache reset: every file of one directory is
// an add on both sides with the same content, so each pair is recorded and nothing is transferred. The local
// events carry no checksum (as the local comparison leaves them), so the time includes hashing the files; the
// records go to a real database in a scratch home.
// Run by hand from a release build: ./bench_syncresolve [files] [scratch-dir]
#include "core/syncevent.h"
#include "core/synceventdiff.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "store/sqmanager.h"
#include "sync/syncanalyzer.h"
#include "sync/syncfolder.h"
#include "sync/syncrequestqueue.h"
#include "transfer/syncrequest.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const int rounds = 5;
const QDateTime when = QDateTime(QDate(2024, 3, 4), QTime(5, 6, 7), Qt::UTC);

void quiet(QtMsgType, const QMessageLogContext&, const QString&) { }

// One round: a fresh folder whose snapshot knows only its root, the files on disk, both event lists full.
double resolveOnce(const QString& path, int files, int* planned, int* stored)
{
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    SyncFolder folder(path, QStringLiteral("quilm://Documents/bench"));
    folder.setFolderMethod(SyncFolder::ScheduledMethod);
    folder.setFolderMode(SyncFolder::BidirectionalMode);
    Snapshot* snapshot = folder.getSnapshot();
    snapshot->setFolderId(QStringLiteral("100"));
    SnapshotEntry* root = snapshot->getRoot();
    root->setVellumoFolderId(QStringLiteral("100"));
    for (int i = 0; i < files; ++i) {
        const QString name = QStringLiteral("file %1.txt").arg(i);
        const QByteArray data = QByteArray::number(i).repeated(1 + i % 5);
        QFile file(path + QLatin1Char('/') + name);
        file.open(QIODevice::WriteOnly);
        file.write(data);
        file.close();
        auto* local = new SyncEvent(SyncEvent::Add, name, QString(), QStringLiteral("100"), data.size(), when, nullptr);
        local->setParentEntry(root);
        folder.getLocalEvents()->addEvent(local);
        auto* remote = new SyncEvent(
            SyncEvent::Add, name, QStringLiteral("doc%1").arg(i), QStringLiteral("100"), data.size(), when, nullptr);
        remote->setChecksum(QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex()));
        remote->setParentEntry(root);
        folder.getRemoteEvents()->addEvent(remote);
    }
    SyncAnalyzer analyzer(nullptr, nullptr);
    SyncRequestQueue normal;
    SyncRequestQueue folders;
    SyncRequestQueue active;
    SyncRequestQueue live;
    analyzer.setQueues(&normal, &folders, &active, &live);
    QElapsedTimer timer;
    timer.start();
    analyzer.ResolveSyncFolder(&folder);
    const double elapsed = timer.nsecsElapsed() / 1e9;
    *planned = normal.size() + folders.size() + live.size();
    *stored = root->getChildCount();
    for (SyncRequestQueue* list : { &normal, &folders, &live }) {
        while (SyncRequest* request = list->takeFirst())
            delete request;
    }
    folder.clearEventLists();
    return elapsed;
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    const int files = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;
    QTemporaryDir scratch(argc > 2 ? QString::fromLocal8Bit(argv[2]) + QStringLiteral("/bench-XXXXXX")
                                   : QDir::tempPath() + QStringLiteral("/bench-XXXXXX"));
    if (!scratch.isValid() || files <= 0) {
        std::fprintf(stderr, "usage: bench_syncresolve [files] [scratch-dir]\n");
        return 1;
    }
    qputenv("HOME", QFile::encodeName(scratch.path()));
    QStandardPaths::setTestModeEnabled(true);
    if (!sqManager::getInstance()->openDB()) {
        std::fprintf(stderr, "no database\n");
        return 1;
    }
    std::vector<double> times;
    int planned = 0;
    int stored = 0;
    for (int round = 0; round < rounds; ++round)
        times.push_back(resolveOnce(scratch.path() + QStringLiteral("/folder"), files, &planned, &stored));
    std::sort(times.begin(), times.end());
    std::printf("resolve %d adds on both sides, equal content: %7.3f s median of %d (min %.3f, max %.3f); "
                "%d requests planned, %d entries stored\n",
        files, times[times.size() / 2], rounds, times.front(), times.back(), planned, stored);
    return 0;
}

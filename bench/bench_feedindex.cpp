// Times a batch of remote file removals from the change feed (SyncController::onRemoteFileChange) in a stored
// tree of 80 000 entries: 800 folders of 99 files, 4 000 removals spread over them. Each removal looks up its
// folder entry by cloud id; within a batch the controller answers from one index of the tree's folders.
//  - "one batch": the 4 000 removals handed over at once, as a port delivers them;
//  - "one per batch": the same removals one batch each, so every lookup walks the whole tree again, which is
//    what every removal cost while each executed event threw the index away.
// No analyzer is set up, so the events are dropped once found: the figures are the feed's own cost, without the
// local trash. Run by hand from a release build: ./bench_feedindex
#include "bench/benchsupport.h"
#include "core/cloudfileinfo.h"
#include "core/utility.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "store/user.h"
#include "sync/synccontroller.h"
#include "sync/syncfolder.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

using benchsupport::median;
using benchsupport::seconds;

namespace {

const int folders = 800;
const int filesPerFolder = 99;
const int removals = 4000;
const int rounds = 5;

void quiet(QtMsgType, const QMessageLogContext&, const QString&) { }

QString folderId(int folder) { return QStringLiteral("f%1").arg(folder); }

QString documentId(int folder, int file) { return QStringLiteral("d%1-%2").arg(folder).arg(file); }

// 800 folders below the root (one level), 99 files each: 80 000 entries with the folders.
void fill(SyncFolder* folder)
{
    SnapshotEntry* root = folder->getSnapshot()->getRoot();
    root->setVellumoFolderId(QStringLiteral("root"));
    folder->getSnapshot()->setFolderId(QStringLiteral("root"));
    const QDateTime when = QDateTime::currentDateTimeUtc();
    for (int f = 0; f < folders; ++f) {
        const QString name = QStringLiteral("folder %1").arg(f);
        auto* entry = new SnapshotEntry(root, QString(), name);
        entry->setVellumoFolderId(folderId(f));
        root->addChild(entry);
        for (int i = 0; i < filesPerFolder; ++i) {
            auto* file = new SnapshotEntry(entry, QStringLiteral("file %1.txt").arg(i), 10, when);
            file->setVellumoDocumentId(documentId(f, i));
            file->setVellumoFolderId(folderId(f));
            entry->addChild(file);
        }
    }
}

// The feed's removal messages, spread over the folders.
QList<CloudFileInfo*> removalMessages()
{
    QList<CloudFileInfo*> out;
    for (int n = 0; n < removals; ++n) {
        const int f = (n * 7) % folders;
        const int i = (n / folders) % filesPerFolder;
        auto* message = new CloudFileInfo();
        message->setId(documentId(f, i));
        message->setFolderId(folderId(f));
        message->setName(QStringLiteral("file %1.txt").arg(i));
        message->setAction(QStringLiteral("removeEntry"));
        message->setClientId(QStringLiteral("{another-device}"));
        out << message;
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    QTemporaryDir dir;
    User user;
    auto* folder = new SyncFolder(dir.path() + QStringLiteral("/bench"), QStringLiteral("quilm://bench"));
    folder->setName(QStringLiteral("bench"));
    folder->setFolderMethod(SyncFolder::HotsyncMethod);
    folder->setInactivated(false);
    folder->setFolderState(SyncFolder::STATE_DONE);
    fill(folder);
    user.addFolder(folder);
    SyncController controller(&user, nullptr);

    std::vector<double> batch;
    std::vector<double> single;
    for (int round = 0; round < rounds; ++round) {
        batch.push_back(seconds([&] { controller.onRemoteFileChange(removalMessages()); }));
        const QList<CloudFileInfo*> messages = removalMessages();
        single.push_back(seconds([&] {
            for (CloudFileInfo* message : messages)
                controller.onRemoteFileChange({ message });
        }));
    }
    std::printf("feed removals: %d in a tree of %d entries, median of %d rounds\n", removals,
        folders * (filesPerFolder + 1), rounds);
    std::printf("  one batch       %8.3f s\n", median(batch));
    std::printf("  one per batch   %8.3f s\n", median(single));
    user.removeFolder(0);
    delete folder;
    return 0;
}

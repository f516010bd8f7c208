// Pairs the events of one side with those held for the other and prints how long it takes.
// Run by hand from a release build: ./bench_synceventdiff [events per side ...] (default 10000 40000)
#include "core/syncevent.h"
#include "core/synceventdiff.h"

#include <QElapsedTimer>
#include <QList>

#include <cstdio>
#include <cstdlib>

namespace {

SyncEvent* event(SyncEvent::Action action, const QString& name, const QString& id, const QString& parentId)
{
    auto* e = new SyncEvent(action, name, id, parentId, 10, QDateTime(), nullptr);
    if (action == SyncEvent::Rename)
        e->setNewName(name + QStringLiteral(".new"));
    return e;
}

// Every action on both sides, ten parent folders; paired: the other side holds the same item for each event, in
// reverse order so that every pairing takes from the far end of the list.
void run(int count, bool paired)
{
    SyncEventDiff remote(false);
    QList<SyncEvent*> local;
    for (int i = 0; i < count; ++i) {
        const auto action = SyncEvent::Action(i % 4);
        const QString parent = QStringLiteral("P%1").arg(i % 10);
        local.append(event(action, QStringLiteral("item%1").arg(i), QStringLiteral("I%1").arg(i), parent));
    }
    QElapsedTimer timer;
    timer.start();
    for (int i = count - 1; i >= 0; --i) {
        const QString parent = QStringLiteral("P%1").arg(i % 10);
        const QString name = paired ? QStringLiteral("item%1").arg(i) : QStringLiteral("other%1").arg(i);
        const QString id = paired ? QStringLiteral("I%1").arg(i) : QStringLiteral("O%1").arg(i);
        remote.addEvent(event(paired ? SyncEvent::Action(i % 4) : SyncEvent::Update, name, id, parent));
    }
    const qint64 fill = timer.elapsed();
    timer.restart();
    int found = 0;
    for (SyncEvent* e : qAsConst(local)) {
        if (SyncEvent* conflict = remote.getConflict(e, nullptr)) {
            ++found;
            delete conflict;
        }
    }
    const qint64 pairing = timer.elapsed();
    std::printf("%6d x %6d %s: add %6lld ms, getConflict %8lld ms, %d paired\n", count, count,
        paired ? "paired  " : "unpaired", static_cast<long long>(fill), static_cast<long long>(pairing), found);
    qDeleteAll(local);
}

}

int main(int argc, char** argv)
{
    QList<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.append(std::atoi(argv[i]));
    if (counts.isEmpty())
        counts = { 10000, 40000 };
    for (int count : qAsConst(counts)) {
        run(count, false);
        run(count, true);
    }
    return 0;
}

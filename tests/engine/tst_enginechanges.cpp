/*
 * Plays scripted changes on a synced folder and checks disk, service and snapshot after the runs
 * that follow. A change is a stored function taking the engine fixture, so test tables can list
 * changes before a fixture exists. converges() seeds, runs, applies both sides' changes with no
 * run between them and runs again, while appends() runs after each round. Both then clear the
 * request log and run once more, when no transfer may appear. The engine fixture is built on the
 * controller fixture and has to go first.
 */
#include "store/snapshotentry.h"
#include "store/user.h"
#include "sync/synccontroller.h"
#include "sync/syncfolder.h"
#include "tests/common/controllerfixture.h"
#include "tests/common/enginefixture.h"
#include "tests/common/testsupport.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QtTest>

#include <functional>

namespace {

// The changes a row makes: on this disk or by the second device.
using Steps = QList<std::function<bool(EngineFixture&)>>;

// The arguments are captured by value, here and in the builders below, because the step is kept in
// a test table and runs long after the strings passed in are gone.
std::function<bool(EngineFixture&)> localFile(const QString& path, const QByteArray& content)
{
    return [=](EngineFixture& e) { return e.localWrite(path, content); };
}

// remoteWrite() reports failure by an empty result, which is turned into the bool that a step
// returns.
std::function<bool(EngineFixture&)> remoteFile(const QString& path, const QByteArray& content)
{
    return [=](EngineFixture& e) { return !e.remoteWrite(path, content).isEmpty(); };
}

std::function<bool(EngineFixture&)> localRemoved(const QString& path)
{
    return [=](EngineFixture& e) { return e.localRemove(path); };
}

std::function<bool(EngineFixture&)> remoteRemoved(const QString& path)
{
    return [=](EngineFixture& e) { return e.remoteRemove(path); };
}

// Renames and moves here take paths; there a rename takes the new name and a move the target folder.
std::function<bool(EngineFixture&)> localMoved(const QString& from, const QString& to)
{
    return [=](EngineFixture& e) { return e.localRename(from, to); };
}

std::function<bool(EngineFixture&)> remoteRenamed(const QString& path, const QString& name)
{
    return [=](EngineFixture& e) { return e.remoteRename(path, name); };
}

std::function<bool(EngineFixture&)> remoteMoved(const QString& path, const QString& toFolder)
{
    return [=](EngineFixture& e) { return e.remoteMove(path, toFolder); };
}

// Bytes added at the end of a file, here or by the second device (which makes them a stream of their own).
std::function<bool(EngineFixture&)> localAppended(const QString& path, const QByteArray& tail)
{
    // write() may only fill QFile's buffer; the file is closed when the lambda returns, so the
    // bytes are on disk before the next step or run.
    return [=](EngineFixture& e) {
        QFile file(e.localRoot() + QLatin1Char('/') + path);
        return file.open(QIODevice::Append) && file.write(tail) == tail.size();
    };
}

std::function<bool(EngineFixture&)> remoteAppended(const QString& path, const QByteArray& tail)
{
    return [=](EngineFixture& e) {
        // A named local, so that it lives until the append below is done; a temporary would end
        // with its own statement and the append would fall outside it.
        DevModel::ChangeOrigin origin(EngineFixture::otherDevice, e.service().baseUrl().toString());
        // The path is looked up when the step runs, not when it is built, so it finds a document
        // made in an earlier round. With no such document the step fails instead of reading an
        // empty optional.
        const std::optional<DevModel::Document> d = e.model().documentByName(e.cloudRootId(), path);
        return d && e.model().appendStream(d->id, tail);
    };
}

// Bytes written over in place, as dd conv=notrunc does: the size stays, so the file was written long before.
std::function<bool(EngineFixture&)> localOverwritten(const QString& path, qint64 at, const QByteArray& bytes)
{
    return [=](EngineFixture& e) {
        QFile file(e.localRoot() + QLatin1Char('/') + path);
        // ReadWrite keeps the existing bytes, where WriteOnly alone would truncate the file. The
        // size stays only if at + bytes.size() does not pass the end, which callers have to see
        // to.
        return file.open(QIODevice::ReadWrite) && file.seek(at) && file.write(bytes) == bytes.size();
    };
}

// Gives 9 * 2 + 90 * 3 + 900 * 4 + 5 = 3893 bytes. No two lines are alike, so a part that is lost,
// doubled or out of place changes the content.
QByteArray numberLines()
{
    QByteArray lines;
    for (int i = 1; i <= 1000; ++i)
        lines += QByteArray::number(i) + '\n';
    return lines;
}

// Each file holds "seed " and its own first path, so after a rename or a move the content still
// tells which file it was: a.txt found as b.txt reads "seed a.txt".
Steps seedFiles(const QStringList& paths)
{
    // An hour old, so that an edit made within the second of a run still shows in the file's time.
    Steps steps;
    for (const QString& path : paths) {
        // The path is copied because the step outlives the loop. The time is worked out when the
        // step runs, so it is an hour before the writing and not before the building of the table.
        steps << [path](EngineFixture& e) {
            return e.localWrite(path, "seed " + path.toUtf8(), QDateTime::currentDateTime().addSecs(-3600));
        };
    }
    return steps;
}

} // namespace

// QTest::addColumn() and QFETCH pass values by their meta-type, so a type used as a column has to
// be declared here, outside the anonymous namespace.
Q_DECLARE_METATYPE(Steps)
Q_DECLARE_METATYPE(QList<Steps>)

// Changes made on this disk and by a second device between two runs of a two-way folder: conflicts of every
// kind the comparison can pair, renames and moves on either side. The folder is first brought in step from
// `seed`; after the changes the runs must bring disk, service and stored snapshot in step again, with the
// expected winner under each name and the losing version kept as a conflict copy, and a further run must find
// nothing to transfer.
class TestEngineChanges : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    // Declared before m_e, which is built from its fixture and directory: members are destroyed in
    // reverse order, so m_e goes first here as it does in cleanup().
    std::unique_ptr<ControllerFixture> m_fx;
    std::unique_ptr<EngineFixture> m_e;

    // Starts one run and waits for its end. It gives false if the run is refused or a wait times
    // out; the timeout applies to each of the two waits, so a call can take up to twice as long.
    bool runToQuiescence(int timeoutMs = 120000)
    {
        // A count from before the start is needed because earlier runs have left their own signals
        // in the recorder; the wait below looks for one more than these.
        const int finished = m_fx->recorder().count(QStringLiteral("syncFinished()"));
        if (!m_fx->controller()->startSync())
            return false;
        if (!QTest::qWaitFor(
                [&] { return m_fx->recorder().count(QStringLiteral("syncFinished()")) > finished; }, timeoutMs))
            return false;
        // The signal alone is not taken as the end: the trees are compared after this, so the
        // controller has to be idle first.
        return m_fx->waitIdle(timeoutMs);
    }

    // The local tree as "D path" and "path=content" lines, conflict copies named without their time.
    QStringList contentTree() const
    {
        // "x (Conflicted from Desk DATE TIME).txt" becomes "x (Conflicted).txt", which a table can
        // state in advance. "Desk" has to match the device name set on the user, or the time stays
        // in the name and the comparison fails.
        static const QRegularExpression stamp(
            QStringLiteral(" \\(Conflicted from Desk \\d{4}-\\d\\d-\\d\\d \\d\\d\\.\\d\\d\\.\\d\\d\\)"));
        QStringList lines;
        const QDir base(m_e->localRoot());
        // Without QDir::Hidden in the filter, hidden entries do not show up in the result.
        QDirIterator it(m_e->localRoot(), QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString full = it.next();
            QString path = base.relativeFilePath(full);
            // The replacement works on the whole relative path, so the time would also go from the
            // name of a parent folder.
            path.replace(stamp, QStringLiteral(" (Conflicted)"));
            if (it.fileInfo().isDir()) {
                lines << QStringLiteral("D ") + path;
                continue;
            }
            QFile file(full);
            // A file that cannot be opened is shown as "?", so it is not mistaken for an empty
            // one, which gives "path=" with nothing after it.
            lines << path + QLatin1Char('=') + QString::fromUtf8(file.open(QIODevice::ReadOnly) ? file.readAll() : "?");
        }
        // QDirIterator promises no order, so the lines are sorted to make two lists comparable;
        // the expected list has to be sorted in the same way.
        lines.sort();
        return lines;
    }

    // The calls that change something or move content: what a folder in step must not make.
    QStringList transfers() const
    {
        // SOAP calls are told apart by their action, since the path does not name the operation.
        // Actions outside this list, such as listings, may occur in a folder that is in step.
        static const QStringList actions { QStringLiteral("newFolder"), QStringLiteral("modifyFolder"),
            QStringLiteral("renameDocument"), QStringLiteral("deleteFolder"), QStringLiteral("deleteDocument"),
            QStringLiteral("createDocument"), QStringLiteral("saveDocument") };
        QStringList lines;
        // Reads the log as it stands, so a caller that wants the calls of one run has to clear the
        // requests before it.
        for (const DevRequestLog::Record& r : m_fx->service().requests()) {
            const QString action = QString::fromUtf8(r.request.soapAction());
            const QString line = QString::fromLatin1(r.request.method) + QLatin1Char(' ') + r.request.path
                + (action.isEmpty() ? QString() : QLatin1Char(' ') + action);
            // REST calls are known by their path, whatever their method. The matching lines are
            // returned rather than a count, so a failed comparison shows which call was made.
            if (actions.contains(action) || r.request.path.startsWith(QLatin1String("/v1/upload/"))
                || r.request.path.startsWith(QLatin1String("/v1/documents/")))
                lines << line;
        }
        return lines;
    }

    // A scheduled two-way folder on a new engine; runs happen when a test asks for them.
    SyncFolder* startFolder()
    {
        // Gives null when a fixture fails to start or the two fixtures disagree about the folder,
        // so callers test the result before using m_e.
        m_fx = std::make_unique<ControllerFixture>();
        if (!m_fx->start())
            return nullptr;
        // This name ends up in the names of conflict copies, where contentTree() looks for it.
        m_fx->user()->setDeviceName(QStringLiteral("Desk"));
        SyncFolder* folder
            = m_fx->addFolder(QStringLiteral("Sync"), SyncFolder::ScheduledMethod, SyncFolder::BidirectionalMode);
        // Built after the folder is added. Its local root has to be that folder's path, or the
        // steps would write to a place that the controller does not sync.
        m_e = std::make_unique<EngineFixture>(m_fx->fixture(), m_fx->dir());
        return m_e->start(false) && m_e->localRoot() == folder->getPath() ? folder : nullptr;
    }

    // The changes, then one run, after which disk, service and stored snapshot agree.
    bool inStepAfter(const Steps& changes)
    {
        // The steps run in list order and the first failure ends the call before a sync, so a
        // later mismatch is not put down to changes that were never made.
        for (const auto& step : changes) {
            if (!step(*m_e))
                return false;
        }
        if (!runToQuiescence())
            return false;
        // The caller sees just a bool, so the differences are printed here; noquote() keeps the
        // line breaks of the report readable.
        const QString report = m_e->checkTrees();
        if (!report.isEmpty())
            qWarning().noquote() << report;
        return report.isEmpty();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(testsupport::isolateHome(m_home));
        Utility::xClientId = QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}");
    }

    // QtTest calls this after each row, failed ones included, so no row sees the files or the log
    // of another. The order matters, as m_e was built from parts of m_fx.
    void cleanup()
    {
        m_e.reset();
        m_fx.reset();
    }

    void converges_data()
    {
        // The seed is synced first; then "here" and "there" are applied in that order with no run
        // between them. The expected lines are in the form that contentTree() gives.
        QTest::addColumn<Steps>("seed");
        QTest::addColumn<Steps>("here");
        QTest::addColumn<Steps>("there");
        QTest::addColumn<QStringList>("expected");

        const Steps none;
        const Steps one = seedFiles({ QStringLiteral("a.txt") });
        const Steps inFolder = seedFiles({ QStringLiteral("d/f.txt"), QStringLiteral("d/sub/g.txt") });
        // The contents that seedFiles() writes. A row that expects one of them under a new name
        // checks that the file itself was carried over.
        const QString a = QStringLiteral("seed a.txt");
        const QString f = QStringLiteral("seed d/f.txt");
        const QString g = QStringLiteral("seed d/sub/g.txt");

        // A name goes to the service as it is, quotes and all; only a ":" becomes "_", here and there alike.
        QTest::newRow("quoted name, one multipart post")
            << none << Steps { localFile(QStringLiteral("\"quoted\".txt"), "") } << none
            << QStringList { QStringLiteral("\"quoted\".txt=") };
        // On this disk the name has a ":", but the expected tree has "_" in its place, so the
        // local file too has to be renamed. The other odd characters stay.
        QTest::newRow("odd name, in segments")
            << none << Steps { localFile(QStringLiteral("we:ird*na?me<>|\"\\.txt"), "odd") } << none
            << QStringList { QStringLiteral("we_ird*na?me<>|\"\\.txt=odd") };
        QTest::newRow("quoted name from there")
            << none << none << Steps { remoteFile(QStringLiteral("say \"hi\".txt"), "theirs") }
            << QStringList { QStringLiteral("say \"hi\".txt=theirs") };

        // Both sides added or changed the same item.
        QTest::newRow("added on both, different content")
            << none << Steps { localFile(QStringLiteral("x.txt"), "mine") }
            << Steps { remoteFile(QStringLiteral("x.txt"), "theirs") }
            << QStringList { QStringLiteral("x (Conflicted).txt=mine"), QStringLiteral("x.txt=theirs") };
        // Equal content is no conflict even though both sides added the file: the one expected
        // line leaves no room for a copy.
        QTest::newRow("added on both, same content")
            << none << Steps { localFile(QStringLiteral("x.txt"), "same") }
            << Steps { remoteFile(QStringLiteral("x.txt"), "same") } << QStringList { QStringLiteral("x.txt=same") };
        // A folder of the same name on both sides is merged, not copied aside, and each side's
        // file lands in the one folder.
        QTest::newRow("folder added on both") << none << Steps { localFile(QStringLiteral("n/mine.txt"), "mine") }
                                              << Steps { remoteFile(QStringLiteral("n/theirs.txt"), "theirs") }
                                              << QStringList { QStringLiteral("D n"), QStringLiteral("n/mine.txt=mine"),
                                                     QStringLiteral("n/theirs.txt=theirs") };
        // The service's version keeps the name and this disk's version becomes the copy, as in the
        // row for two additions.
        QTest::newRow("edited on both, different content")
            << one << Steps { localFile(QStringLiteral("a.txt"), "mine") }
            << Steps { remoteFile(QStringLiteral("a.txt"), "theirs") }
            << QStringList { QStringLiteral("a (Conflicted).txt=mine"), QStringLiteral("a.txt=theirs") };
        QTest::newRow("edited on both, same content")
            << one << Steps { localFile(QStringLiteral("a.txt"), "same") }
            << Steps { remoteFile(QStringLiteral("a.txt"), "same") } << QStringList { QStringLiteral("a.txt=same") };

        // A rename on one side meets an addition on the other under the new name: the addition steps aside.
        QTest::newRow("added here, renamed onto it there")
            << one << Steps { localFile(QStringLiteral("b.txt"), "new here") }
            << Steps { remoteRenamed(QStringLiteral("a.txt"), QStringLiteral("b.txt")) }
            << QStringList { QStringLiteral("b (Conflicted).txt=new here"), QStringLiteral("b.txt=") + a };
        // The copy holds the service's content this time. Which side steps aside depends on which
        // one made the addition, not on where it was made.
        QTest::newRow("renamed here onto a name added there")
            << one << Steps { localMoved(QStringLiteral("a.txt"), QStringLiteral("b.txt")) }
            << Steps { remoteFile(QStringLiteral("b.txt"), "new there") }
            << QStringList { QStringLiteral("b (Conflicted).txt=new there"), QStringLiteral("b.txt=") + a };

        // Renamed on both sides.
        QTest::newRow("renamed on both, same name")
            << one << Steps { localMoved(QStringLiteral("a.txt"), QStringLiteral("b.txt")) }
            << Steps { remoteRenamed(QStringLiteral("a.txt"), QStringLiteral("b.txt")) }
            << QStringList { QStringLiteral("b.txt=") + a };
        // The name given there wins and b.txt goes away, leaving one file and no copy.
        QTest::newRow("file renamed on both, different names")
            << one << Steps { localMoved(QStringLiteral("a.txt"), QStringLiteral("b.txt")) }
            << Steps { remoteRenamed(QStringLiteral("a.txt"), QStringLiteral("c.txt")) }
            << QStringList { QStringLiteral("c.txt=") + a };
        // With an edit added to the rename there, both names stay: b.txt with the seed content and
        // c.txt with the edit. The rename has to come first, because the write addresses the file
        // by its new name.
        QTest::newRow("file renamed on both, edited there")
            << one << Steps { localMoved(QStringLiteral("a.txt"), QStringLiteral("b.txt")) }
            << Steps { remoteRenamed(QStringLiteral("a.txt"), QStringLiteral("c.txt")),
                   remoteFile(QStringLiteral("c.txt"), "edited there") }
            << QStringList { QStringLiteral("b.txt=") + a, QStringLiteral("c.txt=edited there") };
        QTest::newRow("folder renamed on both, different names")
            << inFolder << Steps { localMoved(QStringLiteral("d"), QStringLiteral("e")) }
            << Steps { remoteRenamed(QStringLiteral("d"), QStringLiteral("r")) }
            << QStringList { QStringLiteral("D r"), QStringLiteral("D r/sub"), QStringLiteral("r/f.txt=") + f,
                   QStringLiteral("r/sub/g.txt=") + g };

        // An edit meets a rename.
        QTest::newRow("edited here, renamed there")
            << one << Steps { localFile(QStringLiteral("a.txt"), "mine") }
            << Steps { remoteRenamed(QStringLiteral("a.txt"), QStringLiteral("b.txt")) }
            << QStringList { QStringLiteral("b.txt=mine") };
        // The edit follows the document and not the name. b.txt, edited here, is c.txt there, so
        // "mine" belongs in c.txt, while b.txt now holds what was a.txt. The renames have to run
        // in this order, as the first one frees the name that the second one takes.
        QTest::newRow("edited here, renamed away and another renamed onto it there")
            << seedFiles({ QStringLiteral("a.txt"), QStringLiteral("b.txt") })
            << Steps { localFile(QStringLiteral("b.txt"), "mine") }
            << Steps { remoteRenamed(QStringLiteral("b.txt"), QStringLiteral("c.txt")),
                   remoteRenamed(QStringLiteral("a.txt"), QStringLiteral("b.txt")) }
            << QStringList { QStringLiteral("b.txt=") + a, QStringLiteral("c.txt=mine") };

        // A removal meets a change: the change wins.
        QTest::newRow("edited here, removed there")
            << one << Steps { localFile(QStringLiteral("a.txt"), "mine") }
            << Steps { remoteRemoved(QStringLiteral("a.txt")) } << QStringList { QStringLiteral("a.txt=mine") };
        // A rename counts as a change even though the content is the same, so the file outlives
        // the removal under its new name.
        QTest::newRow("renamed here, removed there")
            << one << Steps { localMoved(QStringLiteral("a.txt"), QStringLiteral("b.txt")) }
            << Steps { remoteRemoved(QStringLiteral("a.txt")) } << QStringList { QStringLiteral("b.txt=") + a };
        // The same rule for a whole folder: the files below it were not touched themselves, yet
        // they have to survive with it.
        QTest::newRow("folder renamed here, removed there")
            << inFolder << Steps { localMoved(QStringLiteral("d"), QStringLiteral("e")) }
            << Steps { remoteRemoved(QStringLiteral("d")) }
            << QStringList { QStringLiteral("D e"), QStringLiteral("D e/sub"), QStringLiteral("e/f.txt=") + f,
                   QStringLiteral("e/sub/g.txt=") + g };
        QTest::newRow("removed here, edited there") << one << Steps { localRemoved(QStringLiteral("a.txt")) }
                                                    << Steps { remoteFile(QStringLiteral("a.txt"), "theirs") }
                                                    << QStringList { QStringLiteral("a.txt=theirs") };
        // The removal here was of a.txt, but the document comes back as b.txt with its seed
        // content.
        QTest::newRow("removed here, renamed there")
            << one << Steps { localRemoved(QStringLiteral("a.txt")) }
            << Steps { remoteRenamed(QStringLiteral("a.txt"), QStringLiteral("b.txt")) }
            << QStringList { QStringLiteral("b.txt=") + a };
        QTest::newRow("folder removed here, renamed there")
            << inFolder << Steps { localRemoved(QStringLiteral("d")) }
            << Steps { remoteRenamed(QStringLiteral("d"), QStringLiteral("r")) }
            << QStringList { QStringLiteral("D r"), QStringLiteral("D r/sub"), QStringLiteral("r/f.txt=") + f,
                   QStringLiteral("r/sub/g.txt=") + g };
        // keep.txt has to stay, which shows that the removal reaches no further than the file
        // removed on both sides.
        QTest::newRow("removed on both") << seedFiles({ QStringLiteral("a.txt"), QStringLiteral("keep.txt") })
                                         << Steps { localRemoved(QStringLiteral("a.txt")) }
                                         << Steps { remoteRemoved(QStringLiteral("a.txt")) }
                                         << QStringList { QStringLiteral("keep.txt=seed keep.txt") };

        // Renames and moves on one side.
        const Steps tree = seedFiles({ QStringLiteral("a.txt"), QStringLiteral("d/f.txt"),
            QStringLiteral("d/sub/g.txt"), QStringLiteral("p/keep.txt") });
        // p/keep.txt makes the folder p part of the seed, so the moves below have a target on both
        // sides; its line is the same in each expected tree.
        const QString keep = QStringLiteral("p/keep.txt=seed p/keep.txt");
        const QStringList treeAfterFileMove { QStringLiteral("D d"), QStringLiteral("D d/sub"), QStringLiteral("D p"),
            QStringLiteral("d/f.txt=") + f, QStringLiteral("d/sub/g.txt=") + g, QStringLiteral("p/a.txt=") + a, keep };
        // Just the line of a.txt varies. It need not be in sorted place, since converges() sorts
        // the list before comparing.
        const auto fileRenamedTo = [&](const QString& name) {
            return QStringList { QStringLiteral("D d"), QStringLiteral("D d/sub"), QStringLiteral("D p"),
                QStringLiteral("d/f.txt=") + f, QStringLiteral("d/sub/g.txt=") + g, name + QLatin1Char('=') + a, keep };
        };
        // Builds the tree for folder d under a new path: "p/d" gives "D p/d", "D p/d/sub",
        // "p/d/f.txt" and "p/d/sub/g.txt". The contents still name the old paths, as a move does
        // not rewrite a file.
        const auto folderAt = [&](const QString& path) {
            return QStringList { QStringLiteral("D ") + path, QStringLiteral("D ") + path + QStringLiteral("/sub"),
                QStringLiteral("D p"), QStringLiteral("a.txt=") + a, path + QStringLiteral("/f.txt=") + f,
                path + QStringLiteral("/sub/g.txt=") + g, keep };
        };
        QTest::newRow("file renamed here")
            << tree << Steps { localMoved(QStringLiteral("a.txt"), QStringLiteral("b.txt")) } << none
            << fileRenamedTo(QStringLiteral("b.txt"));
        QTest::newRow("file renamed there")
            << tree << none << Steps { remoteRenamed(QStringLiteral("a.txt"), QStringLiteral("b.txt")) }
            << fileRenamedTo(QStringLiteral("b.txt"));
        QTest::newRow("file moved here") << tree
                                         << Steps { localMoved(QStringLiteral("a.txt"), QStringLiteral("p/a.txt")) }
                                         << none << treeAfterFileMove;
        // The target here is the folder "p", where the row above gives the full path "p/a.txt";
        // both have to end in the same tree.
        QTest::newRow("file moved there")
            << tree << none << Steps { remoteMoved(QStringLiteral("a.txt"), QStringLiteral("p")) } << treeAfterFileMove;
        QTest::newRow("folder renamed here") << tree << Steps { localMoved(QStringLiteral("d"), QStringLiteral("e")) }
                                             << none << folderAt(QStringLiteral("e"));
        QTest::newRow("folder renamed there")
            << tree << none << Steps { remoteRenamed(QStringLiteral("d"), QStringLiteral("e")) }
            << folderAt(QStringLiteral("e"));
        QTest::newRow("folder moved here") << tree << Steps { localMoved(QStringLiteral("d"), QStringLiteral("p/d")) }
                                           << none << folderAt(QStringLiteral("p/d"));
        QTest::newRow("folder moved there")
            << tree << none << Steps { remoteMoved(QStringLiteral("d"), QStringLiteral("p")) }
            << folderAt(QStringLiteral("p/d"));
        // A change of case alone has to reach the other side as well. The lines are compared with
        // case, so a file still called a.txt would fail the row.
        QTest::newRow("file case renamed here")
            << tree << Steps { localMoved(QStringLiteral("a.txt"), QStringLiteral("A.txt")) } << none
            << fileRenamedTo(QStringLiteral("A.txt"));
        QTest::newRow("file case renamed there")
            << tree << none << Steps { remoteRenamed(QStringLiteral("a.txt"), QStringLiteral("A.txt")) }
            << fileRenamedTo(QStringLiteral("A.txt"));
        // The new case has to show in the folder's own line and in the paths of all that lies
        // below it.
        QTest::newRow("folder case renamed here")
            << tree << Steps { localMoved(QStringLiteral("d"), QStringLiteral("D")) } << none
            << folderAt(QStringLiteral("D"));
        QTest::newRow("folder case renamed there")
            << tree << none << Steps { remoteRenamed(QStringLiteral("d"), QStringLiteral("D")) }
            << folderAt(QStringLiteral("D"));
    }

    void converges()
    {
        QFETCH(Steps, seed);
        QFETCH(Steps, here);
        QFETCH(Steps, there);
        QFETCH(QStringList, expected);
        // Sorted as contentTree() sorts, so that the rows can list their lines in whatever order
        // reads best.
        expected.sort();

        m_fx = std::make_unique<ControllerFixture>();
        QVERIFY(m_fx->start());
        m_fx->user()->setDeviceName(QStringLiteral("Desk"));
        SyncFolder* folder
            = m_fx->addFolder(QStringLiteral("Sync"), SyncFolder::ScheduledMethod, SyncFolder::BidirectionalMode);
        m_e = std::make_unique<EngineFixture>(m_fx->fixture(), m_fx->dir());
        QVERIFY(m_e->start(false));
        QCOMPARE(m_e->localRoot(), folder->getPath());

        for (const auto& step : seed)
            QVERIFY(step(*m_e));
        // The snapshot has to hold the seed before the changes: without it a rename would look
        // like a new file, and a removal would leave nothing to notice.
        QVERIFY(runToQuiescence());
        QString report = m_e->checkTrees();
        QVERIFY2(report.isEmpty(), qPrintable(report));

        // No run comes between the two lists, so both sides' changes are measured against the same
        // stored snapshot and can meet as conflicts.
        for (const auto& step : here)
            QVERIFY(step(*m_e));
        for (const auto& step : there)
            QVERIFY(step(*m_e));
        // Some outcomes are only seen by the comparison after the one that made them: a second run settles them.
        for (int run = 0; run < 2; ++run) {
            // The second run is made only if the first left a difference; one that is still there
            // afterwards fails the row below the loop.
            QVERIFY(runToQuiescence());
            report = m_e->checkTrees();
            if (report.isEmpty())
                break;
        }
        QVERIFY2(report.isEmpty(), qPrintable(report));
        // Agreement alone is not enough, since all sides could agree on the wrong winner or have
        // lost a version; this checks names and contents.
        QCOMPARE(contentTree(), expected);

        // Cleared so that transfers() sees the last run alone. A call listed there would mean that
        // the folder keeps on syncing something already settled.
        m_fx->service().clearRequests();
        QVERIFY(runToQuiescence());
        QCOMPARE(transfers(), QStringList());
        report = m_e->checkTrees();
        QVERIFY2(report.isEmpty(), qPrintable(report));
        QVERIFY(m_e->sentinelUntouched());
    }

    void appends_data()
    {
        // Each inner list is one round, followed by a run of its own. "appends" counts the uploads
        // that the service took as appends, over all the rounds.
        QTest::addColumn<QList<Steps>>("rounds");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<int>("appends");

        // Big enough to go in segments, which is where an append is possible.
        const QByteArray lines = numberLines();
        const QString f = QStringLiteral("f.txt");
        // Bytes 1946 to 1949 of the 3893 are replaced by as many others, which is what
        // localOverwritten() does to the file, so the size stays the same.
        QByteArray overwritten = lines;
        overwritten.replace(lines.size() / 2, 4, "XXXX");

        // Three rounds but two appends: the first one creates the document.
        QTest::newRow("appended twice") << QList<Steps> {
            { localFile(f, lines) }, { localAppended(f, "app1\n") }, { localAppended(f, "app2\n") }
        } << lines + "app1\napp2\n" << 2;
        // The overwriting is not counted, since a change in the middle cannot go as an append. The
        // two tails after it still have to, which needs the record to match the rewritten
        // document.
        QTest::newRow("overwritten in the middle, then appended twice") << QList<Steps> {
            { [=](EngineFixture& e) { return e.localWrite(f, lines, QDateTime::currentDateTime().addSecs(-3600)); } },
            { localOverwritten(f, lines.size() / 2, "XXXX") }, { localAppended(f, "app1\n") },
            { localAppended(f, "app2\n") }
        } << overwritten + "app1\napp2\n" << 2;
        // The first round is a download, so nothing in the record comes from an upload of this
        // computer; both tails still have to go as appends.
        QTest::newRow("made there, appended here twice")
            << QList<Steps> { { remoteFile(f, lines) }, { localAppended(f, "app1\n") }, { localAppended(f, "app2\n") } }
            << lines + "app1\napp2\n"
            << 2;
        // The download tells the whole document's checksum, not its first stream's: the file goes whole.
        QTest::newRow("appended there, then here") << QList<Steps> {
            { remoteFile(f, lines) }, { remoteAppended(f, "there\n") }, { localAppended(f, "app1\n") }
        } << lines + "there\napp1\n" << 0;
    }

    // Each round's changes, then a run: an append of this computer is no change there, and one the service
    // cannot take as an append goes whole. No conflict copy, nothing failed, nothing older over the newest.
    void appends()
    {
        QFETCH(QList<Steps>, rounds);
        QFETCH(QByteArray, expected);
        QFETCH(int, appends);

        QVERIFY(startFolder());
        // A run after each round keeps the changes apart; made together, two tails would reach the
        // service as a single change.
        for (const Steps& round : rounds)
            QVERIFY(inStepAfter(round));
        // The list holds exactly one line, so a conflict copy fails the test just as wrong content
        // does.
        QCOMPARE(contentTree(), QStringList { QStringLiteral("f.txt=") + QString::fromUtf8(expected) });

        // The log has not been cleared since the start, so the posts of all rounds are looked at.
        // "/v1/upload/FOLDER/DOC/MD5" has five slashes; a post of another form or with status 201
        // is not counted as an append.
        int appended = 0;
        for (const DevRequestLog::Record& r :
            m_fx->fixture().answered(DevMatch::rest(QStringLiteral("POST"), QStringLiteral("/v1/upload/*")))) {
            QVERIFY2(r.status == 200 || r.status == 201, qPrintable(r.request.path + QString::number(r.status)));
            // upload/FOLDER/DOC/FIRSTSTREAMMD5
            if (r.status == 200 && r.request.path.count(QLatin1Char('/')) == 5)
                ++appended;
        }
        QCOMPARE(appended, appends);

        // The final run must find nothing to do after appends either: a record that did not match
        // the longer document would show up here as a transfer.
        m_fx->service().clearRequests();
        QVERIFY(runToQuiescence());
        QCOMPARE(transfers(), QStringList());
        QVERIFY(m_e->sentinelUntouched());
    }

    // A record left by an earlier version after an append (the checksum of the appended bytes where the whole
    // document's belongs) makes no conflict of this computer's own content at its next change.
    void recordOfAnEarlierAppend()
    {
        SyncFolder* folder = startFolder();
        QVERIFY(folder);
        const QByteArray lines = numberLines();
        // Two ordinary rounds first, so that there is a document with an append and a stored entry
        // for it to alter.
        QVERIFY(inStepAfter({ localFile(QStringLiteral("f.txt"), lines) }));
        QVERIFY(inStepAfter({ localAppended(QStringLiteral("f.txt"), "app1\n") }));
        // The entry is altered on the sync thread, where the folder's snapshot is used, and
        // between runs, so the next comparison starts from the altered record.
        m_fx->onSyncThread([folder] {
            // The checksum set is that of the five bytes "app1\n" alone, while the document is the
            // 3893 bytes of lines with these five after them, 3898 in all.
            if (SnapshotEntry* entry = folder->getEntryByFilePath(QStringLiteral("f.txt")))
                entry->setFirstStreamChecksum(
                    QString::fromLatin1(QCryptographicHash::hash("app1\n", QCryptographicHash::Md5).toHex()));
        });
        // This change makes the next run compare the file against the altered record; the run
        // still has to bring all sides in step.
        QVERIFY(inStepAfter({ localAppended(QStringLiteral("f.txt"), "app2\n") }));
        // Both tails once, in order, and no second file: taking this computer's own append for a
        // change made there would have left a conflict copy in the list.
        QCOMPARE(contentTree(), QStringList { QStringLiteral("f.txt=") + QString::fromUtf8(lines + "app1\napp2\n") });
    }
};

QTEST_GUILESS_MAIN(TestEngineChanges)
#include "tst_enginechanges.moc"

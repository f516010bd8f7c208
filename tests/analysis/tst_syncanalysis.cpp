/*
 * Checks what AnalyzeFolderDB plans for a sync folder by comparing three trees: the stored
 * snapshot, the local one and the cloud one. Trees are written as short text lines parted by "|",
 * built into a SyncFolder by the fixture helpers, and read back as text, so an expected plan is a
 * plain string list. One large table drives the direct calls, each with its plan, conflicts,
 * stored tree and files on disk. The remaining tests cover stopping, refused requests and pausing;
 * the last two go through generateAnalyze, so they wait for signals or log lines before judging
 * the result.
 */
#include "analysis/analyzefolderdb.h"
#include "core/utility.h"
#include "store/snapshot.h"
#include "store/snapshotentry.h"
#include "sync/syncfolder.h"
#include "tests/common/testsupport.h"
#include "tests/common/treefixture.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace treefixture;

namespace {

// Empty parts are skipped so that an empty column means an empty tree: without that, "" would
// split into one blank line instead of none.
QStringList lines(const QString& text) { return text.split(QLatin1Char('|'), Qt::SkipEmptyParts); }

// Matches the date and time after percent-encoding: the space has become %20, while "-" and ":"
// stay as they are. withDiskTimes encodes with the same two exceptions.
const QRegularExpression folderTime(QStringLiteral("cs=\\d{4}-\\d\\d-\\d\\d%20[0-9:]+"));

// A folder's checksum is its creation time on this disk; the cases only care that one was stored.
QStringList withoutFolderTimes(QStringList printedLines)
{
    // The list is passed by value, so the caller's lines keep their real times and only this copy
    // is masked.
    for (QString& line : printedLines)
        line.replace(folderTime, QStringLiteral("cs=DIR"));
    return printedLines;
}

// Paths are relative to root and sorted, since QDirIterator gives no fixed order; the expected
// "disk" column must therefore be in sorted order too.
QStringList filesBelow(const QString& root)
{
    QStringList out;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

// "cs=DIR:e" in a stored line stands for the creation time of the local directory e.
QString withDiskTimes(QString text, const QString& root)
{
    // The name ends at a space or "|", so in "D d cs=DIR:e|F d/x size=1" only "e" is captured and
    // the rest of the text is left alone.
    static const QRegularExpression token(QStringLiteral("cs=DIR:([^ |]+)"));
    QRegularExpressionMatch match;
    // The search restarts from the beginning after each replacement because the text has changed
    // length. It ends once no "cs=DIR:" token remains, as a replaced one no longer matches.
    while ((match = token.match(text)).hasMatch()) {
        // The time is read from the directory itself, so the local tree has to be on disk before
        // this runs.
        const QString time = Utility::calculateNewChecksum(root + "/" + match.captured(1));
        text.replace(match.capturedStart(), match.capturedLength(),
            "cs=" + QString::fromLatin1(QUrl::toPercentEncoding(time, ":-")));
    }
    return text;
}

// A negative remove or favorite leaves that setting as makeSyncFolder made it. For mode, the rows
// use 0 for upload only, 1 for download only and 2 for two-way. For remove, 0 switches removals
// off and 1 switches them on.
void configure(SyncFolder* folder, int mode, int remove, int favorite)
{
    if (favorite >= 0) {
        folder->setFolderType(SyncFolder::FavoriteFolder);
        folder->setFavoriteType(static_cast<SyncFolder::FavoriteType>(favorite));
    }
    folder->setFolderMode(static_cast<SyncFolder::FolderMode>(mode));
    if (remove >= 0)
        folder->setRemoveMode(remove == 1);
}

}

// QtTest pairs each slot ending in _data with the slot of the same name and runs the latter once
// per row, so the column names and types in the two must agree.
class TestSyncAnalysis : public QObject {
    Q_OBJECT

private slots:
    void analysis_data();
    void analysis();
    void modernSyncReportsStop();
    void stopEndsOnlyItsOwnAnalysis_data();
    void stopEndsOnlyItsOwnAnalysis();
    void refusals_data();
    void refusals();
    void pauseAtChecksum_data();
    void pauseAtChecksum();
};

// The kind column picks the entry point: "walk" and "walknocloud" call compareDirectories
// directly, "full" and "hot" run a whole analysis, and "hot:" followed by a directory runs the
// modern hotsync at that level. The plan is compared as an ordered list, so a row also fixes the
// sequence of the steps.
void TestSyncAnalysis::analysis_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("remove");
    QTest::addColumn<int>("favorite");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("cloud");
    QTest::addColumn<QStringList>("plan");
    QTest::addColumn<QStringList>("conflicts");
    // "=": as before; "?": not checked.
    QTest::addColumn<QString>("storedAfter");
    // An empty string here means the files on disk are not checked, not that the directory should
    // be empty.
    QTest::addColumn<QString>("disk");

    // Stored and cloud agree on size and checksum, so a row that uses both leaves the local column
    // as the only possible source of a change.
    const QString a = "F a.txt size=1 cs=#a";
    const QString cloudA = "F a.txt cs=#a size=1";
    const QStringList none;

    // The three-way walk, row by row of its tables.
    QTest::newRow("walk: changed on both sides is conflict 4")
        << "walk" << 2 << -1 << -1 << a << "F a.txt size=2"
        << "F a.txt cs=#b size=1" << none << QStringList { "conflict 4 a.txt" } << "="
        << "";
    QTest::newRow("walk: changed locally is uploaded") << "walk" << 2 << -1 << -1 << a << "F a.txt data=ab" << cloudA
                                                       << QStringList { "upload a.txt [olc]" } << none << "="
                                                       << "";
    QTest::newRow("walk: changed in the cloud is downloaded")
        << "walk" << 2 << -1 << -1 << a << "F a.txt size=1"
        << "F a.txt cs=#b size=1" << QStringList { "download a.txt [olc]" } << none << "="
        << "";
    QTest::newRow("walk: unchanged is left alone")
        << "walk" << 2 << -1 << -1 << a << "F a.txt size=1" << cloudA << none << none << "="
        << "";
    // The local content is "b" where the stored checksum is that of "a", but the size is still 1
    // and no other time is given. The walk goes by size and time here, so it plans nothing. The
    // first hotsync row sets a time of its own and does get an upload.
    QTest::newRow("walk: a change inside the same second is not seen")
        << "walk" << 2 << -1 << -1 << a << "F a.txt data=b" << cloudA << none << none << "="
        << "";
    // The cloud entry b.txt carries did=doc:a.txt, which ties it to the stored a.txt in spite of
    // the new name. The stored entry keeps its old name and notes the pending one as new=b.txt.
    QTest::newRow("walk: renamed in the cloud is a local rename")
        << "walk" << 2 << -1 << -1 << a << "F a.txt size=1"
        << "F b.txt did=doc:a.txt cs=#a size=1" << QStringList { "mvlocal b.txt [olc]" } << none
        << "F a.txt size=1 cs=#a new=b.txt"
        << "";
    // Same trees as the row before, but in upload only mode the local rename may not happen. The
    // stored entry must then stay free of new=, or it would announce a rename that nobody carries
    // out.
    QTest::newRow("walk: a refused local rename leaves no pending name")
        << "walk" << 0 << -1 << -1 << a << "F a.txt size=1"
        << "F b.txt did=doc:a.txt cs=#a size=1" << none << none << "="
        << "";
    // A rename would lose one of the two versions, so the pair is split: the cloud file comes down
    // as b.txt, the edited local file goes up as a.txt, and the stored entry that linked them is
    // dropped.
    QTest::newRow("walk: renamed in the cloud and changed locally")
        << "walk" << 2 << -1 << -1 << a << "F a.txt data=zz"
        << "F b.txt did=doc:a.txt cs=#a size=1" << QStringList { "download b.txt [--c]", "upload a.txt [-l-]" } << none
        << ""
        << "";
    // The folder id id:d identifies e as the stored d. One folder rename covers the content, so
    // d/x gets neither a step nor a new name of its own.
    QTest::newRow("walk: folder renamed in the cloud")
        << "walk" << 2 << -1 << -1 << "D d|F d/x size=1 cs=#x"
        << "D d|F d/x size=1"
        << "D e fid=id:d|F e/x fid=id:d did=doc:d/x cs=#x size=1" << QStringList { "mvlocaldir e [olc]" } << none
        << "D d new=e|F d/x size=1 cs=#x"
        << "";
    QTest::newRow("walk: folder gone from the cloud is removed locally")
        << "walk" << 2 << -1 << -1 << "D d|F d/x size=1"
        << "D d|F d/x size=1"
        << "" << QStringList { "rmdirlocal d [ol-]" } << none << "="
        << "";
    // d/new is unknown to the stored tree, so removing d would delete work that exists nowhere
    // else. The whole folder becomes a conflict and d/x is not removed on its own either.
    QTest::newRow("walk: folder gone from the cloud keeps new local work")
        << "walk" << 2 << -1 << -1 << "D d|F d/x size=1"
        << "D d|F d/x size=1|F d/new"
        << "" << none << QStringList { "conflict 8 d" } << "="
        << "";
    // The changed file sits two levels down, in d/e, yet the conflict is reported for d: the check
    // has to look through the whole subtree before a folder is removed.
    QTest::newRow("walk: folder gone from the cloud keeps changed local work")
        << "walk" << 2 << -1 << -1 << "D d|D d/e|F d/e/x size=1"
        << "D d|D d/e|F d/e/x size=2"
        << "" << none << QStringList { "conflict 8 d" } << "="
        << "";
    QTest::newRow("walk: upload only, gone from the cloud is uploaded again")
        << "walk" << 0 << -1 << -1 << a << "F a.txt data=a"
        << "" << QStringList { "upload a.txt [-l-]" } << none << ""
        << "";
    QTest::newRow("walk: gone from the cloud and unchanged is removed locally")
        << "walk" << 2 << -1 << -1 << a << "F a.txt size=1"
        << "" << QStringList { "rmlocal a.txt [ol-]" } << none << "="
        << "";
    // Compared with the row above only the size differs, 3 against the stored 1. That is enough to
    // turn a local removal into an upload.
    QTest::newRow("walk: gone from the cloud and changed is uploaded")
        << "walk" << 2 << -1 << -1 << a << "F a.txt size=3"
        << "" << QStringList { "upload a.txt [ol-]" } << none << "="
        << "";
    // The stored, local and cloud columns equal those of the next row; only the mode differs.
    // Download only brings the file back, while two-way passes the deletion on to the cloud.
    QTest::newRow("walk: download only, deleted locally is downloaded again")
        << "walk" << 1 << -1 << -1 << a << "" << cloudA << QStringList { "download a.txt [--c]" } << none << ""
        << "";
    QTest::newRow("walk: deleted locally is removed in the cloud")
        << "walk" << 2 << -1 << -1 << a << "" << cloudA << QStringList { "rmremote a.txt [ol-]" } << none << "="
        << "";
    QTest::newRow("walk: deleted locally and changed in the cloud is downloaded again")
        << "walk" << 2 << -1 << -1 << a << ""
        << "F a.txt cs=#b size=1" << QStringList { "download a.txt [--c]" } << none << "="
        << "";
    // Without a stored checksum there is no proof that the cloud still holds the version that was
    // deleted here, so the file is fetched again although the sizes match.
    QTest::newRow("walk: deleted locally with an unknown checksum is never removed remotely")
        << "walk" << 2 << -1 << -1 << "F a.txt size=1"
        << ""
        << "F a.txt size=1" << QStringList { "download a.txt [--c]" } << none << "="
        << "";
    // The file is removed before its folder. Both steps are listed, unlike the local removal of a
    // folder, which is a single rmdirlocal.
    QTest::newRow("walk: folder deleted locally is removed in the cloud with its content")
        << "walk" << 2 << -1 << -1 << "D d|F d/x size=1 cs=#x"
        << ""
        << "D d|F d/x cs=#x size=1" << QStringList { "rmremote d/x [ol-]", "rmdirremote d [ol-]" } << none << "="
        << "";
    // b.txt is recognised as the old a.txt by its content: data=a has the checksum #a that is
    // stored. The step is listed under the old name, and the stored entry receives the new one.
    QTest::newRow("walk: a local rename is one remote rename")
        << "walk" << 2 << -1 << -1 << a << "F b.txt data=a" << cloudA << QStringList { "mvremote a.txt [olc]" } << none
        << "F a.txt size=1 cs=#a new=b.txt"
        << "";
    // The stored d is given the creation time of the directory e on disk, which is how the two are
    // recognised as one folder. Here the step is listed under the new name, e, unlike the file
    // rename above.
    QTest::newRow("walk: a folder renamed locally is one remote folder rename")
        << "walk" << 2 << -1 << -1 << "D d cs=DIR:e|F d/x size=1 cs=#x"
        << "D e|F e/x size=1"
        << "D d|F d/x cs=#x size=1" << QStringList { "mvremotedir e [olc]" } << none
        << "D d cs=DIR new=e|F d/x size=1 cs=#x"
        << "";
    // Equal content on both sides needs no transfer, only a stored entry, so that the next
    // analysis sees the file as known.
    QTest::newRow("walk: a new file the cloud has with the same content is recorded")
        << "walk" << 2 << -1 << -1 << ""
        << "F n.txt data=n"
        << "F n.txt cs=#n size=1" << none << none << "F n.txt size=1 cs=#n"
        << "";
    // Called directly, the walk uploads over the cloud version. The full analysis reports the same
    // situation as conflict 1, as a row further down shows.
    QTest::newRow("walk: a new file the cloud has with other content is uploaded")
        << "walk" << 2 << -1 << -1 << ""
        << "F n.txt data=n"
        << "F n.txt cs=#m size=1" << QStringList { "upload n.txt [-lc]" } << none << ""
        << "";
    // The new folder is stored and its content compared in the same pass: f/a is equal and gets
    // recorded, while f/b exists only in the cloud and is downloaded. It is not stored at this
    // point.
    QTest::newRow("walk: a folder new on both sides is recorded and walked")
        << "walk" << 2 << -1 << -1 << ""
        << "D f|F f/a data=a"
        << "D f|F f/a cs=#a size=1|F f/b size=2" << QStringList { "download f/b [--c]" } << none
        << "D f cs=DIR|F f/a size=1 cs=#a"
        << "";
    QTest::newRow("walk: a cloud child without folder id is dropped")
        << "walk" << 2 << -1 << -1 << a << "F a.txt size=1"
        << "F a.txt cs=#a size=1|F z fid=" << none << none << "="
        << "";
    QTest::newRow("walk: sub-folder items come depth first")
        << "walk" << 2 << -1 << -1 << ""
        << "D a|F a/x|F b"
        << "" << QStringList { "mkremote a [-l-]", "upload a/x [-l-]", "upload b [-l-]" } << none << ""
        << "";
    QTest::newRow("walk: without a cloud tree everything stored is gone from the cloud")
        << "walknocloud" << 2 << -1 << -1 << "F a.txt size=1|D d"
        << "F a.txt size=1|D d"
        << "" << QStringList { "rmlocal a.txt [ol-]", "rmdirlocal d [ol-]" } << none << "="
        << "";
    // The decoded names are "..", "a/b" and one with a null character inside. Using them locally
    // could leave the folder, reach into another directory or cut the name short, so no rename or
    // download may come of them and both files must remain.
    QTest::newRow("walk: cloud names that cannot be local names plan nothing")
        << "walk" << 2 << -1 << -1 << "F a.txt size=1 cs=#a|F b.txt size=1 cs=#b"
        << "F a.txt size=1|F b.txt size=1"
        << "F a.txt cs=#a size=1 name=..|F x did=doc:b.txt cs=#b size=1 name=a%2Fb|F n size=1 name=n%00ul" << none
        << none << "="
        << "a.txt|b.txt";

    // The full analysis.
    QTest::newRow("full: deleted on both sides plans nothing and leaves the stored tree")
        << "full" << 2 << -1 << -1 << "F a.txt|F k.txt cs=#k size=1"
        << "F k.txt size=1"
        << "F k.txt cs=#k size=1" << none << none << "F k.txt cs=#k size=1"
        << "";
    // The order matters: the cloud file has to give up the name Notes before a folder can be
    // created under it, and its download then uses the new name. The stored entry is already
    // written under Notes.file.
    QTest::newRow("full: a new local folder against a new cloud file moves the file aside")
        << "full" << 2 << -1 << -1 << ""
        << "D Notes"
        << "F Notes cs=x size=4"
        << QStringList { "mvremote Notes [---]", "mkremote Notes [---]", "download Notes.file [o-c]" } << none
        << "F Notes.file size=4 did=doc:Notes cname=Notes new=Notes.file"
        << "";
    // The same collision as above, but inside a.b. No file is moved aside; the result is a plain
    // mklocal and the stored tree stays unchanged.
    QTest::newRow("full: with a dot in the path the ordinary rules decide")
        << "full" << 2 << -1 << -1 << "D a.b"
        << "D a.b|D a.b/Notes"
        << "D a.b|F a.b/Notes cs=x size=4" << QStringList { "mklocal a.b/Notes [-lc]" } << none << "="
        << "";
    // The mirror case differs in timing: the local file is renamed on disk during the analysis
    // itself, which is why the disk column already shows Notes.file and the plan holds no rename
    // step.
    QTest::newRow("full: a new local file against a new cloud folder moves the file aside")
        << "full" << 2 << -1 << -1 << ""
        << "F Notes data=n"
        << "D Notes" << QStringList { "upload Notes.file [-l-]", "mklocal Notes [--c]" } << none << ""
        << "Notes.file";
    // The target name Notes.file is taken by another file with content "m". Renaming would
    // overwrite it, so both files must still be on disk and the collision ends as a conflict.
    QTest::newRow("full: a failed move aside renames nothing and is a conflict")
        << "full" << 2 << -1 << -1 << "F Notes.file cs=#m size=1"
        << "F Notes data=n|F Notes.file data=m"
        << "D Notes|F Notes.file cs=#m size=1" << none << QStringList { "conflict 1 Notes" } << "="
        << "Notes|Notes.file";
    QTest::newRow("full: an edit in an upload-allowed favourite is conflict 3")
        << "full" << 2 << -1 << 1 << a << "F a.txt size=2" << cloudA << none << QStringList { "conflict 3 a.txt" }
        << "="
        << "";
    QTest::newRow("full: download only, a local deletion comes back")
        << "full" << 1 << -1 << -1 << a << "" << cloudA << QStringList { "download a.txt [--c]" } << none << "?"
        << "";
    // With removals off, the local file must survive and nothing is planned. In the next row the
    // mode is upload only, and the same cloud deletion leads to an upload instead.
    QTest::newRow("full: two-way without removals, a cloud deletion changes nothing")
        << "full" << 2 << 0 << -1 << a << "F a.txt size=1"
        << "" << none << none << "="
        << "a.txt";
    QTest::newRow("full: upload only without removals, a cloud deletion is uploaded again")
        << "full" << 0 << 0 << -1 << a << "F a.txt data=a"
        << "" << QStringList { "upload a.txt [ol-]" } << none << "="
        << "";
    QTest::newRow("full: both sides added the same file")
        << "full" << 2 << -1 << -1 << ""
        << "F n.txt data=x"
        << "F n.txt cs=#y size=1" << none << QStringList { "conflict 1 n.txt" } << ""
        << "";
    // The conflict protects d, but the full analysis goes one step further than the walk on its
    // own and also uploads d/new.
    QTest::newRow("full: a cloud folder deletion keeps new local work")
        << "full" << 2 << -1 << -1 << "D d|F d/x size=1 cs=#x"
        << "D d|F d/x size=1|F d/new"
        << "" << QStringList { "upload d/new [-l-]" } << QStringList { "conflict 8 d" } << "?"
        << "";
    // The cloud walk drops the stored entry of a file deleted here and renamed there, after the local pass
    // listed it; the pairing below still reads it.
    QTest::newRow("full: deleted here, renamed in the cloud, a new cloud folder under the old name")
        << "full" << 2 << -1 << -1 << "F Notes size=1 cs=#n"
        << ""
        << "F Other did=doc:Notes cs=#n size=1|D Notes" << QStringList { "mklocal Notes [--c]", "download Other [--c]" }
        << none << ""
        << "";
    // The stored a has two successors: b on disk by its content and c in the cloud by did=doc:a.
    // The cloud's present a is another document, doc:z, so it must not be taken for the old file.
    // The stored entry is gone afterwards.
    QTest::newRow("full: renamed on both sides, a new cloud file under the old name")
        << "full" << 2 << -1 << -1 << "F a size=1 cs=#a"
        << "F b data=a"
        << "F c did=doc:a cs=#a size=1|F a did=doc:z cs=#z size=1"
        << QStringList { "mvremote a [--c]", "download c [--c]" } << none << ""
        << "";
    QTest::newRow("full: a cloud folder deletion without local work removes the folder")
        << "full" << 2 << -1 << -1 << "D d|F d/x size=1 cs=#x"
        << "D d|F d/x size=1"
        << "" << QStringList { "rmdirlocal d [ol-]" } << none << "?"
        << "";

    // Hotsync.
    const QString sub = "D s|F s/x size=1 cs=#x";
    // Size is 1 on both sides, and the differing time alone marks the file as edited.
    QTest::newRow("hotsync: a same-size edit is uploaded")
        << "hot:" << 2 << -1 << -1 << a << "F a.txt size=1 t=10:00:09" << cloudA << QStringList { "upload a.txt [olc]" }
        << none << "="
        << "";
    QTest::newRow("hotsync: gone from the cloud, unchanged on disk, stays")
        << "hot:" << 2 << -1 << -1 << a << "F a.txt size=1"
        << "" << none << none << "="
        << "";
    // The part after "hot:" is empty here, so the top level is analysed. s/new lies below it and
    // is fetched, while the file top, which lies directly on it, is left for another analysis.
    QTest::newRow("hotsync: cloud additions are fetched only below the analysed level")
        << "hot:" << 2 << -1 << -1 << sub << "D s|F s/x size=1"
        << "D s|F s/x cs=#x size=1|F s/new size=2|F top" << QStringList { "download s/new [--c]" } << none << "="
        << "";
    // Same trees with level s: now s/new lies on the analysed level itself, so it is not fetched,
    // and top is outside it.
    QTest::newRow("hotsync: at a sub-folder level nothing is fetched")
        << "hot:s" << 2 << -1 << -1 << sub << "D s|F s/x size=1"
        << "D s|F s/x cs=#x size=1|F s/new size=2|F top" << none << none << "="
        << "";
    // n has no stored counterpart, but a missing stored directory must not stop the run: n/a is
    // equal on both sides and needs nothing, n/c exists only here and is uploaded, and n/b is not
    // fetched at this level.
    QTest::newRow("hotsync: a directory the stored tree does not know")
        << "hot:n" << 2 << -1 << -1 << "F k size=1 cs=#k"
        << "F k size=1|D n|F n/a data=a|F n/c"
        << "F k cs=#k size=1|D n|F n/a cs=#a size=1|F n/b size=2" << QStringList { "upload n/c [-l-]" } << none << "="
        << "";
    // The equal checksum c1 pairs z with y, and the content of b.txt matches #a. The upload of q
    // is not in any tree; the test queues it beforehand to show that it ends up between the two
    // renames.
    QTest::newRow("hotsync from the diff: a folder rename goes first, a file rename last")
        << "hot" << 2 << -1 << -1 << "F a.txt cs=#a size=1|D z cs=c1|F z/x size=1 cs=#x"
        << "F b.txt data=a|D y cs=c1|F y/x size=1"
        << "F a.txt cs=#a size=1|D z cs=c1|F z/x size=1 cs=#x"
        << QStringList { "mvremotedir z [olc]", "upload q [---]", "mvremote a.txt [olc]" } << none << "?"
        << "";
}

// The steps depend on each other: write the local tree to disk, build the folder from it, note the
// stored tree, analyse, then compare. Anything that changes the stored tree earlier would be
// missed by the "=" check.
void TestSyncAnalysis::analysis()
{
    QFETCH(QString, kind);
    QFETCH(int, mode);
    QFETCH(int, remove);
    QFETCH(int, favorite);
    QFETCH(QString, stored);
    QFETCH(QString, local);
    QFETCH(QString, cloud);
    QFETCH(QStringList, plan);
    QFETCH(QStringList, conflicts);
    QFETCH(QString, storedAfter);
    QFETCH(QString, disk);

    QTemporaryDir dir;
    const QString root = dir.path() + "/root";
    {
        // This snapshot is needed only to write the files, and the inner scope frees it before the
        // folder gets its own trees.
        std::unique_ptr<Snapshot> disk(build(root, lines(local)));
        QVERIFY(mirror(disk.get()));
    }
    std::unique_ptr<SyncFolder> folder(makeSyncFolder(root, withDiskTimes(stored, root), local, cloud));
    configure(folder.get(), mode, remove, favorite);
    // Only the plain "hot" kind starts with a queued upload, so its row can show where the
    // analysis puts its own steps in relation to one already there.
    if (kind == "hot")
        QVERIFY(folder->addUpload("q", 1));
    const QStringList before = print(folder->getSnapshot());

    AnalyzeFolderDB db;
    SnapshotEntry* storedRoot = folder->getSnapshot()->getRoot();
    SnapshotEntry* localRoot = folder->getLocalSnapshot()->getRoot();
    SnapshotEntry* cloudRoot = folder->getVellumoSnapshot()->getRoot();
    // These calls run directly in the test thread, so the results can be read as soon as they
    // return. The last branch cuts the four characters of "hot:" off, leaving "s" from "hot:s",
    // and expects false, meaning the run was not stopped.
    if (kind == "walk")
        db.compareDirectories(folder.get(), storedRoot, localRoot, cloudRoot);
    else if (kind == "walknocloud")
        db.compareDirectories(folder.get(), storedRoot, localRoot, nullptr);
    else if (kind == "full")
        db.AnalyzeSyncFolder(folder.get());
    else if (kind == "hot")
        db.AnalyzeHotsyncFolder(folder.get(), nullptr);
    else
        QVERIFY(!db.AnalyzeModernHotsyncFolder(folder.get(), kind.mid(4)));

    QCOMPARE(planLines(folder.get()), plan);
    QCOMPARE(takeConflictLines(folder.get()), conflicts);
    // With "=" the text must be identical, creation times included. Otherwise the times are masked
    // first, because a row cannot know them in advance.
    if (storedAfter == "=")
        QCOMPARE(print(folder->getSnapshot()), before);
    else if (storedAfter != "?")
        QCOMPARE(withoutFolderTimes(print(folder->getSnapshot())), printed(lines(storedAfter)));
    if (!disk.isEmpty()) {
        // The folder id file belongs to the sync folder rather than to the test tree, so it is
        // taken out before the comparison.
        QStringList files = filesBelow(root);
        files.removeAll(Utility::folderIdFileName(folder->getName()));
        QCOMPARE(files, lines(disk));
    }
    // No walk leaves a handled mark behind for the next one to trip over.
    for (Snapshot* tree : { folder->getSnapshot(), folder->getLocalSnapshot(), folder->getVellumoSnapshot() })
        QVERIFY2(!print(tree).join('\n').contains("handled"), qPrintable(print(tree).join('\n')));
    // Every drop and addition kept the stored totals with the tree.
    QCOMPARE(folder->getSnapshot()->getByteCount(), folder->getSnapshot()->getRoot()->getFileSize(false));
    // The totals kept by the snapshot are compared with a fresh sum over the tree, which would
    // expose an entry added or dropped without adjusting them.
    QCOMPARE(folder->getSnapshot()->getFileCount(), qint64(folder->getSnapshot()->getRoot()->getFileCount(false)));
}

void TestSyncAnalysis::modernSyncReportsStop()
{
    QTemporaryDir dir;
    std::unique_ptr<SyncFolder> folder(makeSyncFolder(dir.path() + "/root", "", "F n data=n", ""));
    AnalyzeFolderDB db;
    QVERIFY(!db.AnalyzeModernSyncFolder(folder.get()));
    QCOMPARE(planLines(folder.get()), QStringList { "upload n [-l-]" });

    std::unique_ptr<SyncFolder> stopped(makeSyncFolder(dir.path() + "/other", "", "F n data=n", ""));
    // The abort flag on the stored snapshot is the stop signal. It is set before the call, so the
    // analysis has to notice it before planning its first step.
    stopped->getSnapshot()->setAbort(true);
    AnalyzeFolderDB other;
    // The return value is true for a stopped run. A caller needs it because an empty plan alone
    // could also mean that nothing had changed.
    QVERIFY(other.AnalyzeModernSyncFolder(stopped.get()));
    QCOMPARE(planLines(stopped.get()), QStringList());
}

void TestSyncAnalysis::stopEndsOnlyItsOwnAnalysis_data()
{
    QTest::addColumn<QString>("kind");
    for (const char* kind : { "full", "modern", "hot", "walk" })
        QTest::newRow(kind) << QString(kind);
}

// A stopped direct call must not leave the worker stopped for the next one on the same folder.
void TestSyncAnalysis::stopEndsOnlyItsOwnAnalysis()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    std::unique_ptr<SyncFolder> folder(makeSyncFolder(dir.path() + "/root", "", "F n data=n", ""));
    AnalyzeFolderDB db;
    // Captures by reference, so both runs below use the same analyser and the same folder; a fresh
    // object for the second run would hide a stop that had been kept.
    auto analyse = [&] {
        if (kind == "full")
            db.AnalyzeSyncFolder(folder.get());
        else if (kind == "modern")
            db.AnalyzeModernSyncFolder(folder.get());
        else if (kind == "hot")
            db.AnalyzeHotsyncFolder(folder.get(), nullptr);
        else
            db.compareDirectories(folder.get(), folder->getSnapshot()->getRoot(), folder->getLocalSnapshot()->getRoot(),
                folder->getVellumoSnapshot()->getRoot());
        return planLines(folder.get());
    };
    // The caller sets the flag and also clears it. The first run must plan nothing, which means
    // the second list can only hold what the second run planned itself.
    folder->getSnapshot()->setAbort(true);
    QCOMPARE(analyse(), QStringList());
    folder->getSnapshot()->setAbort(false);
    QCOMPARE(analyse(), QStringList { "upload n [-l-]" });
}

void TestSyncAnalysis::refusals_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("dirLevel");
    QTest::addColumn<bool>("analysed");

    const QStringList situations { "no local snapshot", "no cloud snapshot", "local directory deleted",
        "empty stand-in", "emptied, marker kept" };
    // Each of the four request types meets each of the five situations, giving 20 rows. Only an
    // emptied directory that still has its marker is accepted, as the user may really have deleted
    // everything.
    for (int type = 0; type <= 3; ++type) {
        for (const QString& situation : situations)
            QTest::addRow("type %d, %s", type, qPrintable(situation))
                << type << situation << QString() << (situation == "emptied, marker kept");
    }
    // The situation is empty in these rows, so the trees are complete and the directory text alone
    // causes the refusal: an empty part, a slash at either end, or a dot name.
    for (const char* level : { "a//b", "/a", "a/", "a/..", "." })
        QTest::addRow("type 3, directory \"%s\"", level) << 3 << "" << QString(level) << false;
    QTest::newRow("type 3, a clean directory") << 3 << ""
                                               << "a" << true;
}

void TestSyncAnalysis::refusals()
{
    QFETCH(int, type);
    QFETCH(QString, situation);
    QFETCH(QString, dirLevel);
    QFETCH(bool, analysed);

    QTemporaryDir dir;
    const QString root = dir.path() + "/root";
    const QString stored = "F a.txt size=1 cs=#a|D a|F a/b.txt size=1 cs=#b";
    const QString full = "F a.txt size=1|D a|F a/b.txt size=1";
    QString local = full;
    QString cloud = "F a.txt size=1 cs=#a|D a|F a/b.txt size=1 cs=#b";
    bool marker = true;
    if (situation == "no local snapshot")
        local = "!";
    if (situation == "no cloud snapshot")
        cloud = "!";
    if (situation == "empty stand-in" || situation == "emptied, marker kept")
        local = "";
    if (situation == "empty stand-in")
        marker = false;
    std::unique_ptr<SyncFolder> folder(makeSyncFolder(root, stored, local, cloud, marker));
    // The directory is removed only after the snapshots exist, so the trees still look complete
    // and just the disk shows the loss.
    if (situation == "local directory deleted")
        QVERIFY(QDir(root).removeRecursively());
    // Makes sure the directory exists, so that the missing snapshot is the only reason left for
    // refusing.
    if (situation == "no local snapshot")
        QVERIFY(QDir().mkpath(root));
    // The "--" lines keep the three trees apart; without them an entry that moved from the end of
    // one tree to the start of the next could go unnoticed. A missing tree counts as an empty
    // list.
    const QStringList before = print(folder->getSnapshot()) + QStringList { "--" }
        + (folder->getLocalSnapshot() ? print(folder->getLocalSnapshot()) : QStringList()) + QStringList { "--" }
        + (folder->getVellumoSnapshot() ? print(folder->getVellumoSnapshot()) : QStringList());

    // A second folder's request shows when the first one has been handled.
    QTemporaryDir otherDir;
    std::unique_ptr<SyncFolder> next(makeSyncFolder(otherDir.path(), "D x", "D x", "D x"));
    AnalyzeFolderDB db;
    QList<SyncFolder*> finished;
    QList<SyncFolder*> refused;
    connect(&db, &AnalyzeFolderDB::analyzeFinished, &db, [&](SyncFolder* f) { finished << f; });
    connect(&db, &AnalyzeFolderDB::analyzeRefused, &db, [&](SyncFolder* f) { refused << f; });
    // Discards messages left from earlier work, so the count of warnings below covers this request
    // only.
    testsupport::takeLog();
    qInstallMessageHandler(testsupport::collectMessages);
    // The order of these two requests is what the wait relies on: once the second folder is
    // reported finished, the first has been either analysed or refused, and the absence of a
    // signal for it can be trusted.
    db.generateAnalyze(static_cast<AnalyzeFolderDB::type>(type), folder.get(), dirLevel);
    db.generateAnalyze(AnalyzeFolderDB::LOCAL_FOLDER, next.get(), next->getSnapshot()->getRoot());
    QTRY_VERIFY(finished.contains(next.get()));
    qInstallMessageHandler(nullptr);
    const QStringList warnings = testsupport::takeLog().filter("not analysed");

    // An accepted request leaves this list empty, and a refused one puts the folder in it exactly
    // once.
    QCOMPARE(refused, analysed ? QList<SyncFolder*>() : QList<SyncFolder*> { folder.get() });
    if (analysed) {
        QVERIFY(finished.contains(folder.get()));
        QVERIFY(warnings.isEmpty());
        return;
    }
    // A refusal has to be complete: no finished signal, one warning that names the directory, no
    // plan, and all three trees as they were.
    QVERIFY(!finished.contains(folder.get()));
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.first().contains(root), qPrintable(warnings.first()));
    QCOMPARE(planLines(folder.get()), QStringList());
    const QStringList after = print(folder->getSnapshot()) + QStringList { "--" }
        + (folder->getLocalSnapshot() ? print(folder->getLocalSnapshot()) : QStringList()) + QStringList { "--" }
        + (folder->getVellumoSnapshot() ? print(folder->getVellumoSnapshot()) : QStringList());
    QCOMPARE(after, before);
}

void TestSyncAnalysis::pauseAtChecksum_data()
{
    QTest::addColumn<bool>("resume");
    QTest::newRow("resumed") << true;
    QTest::newRow("aborted") << false;
}

void TestSyncAnalysis::pauseAtChecksum()
{
    QFETCH(bool, resume);
    QTemporaryDir dir;
    const QString root = dir.path() + "/root";
    std::unique_ptr<SyncFolder> folder(makeSyncFolder(root, "", "F big.bin size=4194304", ""));
    // The file is 4 MiB, large enough to be read in several chunks. Every 4096th byte is replaced
    // by its block number, cut to eight bits: block 1 gets 1, and block 257 gets 1 again. A chunk
    // skipped or read twice after the pause would therefore change the checksum.
    QByteArray content(4194304, 'x');
    for (int i = 0; i < content.size(); i += 4096)
        content[i] = char(i >> 12);
    {
        // The inner scope closes the file, which writes out buffered data before the analysis
        // starts reading.
        QFile file(root + "/big.bin");
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
    }
    AnalyzeFolderDB db;
    QList<SyncFolder*> finished;
    connect(&db, &AnalyzeFolderDB::analyzeFinished, &db, [&](SyncFolder* f) { finished << f; });
    // The direct connection runs this in the thread that emits the signal, so the pause is in
    // place before that thread goes on. A queued call might arrive after the checksum was done.
    // The paused flag lives in the lambda and limits it to one pause, or a later "." could hold
    // the resumed run again.
    connect(
        &db, &AnalyzeFolderDB::entryAnalyzed, &db,
        [&, paused = false](Snapshot*, QString, QString name, int, int) mutable {
            if (name == "." && !paused) {
                paused = true;
                db.pauseAnalyze();
            }
        },
        Qt::DirectConnection);
    testsupport::takeLog();
    qInstallMessageHandler(testsupport::collectMessages);
    db.generateAnalyze(AnalyzeFolderDB::MODERN_SYNC_FOLDER, folder.get(), QString());
    // Collects the messages over all polls of the wait below, so a failure prints the whole log
    // and not just what the last poll found.
    QStringList log;
    QTRY_VERIFY2(
        !(log += testsupport::takeLog()).filter("AnalyzeFolderDB is waiting").isEmpty(), qPrintable(log.join('\n')));
    qInstallMessageHandler(nullptr);
    // Held at the checkpoint before the next chunk: nothing planned yet, still running.
    QVERIFY(db.isRunningRequest());
    QCOMPARE(planLines(folder.get()), QStringList());
    if (resume) {
        db.resumeAnalyze();
        QTRY_VERIFY(finished.contains(folder.get()));
        QCOMPARE(planLines(folder.get()), QStringList { "upload big.bin [-l-]" });
        // Equality with the checksum of the whole content shows that reading went on exactly where
        // it was held.
        QCOMPARE(folder->getLocalSnapshot()->getEntryByFilePath("big.bin")->getChecksum(), md5(content));
    } else {
        // The abort has to end the thread even though it is being held, and a run that ends this
        // way must neither plan anything nor report the folder as finished.
        db.abortLater();
        QTRY_VERIFY(db.isFinished());
        QCOMPARE(planLines(folder.get()), QStringList());
        QVERIFY(finished.isEmpty());
    }
}

// No GUI is needed, but the tests do need an application object and its event loop, because the
// waits above depend on delivered signals. The .moc file is included since the Q_OBJECT class is
// defined in this source file.
QTEST_GUILESS_MAIN(TestSyncAnalysis)
#include "tst_syncanalysis.moc"

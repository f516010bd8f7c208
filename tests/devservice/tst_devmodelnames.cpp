#include "devservice/devmodel.h"

#include <QTemporaryDir>
#include <QtTest>

// Uploads and by-title calls find a folder's document by its name through an index: after any sequence of adds,
// renames and removals (and a reload from the data folder) it must answer what a scan of the folder in creation
// order would answer.
class TestDevModelNames : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void lookupFollowsChanges_data()
    {
        // Steps: "add NAME" (documents are numbered 1, 2, ... in the order added), "addOther NAME" (same name in
        // another folder), "rename N NAME", "moveHere N", "moveThere N", "remove N", "reopen". Expected: "NAME=N"
        // or "NAME=-" for none.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("the first of two documents of one name")
            << QStringList { "add a", "add a", "add b" } << QStringList { "a=1", "b=3", "c=-" };
        QTest::newRow("the next one once the first is removed")
            << QStringList { "add a", "add a", "remove 1" } << QStringList { "a=2" };
        QTest::newRow("renamed away and back keeps creation order")
            << QStringList { "add a", "add a", "rename 1 x", "rename 1 a" } << QStringList { "a=1", "x=-" };
        QTest::newRow("found under the new name only")
            << QStringList { "add a", "rename 1 b" } << QStringList { "a=-", "b=1" };
        QTest::newRow("another folder's document of that name is not this folder's")
            << QStringList { "addOther a", "add a" } << QStringList { "a=2" };
        QTest::newRow("moved to another folder")
            << QStringList { "add a", "add a", "moveThere 1" } << QStringList { "a=2" };
        QTest::newRow("moved in from another folder")
            << QStringList { "addOther a", "moveHere 1" } << QStringList { "a=1" };
        QTest::newRow("names are exact") << QStringList { "add A.txt" } << QStringList { "a.txt=-", "A.txt=1" };
        QTest::newRow("rebuilt from the data folder") << QStringList { "add a", "add a", "add b", "rename 3 a",
            "remove 1", "reopen" } << QStringList { "a=2", "b=-" };
    }

    void lookupFollowsChanges()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("data"));
        auto model = std::make_unique<DevModel>();
        QString error;
        QVERIFY2(model->open(data, &error), qPrintable(error));
        const QString userId = model->ensureAccount(QStringLiteral("names"), QStringLiteral("ha1"));
        const QString root = model->drive(userId, QStringLiteral("quilm"))->rootFolderId;
        const QString folder = model->createFolder(root, QStringLiteral("here"));
        const QString other = model->createFolder(root, QStringLiteral("there"));
        QStringList ids; // by the number the steps give
        for (const QString& step : steps) {
            const QStringList w = step.split(QLatin1Char(' '));
            const QString op = w.first();
            if (op == QLatin1String("add") || op == QLatin1String("addOther")) {
                ids << model->addDocument(op == QLatin1String("add") ? folder : other, w.at(1), w.at(1).toUtf8());
                QVERIFY(!ids.last().isEmpty());
            } else if (op == QLatin1String("rename")) {
                QVERIFY(model->renameDocument(ids.at(w.at(1).toInt() - 1), w.at(2)));
            } else if (op == QLatin1String("moveHere") || op == QLatin1String("moveThere")) {
                QVERIFY(
                    model->moveDocument(ids.at(w.at(1).toInt() - 1), op == QLatin1String("moveHere") ? folder : other));
            } else if (op == QLatin1String("remove")) {
                QVERIFY(model->removeDocument(ids.at(w.at(1).toInt() - 1)));
            } else if (op == QLatin1String("reopen")) {
                model->flush();
                model = std::make_unique<DevModel>();
                QVERIFY2(model->open(data, &error), qPrintable(error));
            }
        }
        for (const QString& e : expected) {
            const QString name = e.section(QLatin1Char('='), 0, 0);
            const QString want = e.section(QLatin1Char('='), 1);
            const std::optional<DevModel::Document> found = model->documentByName(folder, name);
            QCOMPARE(
                found ? found->id : QStringLiteral("-"), want == QLatin1String("-") ? want : ids.at(want.toInt() - 1));
            // A listing by title gives the same documents, in the same order, as the lookup's first.
            int total = 0;
            const QList<DevModel::Document> page = model->documentPage(folder, name, false, true, 0, 10, &total);
            QCOMPARE(total > 0, found.has_value());
            if (found)
                QCOMPARE(page.first().id, found->id);
            for (const DevModel::Document& d : page)
                QCOMPARE(d.name, name);
        }
    }
};

QTEST_GUILESS_MAIN(TestDevModelNames)
#include "tst_devmodelnames.moc"

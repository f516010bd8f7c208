#include "core/cloudprofile.h"
#include "store/favoriterejdbfacade.h"
#include "store/favoriterejdbmanager.h"
#include "store/sqmanager.h"
#include "tests/common/testsupport.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

void logIn(const QString& owner) { CloudProfile::getInstance()->setProperty(CloudProfile::userid, owner); }

QStringList storedRows()
{
    QSqlQuery query(QStringLiteral("SELECT owner, favorite_id, name, folderId FROM favorite_rejected_table "
                                   "ORDER BY owner, favorite_id"),
        sqManager::getInstance()->database());
    QStringList rows;
    while (query.next())
        rows << QStringLiteral("%1:%2:%3:%4")
                    .arg(query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                        query.value(3).toString());
    return rows;
}

QStringList ids(const QList<Utility::Favorite>& favorites)
{
    QStringList list;
    for (const Utility::Favorite& favorite : favorites)
        list << favorite.id;
    list.sort();
    return list;
}

Utility::Favorite favorite(const QString& id, const QString& name, const QDateTime& created = QDateTime())
{
    Utility::Favorite f;
    f.id = id;
    f.name = name;
    f.folderId = QStringLiteral("f") + id;
    f.created = created;
    return f;
}

}

class TestFavoriteRejected : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(testsupport::isolateHome(m_home)); }
    void init()
    {
        QVERIFY(testsupport::resetDatabase({}));
        logIn(QStringLiteral("1"));
    }

    void windowOfThirtyDays_data()
    {
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("kept");
        QTest::newRow("today") << 0 << true << true;
        QTest::newRow("30 days, first second") << 30 << true << true;
        QTest::newRow("31 days, last second") << 31 << true << false;
        QTest::newRow("no time") << 0 << false << false;
    }
    void windowOfThirtyDays()
    {
        QFETCH(int, daysAgo);
        QFETCH(bool, valid);
        QFETCH(bool, kept);
        const QDate day = QDateTime::currentDateTimeUtc().date().addDays(-daysAgo);
        const QDateTime created
            = valid ? QDateTime(day, daysAgo == 31 ? QTime(23, 59, 59) : QTime(0, 0, 1)) : QDateTime();
        QVERIFY(FavoriteRejDBFacade::insertRejectedFavorite(
            QStringLiteral("1"), QStringLiteral("7"), QStringLiteral("n"), QString(), created));
        QCOMPARE(FavoriteRejDBManager::selectRejectedFavorites().size(), kept ? 1 : 0);
        QCOMPARE(FavoriteRejDBManager::deleteRejectedFavorite(), !kept);
        QCOMPARE(storedRows().size(), kept ? 1 : 0);
    }

    void declineCountsFromTheDeclineAndReplaces()
    {
        // The share itself is years old; declining it today keeps it declined.
        const QDateTime shareCreated(QDate(2010, 5, 6), QTime(7, 8, 9));
        QVERIFY(FavoriteRejDBManager::insertRejectedFavorite(
            favorite(QStringLiteral("5"), QStringLiteral("old"), shareCreated)));
        QVERIFY(FavoriteRejDBManager::insertRejectedFavorite(
            favorite(QStringLiteral("5"), QStringLiteral("Bob's"), shareCreated)));
        QCOMPARE(storedRows(), QStringList { QStringLiteral("1:5:Bob's:f5") });
        FavoriteRejDBManager::deleteRejectedFavorite();
        const QList<Utility::Favorite> selected = FavoriteRejDBManager::selectRejectedFavorites();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first().name, QStringLiteral("Bob's"));
        QCOMPARE(selected.first().folderId, QStringLiteral("f5"));
        QVERIFY(qAbs(selected.first().created.secsTo(QDateTime::currentDateTime())) < 120);
        QVERIFY(!FavoriteRejDBManager::updateRejectedFavorite());
    }

    void eachAccountSeesItsOwn()
    {
        const QDateTime old = QDateTime::currentDateTime().addDays(-40);
        QVERIFY(FavoriteRejDBManager::insertRejectedFavorite(favorite(QStringLiteral("1"), QStringLiteral("a"))));
        QVERIFY(FavoriteRejDBManager::insertRejectedFavorite(favorite(QStringLiteral("9"), QStringLiteral("a")), old));
        logIn(QStringLiteral("2"));
        QVERIFY(FavoriteRejDBManager::insertRejectedFavorite(favorite(QStringLiteral("2"), QStringLiteral("b"))));
        QVERIFY(FavoriteRejDBManager::insertRejectedFavorite(favorite(QStringLiteral("1"), QStringLiteral("b"))));
        QVERIFY(FavoriteRejDBManager::insertRejectedFavorite(favorite(QStringLiteral("8"), QStringLiteral("b")), old));
        QCOMPARE(ids(FavoriteRejDBManager::selectRejectedFavorites()),
            (QStringList { QStringLiteral("1"), QStringLiteral("2") }));
        logIn(QStringLiteral("1"));
        QCOMPARE(ids(FavoriteRejDBManager::selectRejectedFavorites()), QStringList { QStringLiteral("1") });
        // The purge is for every account.
        QVERIFY(FavoriteRejDBManager::deleteRejectedFavorite());
        QCOMPARE(storedRows(),
            (QStringList { QStringLiteral("1:1:a:f1"), QStringLiteral("2:1:b:f1"), QStringLiteral("2:2:b:f2") }));
    }

    void legacyFileImport()
    {
        QVERIFY(FavoriteRejDBManager::migrateXmlToDBRejFavorites(m_home.filePath(QStringLiteral("missing.xml"))));
        QVERIFY(storedRows().isEmpty());

        const QString path = QStringLiteral(VELLUMO_TEST_DATA "/legacy_rejected_fvxs.xml");
        QVERIFY(FavoriteRejDBManager::migrateXmlToDBRejFavorites(path));
        QVERIFY(QFile::exists(path));
        // Nested elements count, the later of two with one id wins, nothing after the NUL is read.
        QCOMPARE(
            storedRows(), (QStringList { QStringLiteral("1:11:second:111"), QStringLiteral("1:12:Bob's share:102") }));
        // Neither the unreadable time nor the missing one makes a decline that is offered again at once.
        FavoriteRejDBManager::deleteRejectedFavorite();
        QCOMPARE(ids(FavoriteRejDBManager::selectRejectedFavorites()),
            (QStringList { QStringLiteral("11"), QStringLiteral("12") }));
    }

private:
    QTemporaryDir m_home;
};

QTEST_GUILESS_MAIN(TestFavoriteRejected)
#include "tst_favoriterejected.moc"

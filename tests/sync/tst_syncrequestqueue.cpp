#include "sync/syncrequestqueue.h"
#include "transfer/syncrequest.h"

#include <QtTest>

#include <memory>

namespace {

// A filed request whose path changes, as an upload's does when it moves this device's version aside.
class Movable : public SyncRequest {
public:
    explicit Movable(const QString& path)
        : SyncRequest(UPLOAD, nullptr, nullptr, path, nullptr, nullptr)
    {
    }
    void moveTo(const QString& path) { m_path = path; }
};

} // namespace

class TestSyncRequestQueue : public QObject {
    Q_OBJECT

private slots:
    // The index lets go of a request under the key it was filed with, whatever its path is by then: a request
    // freed after it left the queue must never be found again.
    void pathChangedWhileFiled_data()
    {
        QTest::addColumn<bool>("prepended");
        QTest::addColumn<QString>("removal");
        QTest::addColumn<bool>("another"); // a second request filed on the same name after it
        QTest::newRow("removeOne") << false << "removeOne" << false;
        QTest::newRow("takeAt") << false << "takeAt" << false;
        QTest::newRow("takeFirst, prepended") << true << "takeFirst" << false;
        QTest::newRow("another on the name stays found") << false << "removeOne" << true;
    }

    void pathChangedWhileFiled()
    {
        QFETCH(bool, prepended);
        QFETCH(QString, removal);
        QFETCH(bool, another);
        const QString name = QStringLiteral("d/hello.txt");
        const QString copy = QStringLiteral("d/hello (Conflicted).txt");
        auto moved = std::make_unique<Movable>(name);
        Movable next(name);
        SyncRequestQueue queue;
        if (prepended)
            queue.prepend(moved.get());
        else
            queue.append(moved.get());
        if (another)
            queue.append(&next);

        moved->moveTo(copy);
        QCOMPARE(queue.firstOn(nullptr, name), another ? &next : nullptr);
        if (removal == QLatin1String("removeOne"))
            QVERIFY(queue.removeOne(moved.get()));
        else if (removal == QLatin1String("takeAt"))
            QCOMPARE(queue.takeAt(queue.indexOf(moved.get())), moved.get());
        else
            QCOMPARE(queue.takeFirst(), moved.get());
        moved.reset();

        QCOMPARE(queue.firstOn(nullptr, name), another ? &next : nullptr);
        QCOMPARE(queue.firstOn(nullptr, copy), nullptr);
        QCOMPARE(queue.size(), another ? 1 : 0);
        if (another) {
            QCOMPARE(queue.takeFirst(), &next);
            QCOMPARE(queue.firstOn(nullptr, name), nullptr);
        }
    }
};

QTEST_GUILESS_MAIN(TestSyncRequestQueue)
#include "tst_syncrequestqueue.moc"

#include <QProcess>
#include <QtTest>

// The executable identifies itself with the organisation, name and version that settings and logs rely on.
class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void printsIdentity()
    {
        QProcess proc;
        proc.start(QStringLiteral(VELLUMO_SYNC_BINARY), QStringList());
        QVERIFY(proc.waitForFinished(30000));
        QCOMPARE(proc.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(proc.readAllStandardOutput()).trimmed(), QStringLiteral("Vellumo Sync 1.11.9"));
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"

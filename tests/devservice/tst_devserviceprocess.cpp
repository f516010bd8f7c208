#include "devservice/devservice.h"
#include "tests/devservice/rawconnection.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

const QString userName = QStringLiteral("ada lovelace");
const QString password = QStringLiteral("analytical&engine");

// The service program on a data folder, started with an account as the run command starts it.
class ServiceProcess {
public:
    explicit ServiceProcess(const QString& dataFolder)
    {
        const QString passwordFile = dataFolder + QStringLiteral(".password");
        QFile f(passwordFile);
        if (f.open(QIODevice::WriteOnly))
            f.write(password.toUtf8());
        f.close();
        m_process.setProgram(QStringLiteral(VELLUMO_DEVSERVICE_BINARY));
        m_process.setArguments({ QStringLiteral("--data"), dataFolder, QStringLiteral("--user"), userName,
            QStringLiteral("--password-file"), passwordFile });
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
    }
    ~ServiceProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    bool start() { return m_process.start(), m_process.waitForStarted(10000); }

    // Waits for a line of standard output starting with the prefix; returns the rest of it.
    QString waitForLine(const QString& prefix, int timeoutMs = 30000)
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                m_lines.append(line);
                if (line.startsWith(prefix))
                    return line.mid(prefix.size()).trimmed();
            }
            if (timer.elapsed() > timeoutMs || !m_process.waitForReadyRead(timeoutMs - int(timer.elapsed())))
                return QString();
        }
    }

    QProcess& process() { return m_process; }

private:
    QProcess m_process;
    QStringList m_lines;
};

// Every account has its two drives and their root folders.
QString missingDrives(DevModel& model)
{
    for (const DevModel::Account& a : model.accounts()) {
        const QList<DevModel::Drive> drives = model.drives(a.userId);
        if (drives.size() != 2)
            return QStringLiteral("account %1 has %2 drives").arg(a.userId).arg(drives.size());
        for (const DevModel::Drive& d : drives) {
            if (!model.folder(d.rootFolderId))
                return QStringLiteral("drive %1 has no root folder %2").arg(d.sysname, d.rootFolderId);
        }
    }
    return QString();
}

} // namespace

// The service program under signals: stopped while a client trickles, killed at its first start.
class TestDevServiceProcess : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // SIGTERM ends the program within 5 s even while a client sends a header line now and then, and what the
    // start wrote is on disk afterwards.
    void terminateWhileClientTrickles()
    {
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("data"));
        ServiceProcess service(data);
        QVERIFY(service.start());
        const QUrl base(service.waitForLine(QStringLiteral("base address:")));
        const QString ca = service.waitForLine(QStringLiteral("CA certificate:"));
        QVERIFY(!service.waitForLine(QStringLiteral("account:")).isEmpty());

        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(QSslCertificate::fromPath(ca));
        RawConnection trickle;
        QVERIFY(trickle.open(tls, base.port()));
        trickle.send("GET /v1/folders/1 HTTP/1.1\r\nHost: 127.0.0.1\r\n");
        int lines = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout,
            [&] { trickle.socket().write("X-Trickle: " + QByteArray::number(++lines) + "\r\n"); });
        timer.start(200);

        QSignalSpy finished(&service.process(), QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
        QElapsedTimer elapsed;
        elapsed.start();
        service.process().terminate();
        QVERIFY(finished.wait(5000));
        QVERIFY2(elapsed.elapsed() < 5000, qPrintable(QString::number(elapsed.elapsed())));
        QVERIFY(lines > 0 || elapsed.elapsed() < 200);
        QCOMPARE(service.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(service.process().exitCode(), 0);

        DevService again;
        DevService::Options options;
        options.dataFolder = data;
        QVERIFY2(again.start(options), qPrintable(again.errorString()));
        QCOMPARE(again.model().accounts().size(), 1);
        QCOMPARE(missingDrives(again.model()), QString());
    }

    // Killed the moment the first start has made its account, the program leaves either no account or one with
    // both drives; a later start never finds an account without drives.
    void killedAtFirstStart()
    {
        for (int round = 0; round < 8; ++round) {
            QTemporaryDir dir;
            const QString data = dir.filePath(QStringLiteral("data"));
            {
                ServiceProcess service(data);
                QVERIFY(service.start());
                // The account is made before the first line is printed.
                QVERIFY(!service.waitForLine(QString()).isNull());
                service.process().kill();
                QVERIFY(service.process().waitForFinished(10000));
            }
            DevService again;
            DevService::Options options;
            options.dataFolder = data;
            QVERIFY2(again.start(options), qPrintable(again.errorString()));
            QVERIFY2(missingDrives(again.model()).isEmpty(),
                qPrintable(QStringLiteral("round %1: %2").arg(round).arg(missingDrives(again.model()))));
        }
    }

    void accountRepairedOnStart_data()
    {
        QTest::addColumn<QString>("lost");
        QTest::newRow("both drives") << QStringLiteral("DELETE FROM objects WHERE kind = 'drive'");
        QTest::newRow("the library drive")
            << QStringLiteral("DELETE FROM objects WHERE kind = 'drive' AND data LIKE '%\"sysname\":\"lib\"%'");
        QTest::newRow("the root folders")
            << QStringLiteral("DELETE FROM objects WHERE kind = 'folder' AND data LIKE '%\"parentId\":\"\"%'");
    }

    // Data written before drives were stored with their account: a start gives the account what it lacks, and
    // keeps it.
    void accountRepairedOnStart()
    {
        QFETCH(QString, lost);
        QTemporaryDir dir;
        DevService::Options options;
        options.dataFolder = dir.filePath(QStringLiteral("data"));
        QString userId;
        {
            DevService first;
            QVERIFY(first.start(options));
            userId = first.addAccount(userName, password);
        }
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("damage"));
            db.setDatabaseName(QDir(options.dataFolder).filePath(QStringLiteral("devservice.db")));
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(lost));
            QVERIFY(q.numRowsAffected() > 0);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("damage"));
        for (int start = 0; start < 2; ++start) {
            DevService again;
            QVERIFY(again.start(options));
            QCOMPARE(again.model().accounts().size(), 1);
            QCOMPARE(missingDrives(again.model()), QString());
            QVERIFY(again.model().drive(userId, QStringLiteral("quilm")).has_value());
            QVERIFY(again.model().drive(userId, QStringLiteral("lib")).has_value());
        }
    }
};

QTEST_GUILESS_MAIN(TestDevServiceProcess)
#include "tst_devserviceprocess.moc"

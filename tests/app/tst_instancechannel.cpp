/*
 * Checks the rule that one process per key and folder holds the channel while later ones find it
 * running and send their messages to it. Holder and sender mostly live side by side in this
 * process. The crash test needs a process it can kill, so the program starts itself again with
 * --hold, and main() then plays the holder instead of running tests.
 */
#include "app/instancechannel.h"

#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <sys/stat.h>

namespace {

// The channel names its socket file after this key, with ".socket" added.
const QString key = QStringLiteral("instanceKey");

}

class TestInstanceChannel : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(m_dir.isValid()); }
    void secondSeesFirst();
    void crashedHolderIsTakenOver();
    void folderIsPrivate();

private:
    // The tests share this subfolder, so a channel must be gone before the next test expects to be
    // first.
    QString folder() const { return m_dir.filePath(QStringLiteral("run")); }
    QTemporaryDir m_dir;
};

void TestInstanceChannel::secondSeesFirst()
{
    InstanceChannel first(key, folder());
    QVERIFY(!first.isRunning());
    QSignalSpy received(&first, &InstanceChannel::messageAvailable);
    // A holder has nobody to send to, so the call reports failure and nothing may reach its own
    // spy.
    QVERIFY(!first.sendMessage(QStringLiteral("to myself")));

    InstanceChannel second(key, folder());
    QVERIFY(second.isRunning());
    QVERIFY(second.sendMessage(QStringLiteral("open \u00e9t\u00e9")));
    // An empty text still counts as a message and must be delivered.
    QVERIFY(second.sendMessage(QString()));
    QTRY_COMPARE(received.count(), 2);
    QCOMPARE(received.at(0).at(0).toString(), QStringLiteral("open \u00e9t\u00e9"));
    QCOMPARE(received.at(1).at(0).toString(), QString());
    // Each message once: nothing more arrives later.
    QVERIFY(!received.wait(300));
    QCOMPARE(received.count(), 2);
}

void TestInstanceChannel::crashedHolderIsTakenOver()
{
    QProcess holder;
    holder.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--hold"), folder() });
    // The child prints its line once it holds the channel; going on earlier would be a race for
    // it.
    QVERIFY(holder.waitForReadyRead(30000));
    QCOMPARE(holder.readLine().trimmed(), QByteArray("holding"));
    {
        InstanceChannel later(key, folder());
        QVERIFY(later.isRunning());
    }
    // A killed process can't clean up, so its socket file stays behind, as the check below
    // confirms. The next channel must not take that file for a live holder.
    holder.kill();
    QVERIFY(holder.waitForFinished(10000));
    QVERIFY(QFileInfo::exists(QDir(folder()).filePath(key + QStringLiteral(".socket"))));

    InstanceChannel next(key, folder());
    QVERIFY(!next.isRunning());
    QSignalSpy received(&next, &InstanceChannel::messageAvailable);
    InstanceChannel other(key, folder());
    QVERIFY(other.isRunning());
    QVERIFY(other.sendMessage(QStringLiteral("after the crash")));
    QTRY_COMPARE(received.count(), 1);
    QCOMPARE(received.at(0).at(0).toString(), QStringLiteral("after the crash"));
}

void TestInstanceChannel::folderIsPrivate()
{
    QVERIFY(QDir().mkpath(folder()));
    // The folder is opened to everybody first, whatever the umask left, so the channel has to
    // tighten an existing folder to 0700.
    QVERIFY(::chmod(QFile::encodeName(folder()).constData(), 0777) == 0);
    InstanceChannel first(key, folder());
    QVERIFY(!first.isRunning());
    struct stat status;
    QCOMPARE(::stat(QFile::encodeName(folder()).constData(), &status), 0);
    QCOMPARE(status.st_mode & 0777, mode_t(0700));
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--hold") == 0) {
        InstanceChannel holder(key, QString::fromLocal8Bit(argv[2]));
        // Leaving without a line makes the parent's wait for output fail.
        if (holder.isRunning())
            return 1;
        std::printf("holding\n");
        // Output into a pipe is buffered in blocks; without the flush the parent would wait in
        // vain.
        std::fflush(stdout);
        return app.exec();
    }
    TestInstanceChannel test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_instancechannel.moc"

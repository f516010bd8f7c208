/*
 * Feeds login and drive-info replies to the shared CloudProfile and checks the properties and
 * drives that come out. A login appends drives, while a drive-info reply updates the drive with
 * the same system name or adds a new one. The profile outlives the single test, so init() empties
 * it before each one. The tests of locking, of the upload limit and of the size arithmetic work on
 * a CloudDrive of their own instead.
 */
#include "core/clouddrive.h"
#include "core/cloudprofile.h"

#include <QFile>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {
// A missing file ends the whole run here; empty bytes would look like an unreadable reply, which
// the profile ignores, and the cause would be hard to see.
QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(VELLUMO_TEST_DATA "/cloudprofile/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return file.readAll();
}

QByteArray driveInfo(const QString& children)
{
    return QStringLiteral("<soap:Envelope><soap:Body><pmd:getDriveInfoResponse><drive>%1</drive>"
                          "</pmd:getDriveInfoResponse></soap:Body></soap:Envelope>")
        .arg(children)
        .toUtf8();
}
}

class TestCloudProfile : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(CloudProfile::getInstance());
        QCOMPARE(CloudProfile::getInstance(), CloudProfile::getInstance());
    }
    // Qt Test also calls this before each data row, not just once for each test function.
    void init() { CloudProfile::getInstance()->clear(); }
    void cleanupTestCase() { CloudProfile::getInstance()->clear(); }

    // The model hands drives around as CloudObject pointers too. Under the address sanitizer an id copied
    // without the drive's lock meets the text it copies being freed by the other thread.
    void driveIdIsGuardedThroughEveryPointer()
    {
        CloudDrive drive;
        // Both pointers lead to the same object. Calls through the base class have to end in the
        // drive's locked accessors too, so reads and writes below alternate between the two.
        CloudObject* base = &drive;
        std::atomic<bool> started { false };
        std::atomic<bool> stop { false };
        std::thread writer([&] {
            // The ids count up from 1, so from the first write on the id is never empty.
            for (int i = 1; !stop; ++i) {
                if (i % 2)
                    drive.setId(QString::number(i));
                else
                    base->setId(QString::number(i));
                started = true;
            }
        });
        // Until the first write the id may still be empty, and a read that early would make the
        // count below fall short of 200000.
        while (!started)
            std::this_thread::yield();
        int nonEmpty = 0;
        for (int i = 0; i < 200000; ++i)
            nonEmpty += (i % 2 ? drive.getId() : base->getId()).isEmpty() ? 0 : 1;
        // The thread is joined before the first check, because a failing QCOMPARE returns from the
        // function, and destroying a std::thread that is still joinable ends the program.
        stop = true;
        writer.join();
        QCOMPARE(nonEmpty, 200000);
        base->setId(QStringLiteral("7"));
        QCOMPARE(drive.getId(), QStringLiteral("7"));
        QVERIFY(*base == CloudObject(QStringLiteral("7")));
    }

    void loginReply()
    {
        CloudProfile* profile = CloudProfile::getInstance();
        QByteArray bytes = fixture("login.xml");
        profile->parseLoginResponse(&bytes);

        QCOMPARE(profile->getProperty(CloudProfile::userid), QStringLiteral("4711"));
        QCOMPARE(profile->getProperty(QStringLiteral("firstname")), QStringLiteral("Ann"));
        // An empty value and a missing one are told apart: lastname gives an empty string, while
        // the next three give "n/a", the same answer userid gives after clear() below.
        QCOMPARE(profile->getProperty(QStringLiteral("lastname")), QString(""));
        QCOMPARE(profile->getProperty(QStringLiteral("drives")), QStringLiteral("n/a"));
        QCOMPARE(profile->getProperty(QStringLiteral("group")), QStringLiteral("n/a"));
        QCOMPARE(profile->getProperty(QStringLiteral("email")), QStringLiteral("n/a"));

        const QList<CloudDrive*> drives = profile->getDrives();
        QCOMPARE(drives.size(), 2);
        CloudDrive* main = drives.at(0);
        QCOMPARE(main->getId(), QStringLiteral("D1"));
        QCOMPARE(main->getOwnerId(), QStringLiteral("4711"));
        QCOMPARE(main->getFolderId(), QStringLiteral("F1"));
        QCOMPARE(main->getName(), QStringLiteral("My files"));
        QCOMPARE(main->getSysname(), QStringLiteral("quilm"));
        QCOMPARE(main->getSystem(), QStringLiteral("home"));
        QCOMPARE(main->getCurrentSize(), qint64(1000));
        QCOMPARE(main->getQuotaLimit(), qint64(5000));
        QVERIFY(!main->isReadLocked());
        QVERIFY(main->isWriteLocked());
        QCOMPARE(main->getCreated(), QDateTime(QDate(2014, 3, 1), QTime(8, 15), Qt::LocalTime));
        // 157286400 is 150 * 1024 * 1024. The file limit on the next line is 2 to the power of 31,
        // one more than a signed 32-bit integer holds, so these sizes have to stay qint64.
        QCOMPARE(main->getUploadSizeLimit(), qint64(157286400));
        QCOMPARE(main->getFileLimit(), qint64(2147483648LL));

        CloudDrive* library = drives.at(1);
        QCOMPARE(library->getSysname(), QStringLiteral("library"));
        QCOMPARE(library->getCurrentSize(), qint64(0));
        QVERIFY(!library->getCreated().isValid());
        QCOMPARE(library->getMaxFileSize(), qint64(2147483648LL));

        QCOMPARE(profile->getDriveByName(QStringLiteral("quilm")), main);
        QCOMPARE(profile->getDriveByName(QStringLiteral("Quilm")), nullptr);
        QCOMPARE(profile->getHomeDrive(), main);

        // Without clear the drives of a second login come on top.
        profile->parseLoginResponse(&bytes);
        QCOMPARE(profile->getDrives().size(), 4);
        // Two drives are now called quilm, and the lookup returns the one added first.
        QCOMPARE(profile->getDriveByName(QStringLiteral("quilm")), main);

        profile->clear();
        QVERIFY(profile->getDrives().isEmpty());
        QCOMPARE(profile->getProperty(CloudProfile::userid), QStringLiteral("n/a"));
    }

    // The userid of 2 is complete before the text breaks off, yet it is not taken over: a reply
    // that does not parse as a whole leaves the old properties in place.
    void unreadableLoginChangesNothing()
    {
        CloudProfile* profile = CloudProfile::getInstance();
        profile->setProperty(CloudProfile::userid, QStringLiteral("1"));
        QByteArray broken("<soap:Envelope><pmd:loginResponse><userid>2</userid>");
        profile->parseLoginResponse(&broken);
        QCOMPARE(profile->getProperty(CloudProfile::userid), QStringLiteral("1"));
        QVERIFY(profile->getDrives().isEmpty());
    }

    void homeDrive()
    {
        CloudProfile* profile = CloudProfile::getInstance();
        // Drives are found at any depth, so the nested b counts as well. It is also the home
        // drive: a comes first but spells Home with a capital, and c comes later.
        QByteArray bytes("<r><drive><sysname>a</sysname><system>Home</system></drive>"
                         "<x><drive><sysname>b</sysname><system>home</system></drive></x>"
                         "<drive><sysname>c</sysname><system>home</system></drive></r>");
        profile->parseLoginResponse(&bytes);
        QCOMPARE(profile->getDrives().size(), 3);
        QCOMPARE(profile->getHomeDrive(), profile->getDriveByName(QStringLiteral("b")));
        // Without this the drive b of the first reply would still be there and be returned as the
        // home drive.
        profile->clear();
        QByteArray upper("<r><drive><system>Home</system></drive></r>");
        profile->parseLoginResponse(&upper);
        QCOMPARE(profile->getHomeDrive(), nullptr);
    }

    void driveInfoUpdate()
    {
        CloudProfile* profile = CloudProfile::getInstance();
        QByteArray login = fixture("login.xml");
        profile->parseLoginResponse(&login);
        // The pointer is taken before the update and read after it, which shows that the drive is
        // changed in place and not replaced.
        CloudDrive* main = profile->getDriveByName(QStringLiteral("quilm"));

        // Fields the reply lacks, and an empty name, keep their values.
        QByteArray update = driveInfo("<name></name><currentSize>4000</currentSize>");
        profile->parseDriveInfoResponse(&update, QStringLiteral("quilm"));
        QCOMPARE(profile->getDrives().size(), 2);
        QCOMPARE(main->getCurrentSize(), qint64(4000));
        QCOMPARE(main->getQuotaLimit(), qint64(5000));
        QCOMPARE(main->getName(), QStringLiteral("My files"));

        // The system name may come from the reply itself.
        QByteArray byReply = driveInfo("<sysname>library</sysname><quotaLimit>9</quotaLimit>");
        // With a null name the sysname in the reply decides which drive is updated.
        profile->parseDriveInfoResponse(&byReply, QString());
        QCOMPARE(profile->getDriveByName(QStringLiteral("library"))->getQuotaLimit(), qint64(9));
        QCOMPARE(profile->getDrives().size(), 2);

        // An unknown drive is added.
        QByteArray fresh = driveInfo("<sysname>backup</sysname><driveId>D3</driveId>");
        profile->parseDriveInfoResponse(&fresh, QString());
        QCOMPARE(profile->getDrives().size(), 3);
        QCOMPARE(profile->getDrives().last()->getId(), QStringLiteral("D3"));
    }

    void driveInfoWithoutDriveAddsNothing()
    {
        CloudProfile* profile = CloudProfile::getInstance();
        QByteArray empty("<soap:Envelope><soap:Body><pmd:getDriveInfoResponse/></soap:Body></soap:Envelope>");
        profile->parseDriveInfoResponse(&empty, QString());
        // The name alone does not create a drive: the profile is empty here, so quilm is unknown,
        // and the reply holds no drive element to add.
        profile->parseDriveInfoResponse(&empty, QStringLiteral("quilm"));
        QByteArray broken("not xml");
        profile->parseDriveInfoResponse(&broken, QString());
        QVERIFY(profile->getDrives().isEmpty());
    }

    void maxFileSize_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("limit");
        // This is the one value in the table that is kept. The others, even the one a single byte
        // lower, turn into 2147483648.
        QTest::newRow("150 MiB") << "157286400" << qint64(157286400);
        QTest::newRow("one byte less") << "157286399" << qint64(2147483648LL);
        QTest::newRow("larger") << "5368709120" << qint64(2147483648LL);
        QTest::newRow("zero") << "0" << qint64(2147483648LL);
        QTest::newRow("no number") << "big" << qint64(2147483648LL);
    }
    void maxFileSize()
    {
        QFETCH(QString, text);
        QFETCH(qint64, limit);
        CloudDrive drive;
        // The drive starts with the value the parser keeps, so the row with no number shows that
        // unreadable text replaces the limit and does not leave it as it was.
        drive.setMaxFileSize(157286400);
        QDomDocument doc;
        QVERIFY(doc.setContent(QStringLiteral("<drive><maxFileSize>%1</maxFileSize></drive>").arg(text)));
        QDomElement element = doc.documentElement();
        CloudProfile::parseDriveNode(&element, &drive);
        QCOMPARE(drive.getUploadSizeLimit(), limit);
        QVERIFY(drive.hasUploadSizeLimit());
        QCOMPARE(drive.getFileLimit(), qint64(2147483648LL));
    }

    void fullness()
    {
        CloudDrive drive;
        QCOMPARE(drive.getMaxFileSize(), qint64(2147483648LL));
        drive.setQuotaLimit(1000);
        drive.setCurrentSize(1000);
        // A drive counts as full only above its quota: 1000 of 1000 leaves 0 bytes free and is not
        // full, while 1001 of 1000 is, with -1 free. The free space is not cut off at zero, so
        // callers can get a negative number.
        QVERIFY(!drive.isFull());
        QCOMPARE(drive.getAmountOfFreeSpace(), qint64(0));
        drive.setCurrentSize(1001);
        QVERIFY(drive.isFull());
        QCOMPARE(drive.getAmountOfFreeSpace(), qint64(-1));
        drive.setCurrentSize(400);
        // The same strict comparison with the coming bytes added: 400 + 600 reaches the quota of
        // 1000 and still fits, 400 + 601 does not.
        QVERIFY(!drive.isAboutToBeFull(600));
        QVERIFY(drive.isAboutToBeFull(601));
        // Tag names are matched in exact case, and an unknown one gives -1.
        QCOMPARE(CloudDrive::convertString2Type(QStringLiteral("maxFileSize")), 11);
        QCOMPARE(CloudDrive::convertString2Type(QStringLiteral("MaxFileSize")), -1);
        QVERIFY(!CloudDrive::isActionURL(QStringLiteral("quilm://.acl")));
    }
};

QTEST_GUILESS_MAIN(TestCloudProfile)
#include "tst_cloudprofile.moc"

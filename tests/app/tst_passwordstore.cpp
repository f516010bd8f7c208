/*
 * Checks a password store over two backends, one in memory and one that talks to a keyring service
 * on a private session bus. The slots must run in the order they are declared: the first test
 * needs a bus without a keyring, then starts the daemon itself and records success in a member
 * that the later keyring tests look at before they run. The row-driven test turns small step
 * strings into store calls and compares the filtered log and the backend's write count. Home and
 * XDG directories lie in one temporary directory, so a search of that tree can show whether a
 * password reached a file.
 */
#include "app/platform/keychainpasswordbackend.h"
#include "app/platform/passwordstore.h"
#include "tests/common/passwordsteps.h"
#include "tests/common/privatebus.h"
#include "tests/common/testsupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Prefixes, not whole messages: "item deleted" lets "item deleted from keychain" through. A store
// message that starts differently is dropped from every comparison until its beginning is added
// here.
const QStringList storeTexts { QStringLiteral("writing credential"), QStringLiteral("item already exists"),
    QStringLiteral("reading credential"), QStringLiteral("stored credential"), QStringLiteral("updating credential"),
    QStringLiteral("item deleted"), QStringLiteral("Failed to delete") };

// Only what the store itself says; a library's own chatter is not part of the comparison.
QStringList storeMessages()
{
    // Reads the log through takeLog, so a test that has already taken the log has to feed the
    // lines back before it calls this.
    QStringList out;
    for (const QString& line : testsupport::takeLog()) {
        for (const QString& text : storeTexts) {
            if (line.startsWith(text)) {
                out << line;
                // One match is enough; without the break a line that fits two prefixes would be
                // listed twice.
                break;
            }
        }
    }
    return out;
}

// Every file under root whose bytes contain the secret.
QStringList filesHolding(const QString& root, const QByteArray& secret)
{
    // Compares raw bytes, so only a plain copy of the secret is found, not an encoded or encrypted
    // one. Hidden files are included, linked directories are not followed, and a file that cannot
    // be opened is passed over.
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(secret))
            out << file.fileName();
    }
    return out;
}

}

class TestPasswordStore : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void notAvailableWithoutService();
    void edgeCases_data();
    void edgeCases();
    void secretOnlyInTheKeyring();
    void operationsKeepTheirOrder();

private:
    std::unique_ptr<PasswordStore> makeStore(const QString& backend);
    int writesOf(PasswordStore* store, const QString& backend) const;

    // Members are destroyed in reverse order, so the directory is removed after the keyring
    // process and the bus that may still use it.
    QTemporaryDir m_home;
    PrivateBus m_bus;
    QProcess m_keyring;
    // Becomes true only after the service has registered on the bus. It stays false when the
    // daemon is not installed or a check before that point fails, and the keyring tests then skip.
    bool m_haveKeyring = false;
    // Counts the rows that really run, to give each its own user names.
    int m_round = 0;
};

void TestPasswordStore::initTestCase()
{
    QVERIFY(testsupport::isolateHome(m_home));
    // Each variable gets a directory named after it in lower case, such as xdg_data_home for
    // XDG_DATA_HOME. All lie below m_home, where filesHolding searches.
    for (const char* name : { "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR" }) {
        const QString path = m_home.filePath(QString::fromLatin1(name).toLower());
        QVERIFY(QDir().mkpath(path));
        // The XDG rules ask for a runtime directory that only its owner can enter; the others get
        // the same mode.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(name, QFile::encodeName(path));
    }
    QVERIFY2(m_bus.start(), qPrintable(m_bus.errorString()));
    // Has to come before the first use of QDBusConnection::sessionBus(), since Qt opens that
    // connection once and keeps it for the process.
    m_bus.exportAsSessionBus();
    qInstallMessageHandler(testsupport::collectMessages);
}

void TestPasswordStore::cleanupTestCase()
{
    // Passing null puts Qt's default handler back, so messages from the shutdown are no longer
    // collected.
    qInstallMessageHandler(nullptr);
    // Asks the daemon to end and kills it if it is still there after 5 seconds, so cleanup waits
    // 10 seconds at most. A daemon that was never started is NotRunning and skips all this.
    if (m_keyring.state() != QProcess::NotRunning) {
        m_keyring.terminate();
        if (!m_keyring.waitForFinished(5000)) {
            m_keyring.kill();
            m_keyring.waitForFinished(5000);
        }
    }
}

// Any name other than "memory" gives the keychain backend, so a misspelt name is not reported.
std::unique_ptr<PasswordStore> TestPasswordStore::makeStore(const QString& backend)
{
    if (backend == QLatin1String("memory"))
        return std::make_unique<PasswordStore>(std::make_unique<MemoryPasswordBackend>());
    return std::make_unique<PasswordStore>(std::make_unique<KeychainPasswordBackend>(20000));
}

// The cast is unchecked: the name must be the one the store was made with in makeStore, or the
// pointer is read as the wrong type.
int TestPasswordStore::writesOf(PasswordStore* store, const QString& backend) const
{
    if (backend == QLatin1String("memory"))
        return static_cast<MemoryPasswordBackend*>(store->backend())->writes();
    return static_cast<KeychainPasswordBackend*>(store->backend())->writes();
}

void TestPasswordStore::notAvailableWithoutService()
{
    // The bus has no password store yet: nothing is kept anywhere, nothing falls back to a file, and the log says
    // which store was tried and why it could not be used.
    PasswordStore store(std::make_unique<KeychainPasswordBackend>(20000));
    // Throws away what was logged so far, so the lines counted below belong to the store call
    // alone.
    testsupport::takeLog();
    const PasswordStore::Answer stored
        = passwordsteps::store(store, QStringLiteral("nobody"), QStringLiteral("0123456789abcdef0123456789abcdef"));
    QCOMPARE(int(stored.status), int(PasswordBackend::NotAvailable));
    QCOMPARE(int(stored.cause), int(PasswordBackend::NoStoreRunning));
    // Taken before the lookup, so exactly one "not available" line is expected for the one store
    // call. That line matches no prefix in storeTexts, which is why the raw log is read here and
    // then fed back for storeMessages.
    const QStringList log = testsupport::takeLog();
    QVERIFY2(log.filter(QStringLiteral("password store Secret Service on the session bus not available: no Secret "
                                       "Service on the session bus"))
                 .size()
            == 1,
        qPrintable(log.join(QLatin1Char('\n'))));
    for (const QString& line : log)
        testsupport::collectMessages(QtDebugMsg, QMessageLogContext(), line);
    QCOMPARE(passwordsteps::lookup(store, QStringLiteral("nobody")), QString());
    QCOMPARE(storeMessages(),
        (QStringList {
            QStringLiteral("writing credential failed: 2"), QStringLiteral("reading credential failed: 2") }));
    QCOMPARE(filesHolding(m_home.path(), "0123456789abcdef0123456789abcdef"), QStringList());

    // From here on the bus has one.
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    // Returning here still passes the test; only the tests that need the keyring are skipped
    // later.
    if (daemon.isEmpty())
        return;
    m_keyring.setProcessEnvironment(m_bus.environment());
    m_keyring.start(
        daemon, { QStringLiteral("--foreground"), QStringLiteral("--components=secrets"), QStringLiteral("--unlock") });
    QVERIFY(m_keyring.waitForStarted(10000));
    // With --unlock the daemon reads the keyring password from standard input up to its end, so
    // the channel has to be closed for it to go on.
    m_keyring.write("test-keyring-password");
    m_keyring.closeWriteChannel();
    QDBusConnection bus = QDBusConnection::sessionBus();
    // A started process is not yet a usable service; the name appears on the bus some time later.
    // On a timeout the macro leaves the function, so the flag below is not set.
    QTRY_VERIFY_WITH_TIMEOUT(bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")), 30000);
    m_haveKeyring = true;
}

void TestPasswordStore::edgeCases_data()
{
    // Steps: "store|user|password", "replace|user|password", "lookup|user|expected", "remove|user".
    QTest::addColumn<QString>("backend");
    // The third field of a lookup is the expected password, and an empty one means nothing may be
    // found.
    QTest::addColumn<QStringList>("steps");
    // Lines in the order storeMessages returns them. A lookup that succeeds adds none, so "store
    // d1, store d1, lookup d1" expects just two.
    QTest::addColumn<QStringList>("messages");
    // Counts real writes, not calls: storing d1 twice gives 1, storing d1 and then d2 gives 2, and
    // replacing an unknown user's password gives 0.
    QTest::addColumn<int>("writes");

    const QString ok = QStringLiteral("writing credential succeeded");
    const QString exists = QStringLiteral("item already exists, update password");
    const QString missing = QStringLiteral("reading credential failed: 1");
    for (const QString& backend : { QStringLiteral("memory"), QStringLiteral("keychain") }) {
        // Returns a pointer because a plain auto return type would drop the reference and try to
        // copy the QTestData, which cannot be copied.
        auto row = [&](const char* name) {
            return &QTest::newRow(qPrintable(backend + QLatin1Char(' ') + QLatin1String(name)));
        };
        *row("same password twice: one write")
            << backend << QStringList { "store|u|d1", "store|u|d1", "lookup|u|d1" } << QStringList { ok, exists } << 1;
        *row("new password replaces") << backend << QStringList { "store|u|d1", "store|u|d2", "lookup|u|d2" }
                                      << QStringList { ok, exists, QStringLiteral("stored credential updated") } << 2;
        *row("non-ascii unchanged") << backend
                                    << QStringList { QStringLiteral("store|u|p\u00e4ss \u20ac\U0001F600"),
                                           QStringLiteral("lookup|u|p\u00e4ss \u20ac\U0001F600") }
                                    << QStringList { ok } << 1;
        *row("unknown user") << backend
                             << QStringList { "lookup|nobody|", "replace|nobody|x", "lookup|nobody|", "remove|nobody" }
                             << QStringList { missing, missing, missing,
                                    QStringLiteral("Failed to delete item from keychain") }
                             << 0;
        *row("removed") << backend << QStringList { "store|u|d1", "remove|u", "lookup|u|" }
                        << QStringList { ok, QStringLiteral("item deleted from keychain"), missing } << 1;
        *row("letter case") << backend
                            << QStringList { "store|User|a", "store|user|b", "lookup|User|a", "lookup|user|b" }
                            << QStringList { ok, ok } << 2;
    }
}

void TestPasswordStore::edgeCases()
{
    QFETCH(QString, backend);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, messages);
    QFETCH(int, writes);
    if (backend == QLatin1String("keychain") && !m_haveKeyring)
        QSKIP("gnome-keyring-daemon is not installed");

    // Users of one row are apart from every other row's in the one keyring the rows share.
    const QString suffix = QStringLiteral("-%1").arg(++m_round);
    std::unique_ptr<PasswordStore> store = makeStore(backend);
    testsupport::takeLog();
    for (const QString& step : steps) {
        // Splitting keeps empty fields, so "lookup|u|" has a third part to compare with.
        // "remove|u" has only two, and its branch must not read part.at(2).
        const QStringList part = step.split(QLatin1Char('|'));
        const QString user = part.at(1) + suffix;
        if (part.at(0) == QLatin1String("store")) {
            QCOMPARE(int(passwordsteps::store(*store, user, part.at(2)).status), int(PasswordBackend::Ok));
        } else if (part.at(0) == QLatin1String("replace")) {
            // The result is not checked here; a failed replace or remove shows only in the
            // messages and the write count.
            passwordsteps::replace(*store, user, part.at(2));
        } else if (part.at(0) == QLatin1String("lookup")) {
            QCOMPARE(passwordsteps::lookup(*store, user), part.at(2));
        } else {
            passwordsteps::remove(*store, user);
        }
    }
    const QStringList log = testsupport::takeLog();
    // Searches the whole log, not just the store's lines, for each step's third field. One-letter
    // passwords are left out because they occur in ordinary words, as "a" does in "already"; a
    // remove step yields an empty string and is left out too.
    for (const QString& line : log) {
        for (const QString& step : steps) {
            const QString secret = step.section(QLatin1Char('|'), 2);
            QVERIFY2(secret.size() < 2 || !line.contains(secret), qPrintable(line));
        }
    }
    for (const QString& line : log)
        testsupport::collectMessages(QtDebugMsg, QMessageLogContext(), line);
    QCOMPARE(storeMessages(), messages);
    QCOMPARE(writesOf(store.get(), backend), writes);
}

void TestPasswordStore::secretOnlyInTheKeyring()
{
    if (!m_haveKeyring)
        QSKIP("gnome-keyring-daemon is not installed");
    const QByteArray digest = "9f86d081884c7d659a2feaa0c55ad015";
    // Made without naming a backend, unlike the stores in the other tests. The lookup below proves
    // the digest was kept, so the file search cannot pass merely because nothing was stored.
    PasswordStore store;
    passwordsteps::store(store, QStringLiteral("digest-owner"), QString::fromLatin1(digest));
    QCOMPARE(passwordsteps::lookup(store, QStringLiteral("digest-owner")), QString::fromLatin1(digest));
    // The keyring's own file is encrypted, so no file at all shows the digest.
    QCOMPARE(filesHolding(m_home.path(), digest), QStringList());
}

// Nothing waits for the store, so several operations may be asked for before the first answer: they run in the
// order they were asked, each to its end, and a store that is gone calls no one back.
void TestPasswordStore::operationsKeepTheirOrder()
{
    // Shared with the backend so that the test can still look at the stored items itself.
    auto keyring = std::make_shared<MemoryPasswordBackend::Keyring>();
    // The store takes ownership on the next line; this pointer serves only to hold and release
    // answers and must not be used after the store is reset.
    auto* backend = new MemoryPasswordBackend(keyring);
    auto store = std::make_unique<PasswordStore>(std::unique_ptr<PasswordBackend>(backend));
    // Holds back the first answer, so all three requests are queued while the store is busy.
    backend->hold();
    QStringList answers;
    store->storePassword(QStringLiteral("u"), QStringLiteral("d1"),
        [&](const PasswordStore::Answer& a) { answers << QStringLiteral("store %1").arg(a.status); });
    store->removePassword(QStringLiteral("u"),
        [&](const PasswordStore::Answer& a) { answers << QStringLiteral("remove %1").arg(a.status); });
    store->lookupPassword(QStringLiteral("u"),
        [&](const QString& found, const PasswordStore::Answer&) { answers << QStringLiteral("lookup ") + found; });
    QVERIFY(store->isBusy());
    QCOMPARE(answers, QStringList());
    backend->release();
    QTRY_VERIFY(!store->isBusy());
    // A removal asked for after a store never runs between the store's look and its write.
    QCOMPARE(answers, (QStringList { "store 0", "remove 0", "lookup " }));
    // Had the removal overtaken the store, the item "u" would still be here.
    QVERIFY(keyring->items.isEmpty());

    backend->hold();
    store->storePassword(QStringLiteral("u"), QStringLiteral("d2"),
        [&](const PasswordStore::Answer&) { answers << QStringLiteral("late"); });
    backend->release();
    // Destroyed before the event loop runs again, so the released answer finds no store to report
    // to.
    store.reset();
    // The held answer was already posted when the store went.
    QCoreApplication::processEvents();
    // A second pass delivers whatever the first one posted; the count below stays at 3 only if
    // "late" was never added.
    QCoreApplication::processEvents();
    QCOMPARE(answers.size(), 3);
}

QTEST_GUILESS_MAIN(TestPasswordStore)
#include "tst_passwordstore.moc"

#include "devservice/devmodel.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <future>

namespace {

using Change = std::function<bool(DevModel&, const QString& documentId)>;

// A document change message as "action replacing size md5" (replacing "-" when absent).
QString summary(const QString& message)
{
    const auto attribute = [&](const QString& name) {
        const QRegularExpression re(QStringLiteral(" %1=\"([^\"]*)\"").arg(name));
        return re.match(message).captured(1);
    };
    const QString md5 = QRegularExpression(QStringLiteral("<dc:md5>([^<]*)</dc:md5>")).match(message).captured(1);
    const QString replacing = attribute(QStringLiteral("replacing"));
    return QStringLiteral("%1 %2 %3 %4")
        .arg(attribute(QStringLiteral("action")), replacing.isEmpty() ? QStringLiteral("-") : replacing,
            attribute(QStringLiteral("length")), md5);
}

QString md5(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

} // namespace

Q_DECLARE_METATYPE(Change)

// A poll answers as soon as it has a change, but a burst of changes (a client uploading one file after another)
// goes out in one answer instead of one poll per change.
class TestDevModelPorts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void burstGoesOutInOneAnswer()
    {
        DevModel model;
        const QString userId = model.ensureAccount(QStringLiteral("ports"), QStringLiteral("ha1"));
        const DevModel::Port port = model.createPort(userId, {}, QStringLiteral("/v1/ports/"));
        // Long enough that the posting thread is not descheduled past it on a loaded machine.
        model.setPortGatherMs(500);
        const int idleMs = 60000;
        QElapsedTimer timer;
        timer.start();
        auto answer = std::async(std::launch::async, [&] { return model.waitPortMessages(port.id, idleMs); });
        model.postToPort(port.id, QStringLiteral("<a/>"));
        model.postToPort(port.id, QStringLiteral("<b/>"));
        const std::optional<QStringList> answered = answer.get();
        QVERIFY(answered);
        QCOMPARE(*answered, QStringList({ QStringLiteral("<a/>"), QStringLiteral("<b/>") }));
        QVERIFY2(timer.elapsed() < idleMs / 2, qPrintable(QString::number(timer.elapsed())));
    }

    // New content of a document (every call that writes one ends in one of these) reaches another client as the
    // old version leaving while it is replaced and the new one arriving: a client downloads on the arrival and
    // keeps its file on the leaving. A rename stays a replacement of the entry.
    void contentChangesAnnounced_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QStringList>("expected");
        const QString before = QStringLiteral("5 ") + md5("hello");
        QTest::newRow("replaced") << Change([](DevModel& m, const QString& id) {
            return m.replaceDocument(id, "hello, again");
        }) << QStringList { "removeEntry true " + before, "addEntry true 12 " + md5("hello, again") };
        QTest::newRow("replaced from an assembled upload") << Change([](DevModel& m, const QString& id) {
            const QString path = m.newIncomingPath();
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write("bye") == 3 && file.flush()
                && m.replaceDocumentFromFile(id, path, 3, md5("bye"));
        }) << QStringList { "removeEntry true " + before, "addEntry true 3 " + md5("bye") };
        QTest::newRow("appended") << Change([](DevModel& m, const QString& id) {
            return m.appendStream(id, " world");
        }) << QStringList { "removeEntry true " + before, "addEntry true 11 " + md5("hello world") };
        QTest::newRow("renamed") << Change([](DevModel& m, const QString& id) {
            return m.renameDocument(id, QStringLiteral("other.txt"));
        }) << QStringList { "replaceEntry - " + before };
    }

    void contentChangesAnnounced()
    {
        QFETCH(Change, change);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        DevModel model;
        QString error;
        QVERIFY2(model.open(dir.path(), &error), qPrintable(error));
        const QString userId = model.ensureAccount(QStringLiteral("ports"), QStringLiteral("ha1"));
        const QString root = model.drive(userId, QStringLiteral("quilm"))->rootFolderId;
        const DevModel::Port port = model.createPort(userId, {}, QStringLiteral("/v1/ports/"));
        const QString id = model.addDocument(root, QStringLiteral("f.txt"), "hello");
        QVERIFY(model.takePortMessages(port.id).isEmpty()); // made outside any call

        const DevModel::ChangeOrigin origin(QStringLiteral("other-client"), QStringLiteral("https://127.0.0.1/"));
        QVERIFY(change(model, id));
        QStringList got;
        for (const QString& message : model.takePortMessages(port.id)) {
            QVERIFY2(message.startsWith(QLatin1String("<updateFolderEntry")), qPrintable(message));
            QVERIFY2(message.contains(QLatin1String(" client=\"other-client\"")), qPrintable(message));
            got << summary(message);
        }
        QCOMPARE(got, expected);
    }
};

QTEST_GUILESS_MAIN(TestDevModelPorts)
#include "tst_devmodelports.moc"

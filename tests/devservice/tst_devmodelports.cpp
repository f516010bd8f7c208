#include "devservice/devmodel.h"

#include <QElapsedTimer>
#include <QtTest>

#include <future>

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
};

QTEST_GUILESS_MAIN(TestDevModelPorts)
#include "tst_devmodelports.moc"

/*
 * Drives a PasswordInputDialog against a ServiceFixture and checks its texts, the PUT requests it
 * sends and the password the service ends up holding. Before each test init() starts a fresh
 * service, stores a followed share in it and shows a dialog for that share; cleanup() takes both
 * down again. The tests click the dialog's own buttons and then read the outcome from two sides:
 * the widgets, and the fixture's requests and model.
 */
#include "core/cloudprofile.h"
#include "tests/common/portsupport.h"
#include "tests/common/screenshot.h"
#include "tests/common/servicefixture.h"
#include "tests/common/testsupport.h"
#include "ui/share/passwordinputdialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The new password of a followed share goes to the service as typed, as often as OK is pressed; the dialog closes
// only once the service took one.
class TestPasswordInputDialog : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ServiceFixture> m_fixture;
    std::unique_ptr<PasswordInputDialog> m_dialog;
    // Id the model gave the followed share. The dialog is built with it, and the tests look up the
    // stored password by it.
    QString m_favoriteId;

    // Finds a part of the dialog by type and object name. A mismatch ends the run through qFatal,
    // so callers use the result without a null check.
    template <typename T = QWidget> T* widget(const char* name) const
    {
        T* w = m_dialog->findChild<T*>(QString::fromLatin1(name));
        if (!w)
            qFatal("no widget %s", name);
        return w;
    }
    QList<DevRequestLog::Record> sent() const
    {
        return m_fixture->answered(DevMatch::rest(QStringLiteral("PUT"), QStringLiteral("/v1/users/*/favorites/*")));
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        qInstallMessageHandler(testsupport::quietMessages);
    }
    void cleanupTestCase() { qInstallMessageHandler(nullptr); }
    void init()
    {
        m_fixture = std::make_unique<ServiceFixture>();
        QVERIFY(m_fixture->start());
        portsupport::loadProfile(m_fixture->service(), m_fixture->userId());
        DevModel::Favorite mine;
        mine.userId = m_fixture->userId();
        mine.name = QStringLiteral("Holiday");
        m_favoriteId = m_fixture->service().model().addFavorite(mine);
        // The name carries markup so that texts() can tell whether it comes out letter for letter.
        m_dialog = std::make_unique<PasswordInputDialog>(
            &m_fixture->client(), m_favoriteId, QStringLiteral("<b>Holiday</b>"), QStringLiteral("bob"), true, nullptr);
        m_dialog->show();
    }
    void cleanup()
    {
        // The dialog goes first because it was given a raw pointer to the client that the fixture
        // owns.
        m_dialog.reset();
        m_fixture.reset();
        CloudProfile::getInstance()->clear();
    }

    void texts()
    {
        QCOMPARE(
            widget<QLabel>("lblName")->text(), QStringLiteral("You are following '<b>Holiday</b>'\nshared by 'bob'"));
        QCOMPARE(widget<QLabel>("lblName")->textFormat(), Qt::PlainText);
        QCOMPARE(m_dialog->windowTitle(), QStringLiteral("Change password for followed ZozEdeda"));
        QCOMPARE(widget<QLabel>("lblReason")->text(),
            QStringLiteral("The owner of the ZozEdeda has changed the password.\nIf you have the new password of the "
                           "connected ZozEdeda, please type the new password below."));
        QVERIFY(widget<QLabel>("lblError")->text().isEmpty());
        QVERIFY(testsupport::screenshot(m_dialog.get(), QStringLiteral("password-dialog")));
    }

    void emptyPasswordSentAsOftenAsPressed()
    {
        QSignalSpy accepted(m_dialog.get(), &QDialog::accepted);
        widget<QPushButton>("btnOk")->click();
        // The field is locked while the request runs but OK is not, which is what lets the second
        // click send the password again.
        QVERIFY(!widget<QLineEdit>("txtPassword")->isEnabled());
        QVERIFY(widget<QPushButton>("btnOk")->isEnabled());
        widget<QPushButton>("btnOk")->click();
        QVERIFY(accepted.wait());
        // The dialog can close on the first answer, so the second request is waited for and not
        // counted at once.
        QTRY_COMPARE(sent().size(), 2);
        // An empty password is written out as an empty attribute, not left out of the body.
        for (const DevRequestLog::Record& r : sent())
            QVERIFY2(r.request.body.contains("password=\"\""), r.request.body.constData());
        QCOMPARE(m_fixture->service().model().favorite(m_favoriteId)->password, QString());
    }

    void failureThenSuccess()
    {
        // The fault hits the first PUT; the second click below gets through.
        m_fixture->service().inject(
            DevMatch::rest(QStringLiteral("PUT"), QStringLiteral("/v1/users/*/favorites/*")), DevFault::replyWith(500));
        QSignalSpy accepted(m_dialog.get(), &QDialog::accepted);
        // The ampersand checks the way through the request body: the model must end up with
        // exactly these three characters.
        widget<QLineEdit>("txtPassword")->setText(QStringLiteral("n&w"));
        widget<QPushButton>("btnOk")->click();
        QTRY_COMPARE(widget<QLabel>("lblError")->text(), QStringLiteral("Couldn't change password, try again..."));
        QVERIFY(widget<QLineEdit>("txtPassword")->isEnabled());
        QCOMPARE(accepted.count(), 0);
        widget<QPushButton>("btnOk")->click();
        QVERIFY(accepted.wait());
        // The retry that succeeds leaves the old error line standing.
        QCOMPARE(widget<QLabel>("lblError")->text(), QStringLiteral("Couldn't change password, try again..."));
        QCOMPARE(m_fixture->service().model().favorite(m_favoriteId)->password, QStringLiteral("n&w"));
    }
};

QTEST_MAIN(TestPasswordInputDialog)
#include "tst_passwordinputdialog.moc"

/*
 * Types names into a DeviceNameDialog and confirms or cancels as a user would, by key or mouse.
 * After each attempt the error label, the dialog's result, its visibility and the name held by
 * User are compared together, since a refusal must leave the last of these alone. Rows with an
 * empty error column are the accepted names.
 */
#include "store/user.h"
#include "tests/common/screenshot.h"
#include "ui/dialogs/devicenamedialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

class TestDeviceNameDialog : public QObject {
    Q_OBJECT

private slots:
    // The limit is tested on both sides: "abcd" has 4 characters and is refused, "abcde" has 5 and
    // passes. Five blanks pass too, so the text is not trimmed before it is counted.
    void check_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("byReturn");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty") << "" << false << "Required field!";
        QTest::newRow("four characters") << "abcd" << false << "At least 5 characters";
        QTest::newRow("five characters") << "abcde" << false << "";
        QTest::newRow("five blanks count") << "     " << false << "";
        QTest::newRow("Return, too short") << "abcd" << true << "At least 5 characters";
        QTest::newRow("Return, accepted") << "Office PC" << true << "";
    }

    // A refused name keeps the dialog open with its reason; an accepted one is stored as typed.
    void check()
    {
        QFETCH(QString, typed);
        QFETCH(bool, byReturn);
        QFETCH(QString, error);
        User user;
        // A known earlier name, so that a refused attempt can be seen to have stored nothing.
        user.setDeviceName(QStringLiteral("before"));
        DeviceNameDialog dialog(&user, false);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("txtDeviceName"));
        dialog.setDeviceName(typed);
        if (byReturn)
            QTest::keyClick(field, Qt::Key_Return);
        else
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("btnOk")), Qt::LeftButton);
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("lblError"))->text(), error);
        // A QDialog that has not been closed also reports Rejected, so only the visibility check
        // below tells a refusal that stays open from a dialog that was closed.
        QCOMPARE(dialog.result(), error.isEmpty() ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QCOMPARE(dialog.isVisible(), !error.isEmpty());
        QCOMPARE(user.getDeviceName(), error.isEmpty() ? typed : QStringLiteral("before"));
        testsupport::screenshot(&dialog, QStringLiteral("devicenamedialog-") + QTest::currentDataTag());
    }

    // The keypad's Enter is not Return; the cancel button shows only when asked for and rejects.
    void keysAndCancel()
    {
        User user;
        DeviceNameDialog plain(&user, false);
        plain.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plain));
        // Too short on purpose: had Enter confirmed like Return, the label would now read "At
        // least 5 characters" instead of being empty.
        plain.setDeviceName(QStringLiteral("abcd"));
        QTest::keyClick(
            plain.findChild<QLineEdit*>(QStringLiteral("txtDeviceName")), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(plain.findChild<QLabel*>(QStringLiteral("lblError"))->text(), QString());
        QVERIFY(!plain.findChild<QPushButton*>(QStringLiteral("btnCancel"))->isVisible());
        QCOMPARE(plain.windowTitle(), QStringLiteral("Vellumo Device Name Dialog"));
        // SplashScreen is made of several window type bits, and testFlag() passes only if all of
        // them are set.
        QVERIFY(plain.windowFlags().testFlag(Qt::SplashScreen));

        DeviceNameDialog cancellable(&user, true);
        cancellable.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cancellable));
        auto* cancel = cancellable.findChild<QPushButton*>(QStringLiteral("btnCancel"));
        QVERIFY(cancel->isVisible());
        QTest::mouseClick(cancel, Qt::LeftButton);
        QCOMPARE(cancellable.result(), int(QDialog::Rejected));
        QVERIFY(!cancellable.isVisible());
        // This User was never given a name, so an empty one shows that neither dialog stored
        // anything.
        QCOMPARE(user.getDeviceName(), QString());
    }
};

QTEST_MAIN(TestDeviceNameDialog)
#include "tst_devicenamedialog.moc"

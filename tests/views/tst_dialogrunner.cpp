/*
 * Checks that a DialogRunner::Override answers for a dialog in place of a user, that the innermost
 * one decides, and that the outer one takes over again when the inner scope ends.
 */
#include "tests/common/testsupport.h"
#include "ui/views/dialogrunner.h"

#include <QDialog>
#include <QTemporaryDir>
#include <QtTest>

class TestDialogRunner : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(testsupport::isolateHome(m_home)); }

    void overridesAnswerAndNest()
    {
        QDialog dialog;
        QList<QDialog*> seen;
        {
            DialogRunner::Override outer([&](QDialog* d) {
                seen << d;
                return int(QDialog::Rejected);
            });
            {
                DialogRunner::Override inner([&](QDialog* d) {
                    seen << d;
                    return int(QDialog::Accepted);
                });
                QCOMPARE(DialogRunner::run(&dialog), int(QDialog::Accepted));
            }
            QCOMPARE(DialogRunner::run(&dialog), int(QDialog::Rejected));
        }
        // Two entries for two runs: the inner override did not pass its call on to the outer one.
        QCOMPARE(seen, (QList<QDialog*> { &dialog, &dialog }));
        // Both overrides are gone by now, so Rejected is the runner's own answer to null.
        QCOMPARE(DialogRunner::run(nullptr), int(QDialog::Rejected));
    }

private:
    QTemporaryDir m_home;
};

QTEST_MAIN(TestDialogRunner)
#include "tst_dialogrunner.moc"

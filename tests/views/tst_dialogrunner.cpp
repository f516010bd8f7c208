#include "sync/syncfolder.h"
#include "tests/common/scriptedprompt.h"
#include "tests/common/testsupport.h"
#include "ui/dialogs/addnewfolderdialog.h"
#include "ui/dialogs/foldersettingsdialog.h"
#include "ui/dialogs/removefolderdialog.h"
#include "ui/views/dialogrunner.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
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
        QCOMPARE(seen, (QList<QDialog*> { &dialog, &dialog }));
        QCOMPARE(DialogRunner::run(nullptr), int(QDialog::Rejected));
    }

    // The choices a user makes on the controls come back through the getters; the folder itself is untouched.
    void settingsChoicesReachTheGetters()
    {
        SyncFolder folder(QStringLiteral("/a/Docs"), QStringLiteral("quilm://Sync/Docs"));
        folder.setName(QStringLiteral("Docs"));
        folder.setFolderMode(SyncFolder::BidirectionalMode);
        folder.setFolderMethod(SyncFolder::HotsyncMethod);
        folder.setInactivated(true);
        FolderSettingsDialog dialog(&folder, nullptr, nullptr, true, nullptr);
        QVERIFY(dialog.findChild<QCheckBox*>(QStringLiteral("chkboxActivated"))->isChecked());
        QVERIFY(!dialog.isInactivated());
        QVERIFY(dialog.findChild<QPushButton*>(QStringLiteral("btnRemove"))->isHidden());
        QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("btnOk"))->text(), QStringLiteral("Add"));

        dialog.findChild<QRadioButton*>(QStringLiteral("btnDownload"))->click();
        dialog.findChild<QRadioButton*>(QStringLiteral("btnScheduled"))->click();
        dialog.findChild<QCheckBox*>(QStringLiteral("chkboxActivated"))->click();
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::chosen({ QStringLiteral("/b/Other") }));
        dialog.findChild<QPushButton*>(QStringLiteral("btnBrowseLocal"))->click();
        dialog.takeCloudPath(QStringLiteral("quilm://Elsewhere"));
        QCOMPARE(dialog.getFolderMode(), SyncFolder::DownloadMode);
        QCOMPARE(dialog.getFolderMethod(), SyncFolder::ScheduledMethod);
        QVERIFY(dialog.isInactivated());
        QCOMPARE(dialog.getLocalPath(), QStringLiteral("/b/Other"));
        QCOMPARE(dialog.getCloudPath(), QStringLiteral("quilm://Elsewhere"));
        QVERIFY(!dialog.isRemovingFolder());
        QCOMPARE(folder.getPath(), QStringLiteral("/a/Docs"));
        QCOMPARE(folder.getFolderMode(), SyncFolder::BidirectionalMode);

        FolderSettingsDialog again(&folder, nullptr, nullptr, false, nullptr);
        QVERIFY(!again.findChild<QCheckBox*>(QStringLiteral("chkboxActivated"))->isChecked());
        again.findChild<QPushButton*>(QStringLiteral("btnRemove"))->click();
        QCOMPARE(again.result(), int(QDialog::Accepted));
        QVERIFY(again.isRemovingFolder());
    }

    void removeFaces_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("cloudPath");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("deleteChecked");
        QTest::addColumn<bool>("unfollow");
        QTest::addColumn<QString>("pathLine");
        QTest::newRow("ordinary") << 0 << "quilm://Sync/Docs" << false << int(QDialog::Accepted) << false << false
                                  << "Cloud Drive://Sync/Docs";
        QTest::newRow("ordinary, delete ticked")
            << 0 << "quilm://Sync/Docs" << true << int(QDialog::Accepted) << true << false << "Cloud Drive://Sync/Docs";
        QTest::newRow("favourite") << 2 << "Favorites://bob/Share" << false << int(QDialog::Accepted) << false << true
                                   << "bob/Share";
        QTest::newRow("root") << 1 << "quilm://Vellumo" << false << int(QDialog::Rejected) << false << false
                              << "/a/Docs";
    }
    void removeFaces()
    {
        QFETCH(int, type);
        QFETCH(QString, cloudPath);
        QFETCH(bool, tick);
        SyncFolder folder(QStringLiteral("/a/Docs"), cloudPath);
        folder.setName(QStringLiteral("Docs"));
        folder.setFolderType(SyncFolder::FolderType(type));
        RemoveFolderDialog dialog(&folder);
        auto* box = dialog.findChild<QCheckBox*>(QStringLiteral("chkboxDeleteCloudFolder"));
        QCOMPARE(box->isHidden(), type != 0);
        box->setChecked(tick);
        dialog.findChild<QPushButton*>(QStringLiteral("removeButton"))->click();
        QTEST(dialog.result(), "result");
        QTEST(dialog.isDeleteChecked(), "deleteChecked");
        QTEST(dialog.unFollowFavorite(), "unfollow");
        QTEST(dialog.findChild<QLabel*>(QStringLiteral("pathLabel"))->text(), "pathLine");
    }

    void addFolderProposesAndBrowses()
    {
        SyncFolder folder(QString(), QStringLiteral("quilm://Sync/A&B"));
        folder.setName(QStringLiteral("A&B"));
        AddNewFolderDialog dialog(nullptr, &folder);
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QCOMPARE(dialog.getLocalPath(), documents + QStringLiteral("/A&B"));
        QCOMPARE(dialog.findChild<QCheckBox*>(QStringLiteral("toggleName"))->text(),
            QStringLiteral("Create folder called 'A&&B'"));
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::chosen({ QStringLiteral("/b") }));
        dialog.findChild<QPushButton*>(QStringLiteral("btnBrowse"))->click();
        QCOMPARE(dialog.getLocalPath(), QStringLiteral("/b/A&B"));
        dialog.findChild<QCheckBox*>(QStringLiteral("toggleName"))->click();
        QCOMPARE(dialog.getLocalPath(), QStringLiteral("/b"));
        dialog.findChild<QPushButton*>(QStringLiteral("btnBrowse"))->click(); // cancelled: nothing changes
        QCOMPARE(dialog.getLocalPath(), QStringLiteral("/b"));
    }

private:
    QTemporaryDir m_home;
};

QTEST_MAIN(TestDialogRunner)
#include "tst_dialogrunner.moc"

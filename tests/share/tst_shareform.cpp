/*
 * Puts the generated share form on a bare QDialog, with no code of the dialog class behind it, and
 * compares the result with fixed expectations: object names and classes, the starting state, the
 * focus order and the icon resources. Qt Test calls init before each test function and again for
 * each data row, so a test can't see what another one changed. The functions ending in _data
 * supply the rows that the test of the same name fetches.
 */
#include "ui/share/ui_sharedialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QIcon>
#include <QtTest>

class TestShareForm : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Replacing the dialog deletes the old one with its children, so the pointers in m_form
        // are stale until setupUi fills them again.
        m_dialog.reset(new QDialog);
        m_form.setupUi(m_dialog.get());
    }

    void objectsExist_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("className");
        // Each pair is an object name and the exact class it must have. Layouts are listed beside
        // widgets because setupUi names both, and both are QObjects.
        const QList<QPair<const char*, const char*>> objects {
            { "headerLayout", "QGridLayout" },
            { "stackedWidget", "QStackedWidget" },
            { "loadingPage", "QWidget" },
            { "sharePage", "QWidget" },
            { "getLinkPage", "QWidget" },
            { "lblLoadingScreen", "QLabel" },
            { "verticalLayout_10", "QVBoxLayout" },
            { "btnWebshare", "QToolButton" },
            { "btnWebsharePlus", "QToolButton" },
            { "btnCollaboration", "QToolButton" },
            { "lblWSDesc", "QLabel" },
            { "lblWsPlusDesc", "QLabel" },
            { "lblColDesc", "QLabel" },
            { "lblWsPlusPass", "QLabel" },
            { "inpWsPlusPass", "QLineEdit" },
            { "lblColPass", "QLabel" },
            { "inpColPass", "QLineEdit" },
            { "lblError", "QLabel" },
            { "grpOptions", "QGroupBox" },
            { "lblOptionsPass", "QLabel" },
            { "inpOptionsPass", "QLineEdit" },
            { "chkPrivate", "QCheckBox" },
            { "label_8", "QLabel" },
            { "txtDescription", "QPlainTextEdit" },
            { "btnMail", "QToolButton" },
            { "btnFacebook", "QToolButton" },
            { "btnTwitter", "QToolButton" },
            { "tabWidget", "QTabWidget" },
            { "mail", "QWidget" },
            { "facebook", "QWidget" },
            { "twitter", "QWidget" },
            { "lblEmailUsername", "QLabel" },
            { "inputInviteLayout", "QVBoxLayout" },
            { "lblMessage", "QLabel" },
            { "txtInviteMessage", "QPlainTextEdit" },
            { "lblInviteError", "QLabel" },
            { "lblShareDescriptionFb", "QLabel" },
            { "lblShareDescription", "QLabel" },
            { "lblUpload", "QLabel" },
            { "progressHolder", "QWidget" },
            { "horizontalLayout_7", "QHBoxLayout" },
            { "bottomWidget", "QWidget" },
            { "btnOptions", "QPushButton" },
            { "copyLinkHolder", "QWidget" },
            { "btnCopyLink", "QPushButton" },
            { "lblCopyright", "QLabel" },
            { "btnNext", "QPushButton" },
            { "btnCancel", "QPushButton" },
        };
        // The object name doubles as the row name, so a failing row says which object is wrong.
        for (const auto& object : objects)
            QTest::newRow(object.first) << QString::fromLatin1(object.first) << QString::fromLatin1(object.second);
    }

    void objectsExist()
    {
        QFETCH(QString, name);
        QFETCH(QString, className);
        // Searching for plain QObject matches by name alone. An object of the wrong class is still
        // found and then fails the class comparison, instead of being reported as absent.
        QObject* object = m_dialog->findChild<QObject*>(name);
        QVERIFY2(object, qPrintable(name));
        // className() returns the object's own class, not a base, so a subclass of QLineEdit that
        // has Q_OBJECT would not pass as "QLineEdit".
        QCOMPARE(QString::fromLatin1(object->metaObject()->className()), className);
    }

    void startsOnTheLinkPageAndTheMailTab()
    {
        QCOMPARE(m_dialog->objectName(), QStringLiteral("sharedialog"));
        QCOMPARE(m_dialog->size(), QSize(552, 423));
        QCOMPARE(m_dialog->minimumWidth(), 550);
        QCOMPARE(m_form.stackedWidget->currentIndex(), 2);
        QCOMPARE(m_form.stackedWidget->currentWidget(), m_form.getLinkPage);
        QCOMPARE(m_form.tabWidget->currentIndex(), 0);
        QCOMPARE(m_form.tabWidget->widget(1), m_form.facebook);
        QVERIFY(m_form.btnWebshare->isChecked());
        QVERIFY(m_form.btnMail->isChecked());
        QVERIFY(m_form.chkPrivate->isChecked());
        QVERIFY(!m_form.btnNext->isEnabled());
        QCOMPARE(m_form.btnNext->text(), QStringLiteral("Share"));
        QCOMPARE(m_form.txtInviteMessage->toPlainText(), QStringLiteral("I'd like to share something with you."));
        QCOMPARE(m_form.btnMail->focusPolicy(), Qt::NoFocus);
        // The focus steps through the form in its own order.
        const QList<QWidget*> order { m_form.txtInviteMessage, m_form.btnNext, m_form.btnCancel, m_form.btnWebsharePlus,
            m_form.btnCollaboration, m_form.inpWsPlusPass, m_form.inpColPass, m_form.btnOptions, m_form.btnWebshare,
            m_form.btnCopyLink, m_form.tabWidget };
        // The focus chain is a ring, so the walk ends when it returns to the first widget or once
        // all eleven are collected. Widgets outside the list are stepped over, so only the
        // relative order of the listed ones is fixed.
        QList<QWidget*> walked { order.first() };
        for (QWidget* w = order.first()->nextInFocusChain(); w != order.first() && walked.size() < order.size();
             w = w->nextInFocusChain()) {
            if (order.contains(w))
                walked << w;
        }
        QCOMPARE(walked, order);
    }

    void kindIconsResolveUnderBothPrefixes_data()
    {
        QTest::addColumn<QString>("file");
        for (const char* file :
            { "folder_webshare_96.png", "folder_webshareplus96.png", "folder_colshare.png", "mail.png" })
            QTest::newRow(file) << QString::fromLatin1(file);
    }

    void kindIconsResolveUnderBothPrefixes()
    {
        QFETCH(QString, file);
        // A QIcon made from a path that doesn't exist need not be null, so the test renders a
        // pixmap to prove that the file resolves.
        for (const QString& folder : { QStringLiteral(":/vellumo/resources/Icons for Vellumo/"),
                 QStringLiteral(":/resources/Icons for Vellumo/") })
            QVERIFY2(!QIcon(folder + file).pixmap(96, 96).isNull(), qPrintable(folder + file));
        QVERIFY(!m_form.btnCollaboration->icon().isNull());
        QVERIFY(!m_form.btnTwitter->icon().isNull());
    }

private:
    // Owns the widgets that m_form points to; m_form itself owns nothing and is usable only while
    // this dialog lives.
    std::unique_ptr<QDialog> m_dialog;
    Ui_sharedialog m_form;
};

QTEST_MAIN(TestShareForm)
#include "tst_shareform.moc"

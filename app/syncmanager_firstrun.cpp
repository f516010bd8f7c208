/*
 * Drives the first-run side of the window: naming the device, finishing the setup, the welcome
 * tour and the creation of the media sync folders. The name page serves both first-run naming and
 * later renaming; m_nameRenameMode is settled when the page opens and read when the name is
 * confirmed. The tour is built on demand, stepped through by onWizardUpdate and, after its last
 * page, handed to initiateIndexSynchronization, which brings up the main page. onFinishWizard
 * instead stores the name and choices in m_user and ends in onSetupComplete.
 */
#include "app/syncmanager.h"

#include "app/platform/loginitems.h"
#include "app/ui_syncmanager.h"
#include "config/configurationmanager.h"
#include "store/usermanager.h"
#include "sync/syncfolder.h"
#include "sync/syncfoldermanager.h"
#include "ui/dialogs/wizardstackedwidget.h"
#include "ui/views/foldermodelsync.h"
#include "ui/views/systemtrayicon.h"

#include <QCheckBox>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

void SyncManager::onShowNameDevice()
{
    m_ui->txtComputerName->setFocus();
    // Decided afresh each time: an accepted or abandoned rename leaves no mark on the next first-run page.
    m_nameRenameMode = false;
    // The page still showing tells the purpose: opened from MainPage this is a rename, which can
    // be cancelled. The test has to come before setStackedWidgetPage below changes the current
    // index.
    if (m_ui->stackedWidget->currentIndex() == MainPage) {
        m_nameRenameMode = true;
        m_ui->btnCompNameCancel->show();
    }
    const QString name = m_user.getDeviceName();
    m_ui->txtComputerName->setText(name.isEmpty() ? QString::fromLocal8Bit(qgetenv("USER")) : name);
    setStackedWidgetPage(NameComputer);
}

void SyncManager::onTourCompleted()
{
    ConfigurationManager* manager = configurationManager();
    if (m_nameRenameMode) {
        // An unchanged name needs no check, so the rename ends here and the mode and cancel button
        // are put back.
        if (m_ui->txtComputerName->text() == m_user.getDeviceName()) {
            m_nameRenameMode = false;
            m_ui->btnCompNameCancel->hide();
            setStackedWidgetPage(MainPage);
            return;
        }
        // The old device document goes only once the new name was accepted.
        if (manager)
            checkTypedDeviceName(m_ui->txtComputerName->text(), true);
        return;
    }
    m_ui->btnAbortSync->hide();
    if (!manager)
        return;
    Utility::xClientId = Utility::getXClientId(m_user.getUsername());
    qDebug().noquote()
        << QStringLiteral("onSetupComplete, xClientId (%1) %2").arg(m_user.getUsername(), Utility::xClientId);
    checkTypedDeviceName(m_ui->txtComputerName->text(), false);
}

void SyncManager::onFinishWizard()
{
    // The name must be in m_user before setLoggedinUserLabel runs: with an empty device name that
    // call would open the name page again.
    m_user.setDeviceName(m_ui->txtComputerName->text());
    setLoggedinUserLabel();
    if (!applicationIsAutostarted())
        setApplicationAutostart(true);
    m_ui->btnFinishWizard->setEnabled(false);
    m_user.setCreationTime(QDateTime::currentDateTime());
    if (m_ui->chbInactivateBlueFolder->isChecked()) {
        for (SyncFolder* folder : m_user.getFolders()) {
            if (folder->getFolderType() == SyncFolder::VellumoRootFolder) {
                SyncFolderManager::setInactivated(folder, true);
                break;
            }
        }
    }
    if (m_trayIcon)
        m_trayIcon->updateMenu(m_appState);
    // Called after the name, creation time and folder state have changed, so that it receives all
    // of them.
    UserManager::updateUser(&m_user);
    onSetupComplete(true);
}

bool SyncManager::applicationIsAutostarted() { return LoginItems::applicationIsAutostarted(); }

void SyncManager::setApplicationAutostart(bool enable) { LoginItems::setApplicationAutostart(enable); }

void SyncManager::onOpenVellumoFolder()
{
    const QString root = m_user.getLocalVellumoFolderPath();
    if (root.isEmpty())
        return;
    QDir dir(root);
    // mkdir creates just the last path component: if the parent is missing it fails, and nothing
    // is opened.
    if (dir.exists() || QDir().mkdir(root))
        QDesktopServices::openUrl(QUrl::fromLocalFile(root));
}

void SyncManager::showWelcomeWizard()
{
    show();
    if (!m_wizard)
        setupWelcomeWizard();
    m_wizard->show();
    m_wizardComponentsSetUp = false;
    m_ui->wizardMiddleWidgetLayout->addWidget(m_wizard);
    onWizardUpdate();
    setStackedWidgetPage(Wizard);
}

void SyncManager::onWizardUpdate()
{
    if (!m_wizard)
        return;
    m_ui->btnWizardSkip->setText(tr("SKIP INTRO"));
    const int page = m_wizard->getCurrentPage();
    // Page 0 is the unnumbered welcome page, so the last page has the index getPageCount() itself:
    // with a count of 4, page 4 reads "STEP 4/4" and its Next button finishes the tour.
    const int last = m_wizard->getPageCount();
    m_ui->lblWizardSteps->setText(tr("STEP %1/%2").arg(page).arg(last));
    m_wizard->updateTexts();
    const bool first = page == 0;
    m_ui->btnWizardSkip->setVisible(!first);
    m_ui->btnWizardBack->setVisible(!first);
    m_ui->btnWizardNext->setVisible(!first);
    if (page <= 1)
        m_ui->lblWizardSteps->setVisible(!first);
    m_ui->btnWizardBack->setEnabled(page >= 2);
    WizardStackedWidget* wizard = m_wizard;
    // Plain connects add up when this slot runs again, so both possible targets are removed first;
    // one click then leads to one action.
    disconnect(m_ui->btnWizardNext, &QPushButton::clicked, wizard, &WizardStackedWidget::slideInNext);
    disconnect(m_ui->btnWizardNext, &QPushButton::clicked, this, &SyncManager::onWizardWelcomeFinished);
    if (page == last)
        connect(m_ui->btnWizardNext, &QPushButton::clicked, this, &SyncManager::onWizardWelcomeFinished);
    else
        connect(m_ui->btnWizardNext, &QPushButton::clicked, wizard, &WizardStackedWidget::slideInNext);
}

void SyncManager::onWizardWelcomeFinished()
{
    // Reached from inside a signal of one of the wizard's own buttons: deleted once that call has returned.
    if (m_wizard) {
        m_wizard->hide();
        m_wizard->deleteLater();
    }
    // Cleared at once although the object lives until the event loop deletes it: onWizardUpdate
    // then returns early and showWelcomeWizard builds a new wizard.
    m_wizard = nullptr;
    initiateIndexSynchronization();
}

// The signal is emitted even when addSyncFolder returns null, so a listener can't take it as proof
// that a folder was made. The music and movies slots follow the same rule.
void SyncManager::onCreatePhotosSyncFolder(QString path)
{
    if (SyncFolder* folder = m_folderModel->addSyncFolder(path, QStringLiteral("quilm://Documents/Pictures"), false))
        takeNewFolder(folder);
    emit createdPhotosSyncFolder();
}

void SyncManager::onCreateMusicSyncFolder(QString path)
{
    if (SyncFolder* folder = m_folderModel->addSyncFolder(path, QStringLiteral("quilm://Documents/Music"), false))
        takeNewFolder(folder);
    emit createdMusicSyncFolder();
}

void SyncManager::onCreateMoviesSyncFolder(QString path)
{
    if (SyncFolder* folder = m_folderModel->addSyncFolder(path, QStringLiteral("quilm://Documents/Movies"), false))
        takeNewFolder(folder);
    emit createdMoviesSyncFolder();
}

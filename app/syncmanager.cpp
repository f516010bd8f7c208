/*
 * Builds the main window from its form, takes it down again and switches its pages. The
 * constructor gives the client its folder, user agent and addresses, creates the window's parts,
 * shows the login page, and only then calls startWorkerThread() and initiateSettings(). From then
 * on page changes go through setStackedWidgetPage(), which stops the spinner, sets the header's
 * buttons, refreshes the Synced tab or resets the login page, and clears the message bar. The
 * service addresses are static and read during construction, so they have to be set before a
 * window is built.
 */
#include "app/syncmanager.h"

#include "app/platform/powernotifier.h"
#include "sync/synccontroller.h"
#include "ui/dialogs/updatedialog.h"
#include "ui/views/foldermodelsync.h"
#include "ui/views/notificationmanager.h"
#include "ui/views/notificationpresenter.h"
#include "ui/views/statusbarcontroller.h"
#include "ui/views/systemtrayicon.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QStandardPaths>
#include <QTranslator>

#include "app/keyfilter.h"
#include "app/ui_syncmanager.h"
#include "core/utility.h"
#include "ui/views/appheader.h"
#include "ui/views/draganddropwidget.h"
#include "ui/views/filetyperatio.h"
#include "ui/views/loadingwidget.h"
#include "ui/views/progressspinner.h"
#include "ui/views/tabcontroller.h"
#include "ui/views/utility_style.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

// Shared by all windows; its four addresses are empty strings until setServiceAddresses() runs.
ServiceAddresses SyncManager::s_addresses;

void SyncManager::setServiceAddresses(const ServiceAddresses& addresses) { s_addresses = addresses; }

ServiceAddresses SyncManager::serviceAddresses() { return s_addresses; }

SyncManager::SyncManager(bool start, const QString& baseAddress, QTranslator* translator, QString language,
    QString appFolder, QString autoPlay, QString addFolderList, QString uploadNowList, QString sharePaths,
    QString reserved, QWidget* parent)
    : QMainWindow(parent)
    , m_ui(new Ui_SyncManager)
    , m_settings(QStringLiteral("Vellumo"), QStringLiteral("Sync"))
{
    Q_UNUSED(start)
    Q_UNUSED(autoPlay)
    Q_UNUSED(uploadNowList)
    Q_UNUSED(sharePaths)
    Q_UNUSED(reserved)
    m_ui->setupUi(this);
    m_ui->centralWidget->setStyleSheet(QStringLiteral("QWidget #centralWidget { background: #fff;}"));
    m_ui->centralLayout->setContentsMargins(0, 0, 0, 0);
    // The same width as the fixed page size in setStackedWidgetPage(); change the two together.
    setMaximumWidth(630);

    // Qt can carry these types through queued connections between threads only once they are
    // registered under their names.
    qRegisterMetaType<LiveSyncMap>("LiveSyncMap");
    qRegisterMetaType<WebShareInviteType>("WebShareInviteType");

    setWindowTitle(tr("Vellumo Sync"));
    qDebug() << "MainWindow geometry: (" << width() << "," << height() << ")";
    qDebug() << "SyncManager lives in: " << QThread::currentThreadId();

    m_appFolder = appFolder;
    // With application version "2.3" the build version is "2.3.1" and the user agent "Vellumo Sync
    // 2.3 MAC"; the endings are fixed text, not read from the system.
    m_buildVersion = QCoreApplication::applicationVersion() + QStringLiteral(".1");
    m_userAgent = QStringLiteral("Vellumo Sync %1 MAC").arg(QCoreApplication::applicationVersion());
    Utility::appFolderPath = appFolder;
    m_client.setAppFolderAbsPath(m_appFolder);
    m_client.setUserAgent(m_userAgent);

    m_language = language;
    m_translator = translator;
    // A base address passed in replaces only the API address; the web address below comes from the
    // static set either way.
    m_baseAddress = baseAddress.isEmpty() ? s_addresses.base() : baseAddress;
    m_client.setHost(m_baseAddress);
    m_client.setWebAddress(s_addresses.web());
    m_loadingThread.setAppFolderAbsPath(m_appFolder);

    m_addFolderList = addFolderList;

    if (!QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::DataLocation)))
        qDebug() << "Couldn't create path to settings!";

    setFont(StyleFont::tahoma(13));
    // The casts give the braced list one element type; without them the loop could not deduce it
    // from the different widget classes.
    for (QWidget* w : { static_cast<QWidget*>(m_ui->mainPageTab), static_cast<QWidget*>(m_ui->btnCompName),
             static_cast<QWidget*>(m_ui->btnAbortSync), static_cast<QWidget*>(m_ui->lblSignUpInfomative),
             static_cast<QWidget*>(m_ui->lblPopMessageRecieved) })
        w->setFont(StyleFont::tahoma(11));
    for (QWidget* w : { static_cast<QWidget*>(m_ui->btnAddFolder), static_cast<QWidget*>(m_ui->btnFollowWebShare),
             static_cast<QWidget*>(m_ui->btnShareFolder), static_cast<QWidget*>(m_ui->btnOnlineHelp),
             static_cast<QWidget*>(m_ui->btnOpenVellumo), static_cast<QWidget*>(m_ui->btnViewSyncFolders) })
        w->setFont(StyleFont::tahoma(13));
    m_ui->lblLoginStatus->setFont(StyleFont::tahoma(17));
    m_ui->recoverPassword->setFont(StyleFont::tahoma(9));
    m_ui->lblSignUp->setFont(StyleFont::tahoma(15));

    // The stored setting replaces the language argument taken above; without an entry,
    // setLanguage() gets a null string.
    m_language = m_settings.value(QStringLiteral("language")).toString();
    setLanguage(m_language);

    m_ui->btnPauseSync->hide();
    m_ui->btnResumeSync->hide();
    m_ui->chbHideAfterLogin->hide();
    m_ui->chbHideAfterLogin->setChecked(false);

    setupObjectsAndEventFilters();
    setupHeader();
    setupUIStyles();
    setupTrayIcon();
    setupWidgets();
    setupMessagingService();

    setupSyncModels();
    setupGlobalEventListener();
    setupTabControllers();
    setupStatusBar();
    setupConnections();
    // Comes after the header and the spinner exist. The page switch skips either one while it is
    // null, so an earlier call would leave the header's buttons as they were.
    setStackedWidgetPage(Login);
    startWorkerThread();
    initiateSettings();
}

SyncManager::~SyncManager()
{
    // Runs before anything is deleted, while the window's parts still exist.
    stopThreads();
    // Deleting widgets sends events through the application; from here on they no longer reach
    // eventFilter() in a window that is half taken down.
    qApp->removeEventFilter(this);
    delete m_updateDialog;
    // The translator in use is the window's since the last language switch.
    if (m_translator) {
        QCoreApplication::removeTranslator(m_translator);
        delete m_translator;
    }
    delete m_trayIcon;
    delete m_notificationManager;
    // These have no parent: the window is theirs to delete.
    delete m_loginKeyFilter;
    delete m_deviceNameKeyFilter;
    delete m_statusBar;
    delete m_categoryChart;
    delete m_spinner;
    // Frees only the form's set of pointers. The widgets themselves are children of the window and
    // go with its base class.
    delete m_ui;
}

void SyncManager::setupSyncModels()
{
    // Once per window: the controller and the views keep the model they were given.
    if (m_syncController)
        return;
    m_folderModel = new FolderModelSync(&m_user, this);
    setupSyncThread();
}

void SyncManager::setupGlobalEventListener()
{
    // The unique connection and Qt's handling of a filter installed twice let this run again
    // without doubling any call. As the filter sits on the application, eventFilter() sees the
    // events of all objects in the GUI thread, not just the window's.
    connect(PowerNotifier::getInstance(), &PowerNotifier::SystemWake, this, &SyncManager::onPowerBroadCast,
        Qt::UniqueConnection);
    qApp->installEventFilter(this);
}

void SyncManager::setupStatusBar()
{
    // A second controller would overwrite the only pointer through which the destructor frees the
    // first.
    if (m_statusBar)
        return;
    m_statusBar = new StatusBarController(m_ui->gridStatusNormal, m_ui->gridStatusProgress);
    m_statusBar->showProgressBars(false);
}

// The user name and password fields share one filter, so a key is handled alike in both; the
// device name has its own. Run it once only: a second run would overwrite the three pointers and
// leak their objects.
void SyncManager::setupObjectsAndEventFilters()
{
    m_loginKeyFilter = new KeyFilter;
    m_deviceNameKeyFilter = new KeyFilter;
    m_categoryChart = new FiletypeRatio(300, 195);
    m_ui->txtPass->installEventFilter(m_loginKeyFilter);
    m_ui->txtUser->installEventFilter(m_loginKeyFilter);
    m_ui->txtComputerName->installEventFilter(m_deviceNameKeyFilter);
}

void SyncManager::setupHeader()
{
    m_header = new AppHeader(0, &m_user, QString(), false, this);
    // The layout puts the header into the window's widget tree, which is why the destructor does
    // not delete it.
    m_ui->headerLayout->addWidget(m_header, 0, 0);
}

void SyncManager::setupUIStyles()
{
    // Ignoring the aspect ratio makes the picture exactly 64 by 53, the label's fixed size, so
    // nothing is cut off or left blank.
    m_ui->syncIconStatus->setPixmap(
        QPixmap(QStringLiteral(":/vellumo/resources/Icons for Vellumo/Green Check Mark_64.png"))
            .scaled(64, 53, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    m_ui->syncIconStatus->setFixedSize(64, 53);

    setupButtonStyles();

    // Only the pixel size is set, so the family still comes from the window.
    QFont pixelFont;
    pixelFont.setPixelSize(12);
    m_ui->labelLgnUser->setFont(pixelFont);
    m_ui->labelLgnPassword->setFont(pixelFont);

    m_ui->rightLoginWidget->setStyleSheet(QStringLiteral(
        "QWidget {background-image: url(:/vellumo/resources/loginscreen.png); background-repeat: no-repeat;}"));
    m_ui->rightSideWidget->setStyleSheet(
        QStringLiteral("QWidget {background-image: url(:/resources/Connectivity.png); background-repeat: no-repeat; "
                       "background-position: top-left; margin-top: 10px;}"));
    // %1 takes the pixel size: arg(19) yields "font-size:19px" for the upper label, arg(12) the
    // smaller line under it.
    const QString signupSheet = QStringLiteral(
        "QToolButton {border: none;background:transparent;}QToolButton:pressed {border:none;padding-bottom:0px;}"
        "QToolButton {color: black; font-family:\"Tahoma\"; font-size:%1px;}");
    m_ui->signupLabel->setStyleSheet(signupSheet.arg(19));
    m_ui->undersignupLabel->setStyleSheet(signupSheet.arg(12));
    m_ui->rightcompNameWidget->setStyleSheet(
        QStringLiteral("QWidget {background-image: url(:/vellumo/resources/Icons for Vellumo/NameComputer2.png); "
                       "background-repeat: no-repeat;}"));
    m_ui->rightWizWidget->setStyleSheet(
        QStringLiteral("QWidget {background-image: url(:/vellumo/resources/Icons for Vellumo/icloudShare249.png); "
                       "background-repeat: no-repeat;}"));

    // These texts are wider than their column: they wrap onto more lines instead of being cut at the edge.
    for (QLabel* label :
        { m_ui->lblLoginError, m_ui->lblLoginInfo, m_ui->lblcompNameError, m_ui->label_2, m_ui->label_5 })
        label->setWordWrap(true);
    // The refusals run to five lines in a column that has room for three at the form's size, and the check box
    // of the ready page is wider than its column: both take the size of the window's other small texts.
    for (QWidget* widget : std::initializer_list<QWidget*> { m_ui->lblLoginError, m_ui->chbInactivateBlueFolder }) {
        // Starts from the widget's own font, so family and weight stay and only the size changes.
        QFont small = widget->font();
        small.setPixelSize(12);
        widget->setFont(small);
    }
}

void SyncManager::setupButtonStyles()
{
    Utility::styleButton(m_ui->btnCreateAccountNow, Utility::FlatBlueButton);
    Utility::styleButton(m_ui->btnBackToLogin, Utility::FlatBlueButton);

    // Gives all three buttons one fixed size, so showing one in place of another does not shift
    // the layout. The icon is a file name within the fixed resource folder.
    auto bigButton = [](QPushButton* button, const char* icon) {
        button->setFixedSize(310, 110);
        button->setIcon(QIcon(QStringLiteral(":/vellumo/resources/Icons for Vellumo/") + QLatin1String(icon)));
        button->setIconSize(QSize(96, 96));
        button->setCursor(Qt::PointingHandCursor);
    };
    bigButton(m_ui->btnSyncNow, "PlayDarkerGlare2.png");
    m_ui->btnSyncNow->setText(tr(" Sync Now"));
    m_ui->btnSyncNow->hide();
    bigButton(m_ui->btnPauseSync, "PauseDarkerGlare2.png");
    bigButton(m_ui->btnResumeSync, "PlayDarkerGlare2.png");

    // Set once, in the start-up language: the form's own retranslation does not touch these two.
    m_ui->btnLogin->setText(tr("Login"));
    Utility::styleButton(m_ui->btnLogin, Utility::FlatBlueButton);
    m_ui->btnPage2Next->setText(tr("Continue"));
    Utility::styleButton(m_ui->btnPage2Next, Utility::FlatBlueButton);
    m_ui->btnCompNameCancel->setText(tr("Cancel"));
    Utility::styleButton(m_ui->btnCompNameCancel, Utility::FlatBlueButton);
    m_ui->btnCompNameCancel->hide();
    m_ui->btnFinishWizard->setText(tr("Open Vellumo"));
    Utility::styleButton(m_ui->btnFinishWizard, Utility::FlatBlueButton);
}

void SyncManager::setupWidgets()
{
    m_spinner = new ProgressSpinner;
    m_spinner->setColor(QColor(52, 121, 195, 255));
    m_loadingWidget = new LoadingWidget(m_ui->centralWidget);
    m_loadingWidget->hide();
}

// Runs in the constructor and again at every setStackedWidgetPage() call, so it has to bear
// repetition: the connection is unique, and the text and the bar are reset. A message therefore
// does not outlast a page switch, not even one to the page already shown.
void SyncManager::setupMessagingService()
{
    m_ui->verticalLayout_35->setAlignment(m_ui->popMessageWidget2, Qt::AlignTop);
    m_ui->btnPopMessage->setCursor(Qt::PointingHandCursor);
    connect(m_ui->btnPopMessage, &QPushButton::clicked, this, &SyncManager::onHidePopMessage, Qt::UniqueConnection);
    m_ui->lblPopMessageRecieved->clear();
    setMessageBarShown(false);
    armServiceMessages();
}

void SyncManager::showRemoteMessageInfo(const QString& message)
{
    m_ui->lblPopMessageRecieved->setText(message);
    setMessageBarShown(true);
}

void SyncManager::onHidePopMessage() { setMessageBarShown(false); }

void SyncManager::setMessageBarShown(bool shown)
{
    // The bar's state is kept in a member because isVisible() would also be false while the window
    // itself is hidden.
    const bool wasShown = m_messageBarVisible;
    m_messageBarVisible = shown;
    // The bar's holder goes with it, or its margins stay behind as a blank strip under the header.
    m_ui->popMessageWidget->setVisible(shown);
    m_ui->popMessageWidget2->setVisible(shown);
    // The window grew for the bar by itself; it gives that room back.
    if (wasShown && !shown) {
        // Both layouts are recomputed at once, the inner one first as the outer builds on it.
        // Otherwise adjustSize() could still work with a minimum size that counts the bar.
        m_ui->centralWidget->layout()->activate();
        layout()->activate();
        adjustSize();
    }
}

void SyncManager::on_btnShareFolder_clicked() { onTrayShareFolder(); }

void SyncManager::setupGlobalTabButtons()
{
    // The buttons are children of the tab widget but belong to no layout, so
    // placeGlobalTabButtons() has to position them. The show() is there because a child added to a
    // visible parent stays hidden by default.
    auto makeButton = [this](const QString& text, const char* icon) {
        auto* button = new QToolButton(m_ui->mainPageTab);
        button->setText(text);
        button->setIcon(QIcon(QLatin1String(icon)));
        Utility::styleToolButton(button, Utility::LinkToolButton);
        button->show();
        return button;
    };
    m_followButton = makeButton(tr("Follow"), ":/resources/icons/16x16/favorite_16.png");
    // Fits the button to its text now, as the placement below reads its width.
    m_followButton->adjustSize();
    m_addFolderButton = makeButton(tr("Add folder"), ":/vellumo/resources/Icons for Vellumo/add2_48.png");
    m_addFolderButton->adjustSize();
    m_helpButton = makeButton(QString(), ":/vellumo/resources/Icons for Vellumo/help2.png");
    m_helpButton->setToolTip(tr("Open Help Page"));
    placeGlobalTabButtons();
}

void SyncManager::setSyncedTabController(TabController* controller)
{
    // Cuts the add button from the earlier controller, or one click would be handled by both. That
    // controller must still exist at this point, and the button must have been made before a
    // controller is set. Null only detaches.
    if (m_tabControllerSynced)
        disconnect(m_addFolderButton, nullptr, m_tabControllerSynced, nullptr);
    m_tabControllerSynced = controller;
    if (controller)
        connect(m_addFolderButton, &QToolButton::clicked, controller, qOverload<>(&TabController::onAddSyncFolder));
}

void SyncManager::placeGlobalTabButtons()
{
    if (!m_followButton)
        return;
    const int w = width();
    const int wf = m_followButton->width();
    const int wa = m_addFolderButton->width();
    const int wh = m_helpButton->width();
    const int hf = m_followButton->height();
    // Works from the right edge inwards. In a window 630 wide with buttons of 30 (help), 90 (add)
    // and 70 (follow), help starts at 595, add at 500 and follow at 420, which leaves gaps of 5
    // and 10 between them. All three take the follow button's height.
    m_helpButton->setGeometry(w - wh - 5, -6, wh, hf);
    m_addFolderButton->setGeometry(w - wa - wh - 10, -6, wa, hf);
    m_followButton->setGeometry(w - wa - wf - wh - 20, -6, wf, hf);
}

void SyncManager::setStackedWidgetPage(Pages page)
{
    // Read before the switch, since the tests below need the page that is being left.
    const int current = m_ui->stackedWidget->currentIndex();
    if (page != current && m_spinner)
        m_spinner->stopAnimation();
    if (page == MainPage) {
        if (m_header)
            m_header->showButtons();
        // Also runs when the main page is already current, so asking for it again refreshes the
        // Synced tab.
        showSyncedTab();
        m_ui->lblLoginStatus->hide();
    } else {
        if (m_header)
            m_header->hideButtons();
        // Only the way back from the main page resets the login page. Coming from the sign-up or
        // naming pages, its fields and messages stay as they are.
        if (page == Login && current == MainPage) {
            m_ui->lblLoginStatus->show();
            resetLoginPage();
        }
    }
    m_ui->stackedWidget->setCurrentIndex(page);
    // One fixed size for all pages keeps their differing size hints from resizing the window;
    // adjustSize() then fits the window around it.
    m_ui->stackedWidget->setFixedSize(630, 400);
    adjustSize();
    setupMessagingService();
}

void SyncManager::resetLoginPage()
{
    m_loginCancelled = false;
    // Comes before setFocus(), as a disabled field cannot take the focus. The user name is kept
    // but selected, so typing replaces it.
    setLoginFieldsEnabled(true);
    m_ui->txtUser->selectAll();
    m_ui->txtUser->setFocus();
    m_ui->btnCompNameCancel->hide();
    m_ui->btnFinishWizard->setEnabled(true);
    m_ui->lblLoginStatus->setText(tr("Sign in with your account"));
    m_ui->lblLoginError->clear();
    m_ui->lblLoginInfo->clear();
    setLoginButton(LoginButton::Login);
    m_ui->chbHideAfterLogin->setChecked(false);
    m_ui->chbInactivateBlueFolder->setChecked(false);
}

// adjustSize() asks for this hint, so answering with the minimum makes the window shrink to the
// least its layout allows, for example after the message bar is hidden.
QSize SyncManager::sizeHint() const { return minimumSize(); }

void SyncManager::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Qt sends this event when a translator is installed or removed. retranslateUi() renews the
    // form's own texts only; a text set in code needs its own update.
    if (event->type() == QEvent::LanguageChange)
        m_ui->retranslateUi(this);
}

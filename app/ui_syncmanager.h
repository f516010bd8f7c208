/*
 * Declares the form for a main window that shows one page of a stack at a time, from login through
 * account creation and a short wizard to a tabbed main page. A single object holds a pointer to
 * each widget and layout, null until the setup code assigns it, so nothing here may be
 * dereferenced before setupUi has run. The private setup methods split the building by page and
 * share their results only through these members, which makes their call order matter.
 */
#ifndef VELLUMO_APP_UI_SYNCMANAGER_H
#define VELLUMO_APP_UI_SYNCMANAGER_H

// Only pointers to these types appear below, so forward declarations are enough. A source file
// that calls a method on a member, or passes it as a QWidget*, has to include that type's own
// header first.
class ClickableTableView;
class ClickableWidgets;
class DragAndDropWidget;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMainWindow;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class QVBoxLayout;
class QWidget;

// The main window's widget tree. The window's code and the Home tab's controller reach widgets by these
// member and object names, so the names are an interface and must not change. The form owns nothing: every
// widget and layout is parented into the window.
class Ui_SyncManager {
public:
    // Takes the window that becomes the parent of the tree, so the pointers below stay usable only
    // as long as that window lives.
    void setupUi(QMainWindow* window);
    // Kept apart from setupUi so that texts can be set again after a language change without
    // rebuilding widgets. It needs the widgets to exist already.
    void retranslateUi(QMainWindow* window);

    // Frame
    QWidget* centralWidget = nullptr;
    QHBoxLayout* centralLayout = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QWidget* appHeaderWidget = nullptr;
    QGridLayout* headerLayout = nullptr;
    QWidget* popMessageWidget = nullptr;
    // Stacks its items vertically: the type decides, not the name.
    QVBoxLayout* horizontalLayout_37 = nullptr;
    QVBoxLayout* verticalLayout_35 = nullptr;
    QWidget* popMessageWidget2 = nullptr;
    QHBoxLayout* horizontalLayout_12 = nullptr;
    QLabel* lblPopMessageRecieved = nullptr;
    QPushButton* btnPopMessage = nullptr;
    QVBoxLayout* stackedWidgetHolder = nullptr;
    // QStackedWidget numbers its pages by the order in which they are added, and the page numbers
    // in the comments below are those indexes. A page inserted at 2 would move the welcome wizard
    // to 3 and the main page from 5 to 6, breaking code that switches by number.
    QStackedWidget* stackedWidget = nullptr;

    // Page 0: login
    QWidget* pageLogin = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QVBoxLayout* verticalLayout_6 = nullptr;
    QHBoxLayout* horizontalLayout_7 = nullptr;
    QFormLayout* formLayout = nullptr;
    QLabel* lblLoginStatus = nullptr;
    QLabel* lblLoginInfo = nullptr;
    QLabel* lblLoginError = nullptr;
    QLabel* lblPasswordNote = nullptr;
    QLabel* labelLgnUser = nullptr;
    QLineEdit* txtUser = nullptr;
    QLabel* labelLgnPassword = nullptr;
    // A QLineEdit shows what is typed unless its echo mode is changed, so hiding the password is a
    // matter of setup, not of this type.
    QLineEdit* txtPass = nullptr;
    QCheckBox* chbHideAfterLogin = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QPushButton* recoverPassword = nullptr;
    QPushButton* btnLogin = nullptr;
    QVBoxLayout* verticalLayout_32 = nullptr;
    QWidget* rightLoginWidget = nullptr;
    QVBoxLayout* verticalLayout_5 = nullptr;
    ClickableWidgets* bottomLoginWidget = nullptr;
    QVBoxLayout* bottomLayout = nullptr;
    // This and undersignupLabel are QToolButtons, so they emit clicked() and findChild<QLabel*>
    // does not find them.
    QToolButton* signupLabel = nullptr;
    QToolButton* undersignupLabel = nullptr;

    // Page 1: create account
    QWidget* pageCreateAccount = nullptr;
    QVBoxLayout* verticalLayout_20 = nullptr;
    QWidget* createAccountWidget = nullptr;
    QHBoxLayout* horizontalLayout_17 = nullptr;
    QVBoxLayout* verticalLayout_23 = nullptr;
    QHBoxLayout* horizontalLayout_20 = nullptr;
    QVBoxLayout* verticalLayout_21 = nullptr;
    QLabel* lblSignUp = nullptr;
    QLabel* lblSignUpInfomative = nullptr;
    QHBoxLayout* horizontalLayout_21 = nullptr;
    QVBoxLayout* verticalLayout_24 = nullptr;
    QHBoxLayout* horizontalLayout_301 = nullptr;
    QVBoxLayout* verticalLayout_240 = nullptr;
    // One error label serves both name fields, so five error labels cover the six line edits on
    // this page. The country box and the agreement check box have none.
    QLabel* lblCAFullNameError = nullptr;
    QHBoxLayout* horizontalLayout_25 = nullptr;
    QHBoxLayout* horizontalLayout_410 = nullptr;
    QLineEdit* txtCAFirstName = nullptr;
    QLineEdit* txtCALastName = nullptr;
    QHBoxLayout* horizontalLayout_18 = nullptr;
    QVBoxLayout* verticalLayout_241 = nullptr;
    QLabel* lblCAUsernameError = nullptr;
    QHBoxLayout* horizontalLayout_401 = nullptr;
    QLineEdit* txtCAUsername = nullptr;
    QHBoxLayout* horizontalLayout_302 = nullptr;
    QVBoxLayout* verticalLayout_242 = nullptr;
    QLabel* lblCAPasswordError = nullptr;
    QHBoxLayout* horizontalLayout_404 = nullptr;
    QLineEdit* txtCAPassword = nullptr;
    QHBoxLayout* horizontalLayout_210 = nullptr;
    QVBoxLayout* verticalLayout_22 = nullptr;
    QLabel* lblCAPasswordRepeatError = nullptr;
    QHBoxLayout* horizontalLayout_406 = nullptr;
    // Its error label is lblCAPasswordRepeatError, with the words in the other order, so a label's
    // name cannot be derived from its field's name.
    QLineEdit* txtCARepeatPassword = nullptr;
    QHBoxLayout* horizontalLayout_304 = nullptr;
    QVBoxLayout* verticalLayout_243 = nullptr;
    QLabel* lblCAEmailError = nullptr;
    QHBoxLayout* horizontalLayout_409 = nullptr;
    QLineEdit* txtCAEmail = nullptr;
    QHBoxLayout* horizontalLayout_300 = nullptr;
    QVBoxLayout* verticalLayout_250 = nullptr;
    QHBoxLayout* horizontalLayout_19 = nullptr;
    QLabel* label_12 = nullptr;
    QComboBox* cmbCACountry = nullptr;
    QWidget* widget = nullptr;
    QHBoxLayout* horizontalLayout_303 = nullptr;
    QVBoxLayout* verticalLayout_244 = nullptr;
    QHBoxLayout* horizontalLayout_405 = nullptr;
    QCheckBox* chbCAAcceptAgreement = nullptr;
    // Separate from the check box because a QLabel can show rich text and links, which a QCheckBox
    // caption cannot. Clicking this label does not toggle the box by itself.
    QLabel* lblCAAcceptAgreement = nullptr;
    QHBoxLayout* horizontalLayout_22 = nullptr;
    QLabel* lblCreateAccountText = nullptr;
    QVBoxLayout* verticalLayout_29 = nullptr;
    QLabel* label_11 = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* btnCreateAccountNow = nullptr;
    QPushButton* btnBackToLogin = nullptr;

    // Page 2: welcome wizard
    QWidget* pageWizard = nullptr;
    QVBoxLayout* verticalLayout_212 = nullptr;
    QHBoxLayout* horizontalLayout_33 = nullptr;
    QWidget* wizardMiddleWidget = nullptr;
    QVBoxLayout* wizardMiddleLayout = nullptr;
    QVBoxLayout* wizardMiddleWidgetLayout = nullptr;
    QHBoxLayout* horizontalLayout_34 = nullptr;
    QPushButton* btnWizardBack = nullptr;
    QLabel* lblWizardSteps = nullptr;
    QPushButton* btnWizardNext = nullptr;
    QHBoxLayout* horizontalLayout_35 = nullptr;
    QPushButton* btnWizardSkip = nullptr;

    // Page 3: name this computer
    QWidget* pageNameComputer = nullptr;
    QHBoxLayout* horizontalLayout_6 = nullptr;
    QVBoxLayout* verticalLayout_4 = nullptr;
    QHBoxLayout* horizontalLayout_4 = nullptr;
    QVBoxLayout* verticalLayout_9 = nullptr;
    QLabel* label_6 = nullptr;
    QLabel* wizLabelNameDesc = nullptr;
    QLabel* wizLabelCompName = nullptr;
    QHBoxLayout* horizontalLayout_8 = nullptr;
    QLineEdit* txtComputerName = nullptr;
    QLabel* lblcompNameError = nullptr;
    QHBoxLayout* horizontalLayout_5 = nullptr;
    QPushButton* btnCompNameCancel = nullptr;
    // The 2 is not a stack index: this button belongs to page 3.
    QPushButton* btnPage2Next = nullptr;
    QWidget* rightcompNameWidget = nullptr;
    // A layout, not a widget, so it cannot be shown or hidden. Visibility has to be changed on a
    // widget such as rightcompNameWidget.
    QVBoxLayout* rightNameWidget = nullptr;
    QGridLayout* progressContainerNameComputer = nullptr;
    QWidget* bottomWidget = nullptr;
    QVBoxLayout* verticalLayout_7 = nullptr;
    QLabel* label = nullptr;
    QLabel* label_2 = nullptr;

    // Page 4: ready
    QWidget* pageWizardFinished = nullptr;
    QHBoxLayout* horizontalLayout_75 = nullptr;
    QVBoxLayout* verticalLayout_11 = nullptr;
    QHBoxLayout* horizontalLayout_9 = nullptr;
    QWidget* verticalWidget_21 = nullptr;
    QVBoxLayout* verticalLayout_14 = nullptr;
    QLabel* label_3 = nullptr;
    QLabel* label_8 = nullptr;
    QCheckBox* chbInactivateBlueFolder = nullptr;
    QHBoxLayout* horizontalLayout_11 = nullptr;
    QPushButton* btnFinishWizard = nullptr;
    QVBoxLayout* verticalLayout_13 = nullptr;
    QWidget* rightWizWidget = nullptr;
    QHBoxLayout* horizontalLayout_10 = nullptr;
    QWidget* bottomWidgetWiz_2 = nullptr;
    // The layout has the plain name and the widget the _2 suffix, so code that hides or styles the
    // area needs bottomWidgetWiz_2.
    QVBoxLayout* bottomWidgetWiz = nullptr;
    QLabel* label_4 = nullptr;
    QLabel* label_5 = nullptr;

    // Page 5: main page
    QWidget* pageMain = nullptr;
    QHBoxLayout* horizontalLayout_29 = nullptr;
    QWidget* verticalWidget = nullptr;
    QVBoxLayout* mainLayout = nullptr;
    // A second level of navigation inside page 5: reaching a tab takes stack index 5 first, then
    // the tab's own index here.
    QTabWidget* mainPageTab = nullptr;
    QWidget* homePage = nullptr;
    QHBoxLayout* middleLayout_2 = nullptr;
    QVBoxLayout* verticalLayout_17 = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QVBoxLayout* leftSideContainer = nullptr;
    QVBoxLayout* syncButtonLayout = nullptr;
    QPushButton* btnSyncNow = nullptr;
    // Pause and resume are two buttons rather than one that toggles, so code that changes the sync
    // state has to update both.
    QPushButton* btnPauseSync = nullptr;
    QPushButton* btnResumeSync = nullptr;
    QVBoxLayout* textLayouts = nullptr;
    QHBoxLayout* horizontalLayout_24 = nullptr;
    QLabel* label_15 = nullptr;
    QToolButton* btnOpenVellumo = nullptr;
    QHBoxLayout* horizontalLayout_14 = nullptr;
    QLabel* label_7 = nullptr;
    QToolButton* btnShareFolder = nullptr;
    QHBoxLayout* horizontalLayout_26 = nullptr;
    QLabel* label_9 = nullptr;
    QToolButton* btnAddFolder = nullptr;
    QHBoxLayout* horizontalLayout_36 = nullptr;
    // Lookups need this exact spelling; the class has no label_19.
    QLabel* labe_19 = nullptr;
    QToolButton* btnFollowWebShare = nullptr;
    QHBoxLayout* horizontalLayout_38 = nullptr;
    QLabel* label_10 = nullptr;
    QToolButton* btnViewSyncFolders = nullptr;
    QHBoxLayout* horizontalLayout_39 = nullptr;
    QLabel* label_13 = nullptr;
    QToolButton* btnOnlineHelp = nullptr;
    DragAndDropWidget* rightSideWidget = nullptr;
    QVBoxLayout* rightSideContainer_2 = nullptr;
    QHBoxLayout* horizontalLayout_28 = nullptr;
    QVBoxLayout* verticalLayout_16 = nullptr;
    QHBoxLayout* horizontalLayout_31 = nullptr;
    QLabel* syncIconStatus = nullptr;
    QVBoxLayout* verticalLayout_10 = nullptr;
    QVBoxLayout* verticalLayout_8 = nullptr;
    QLabel* syncTextLabel = nullptr;
    QHBoxLayout* horizontalLayout_13 = nullptr;
    QVBoxLayout* verticalLayout_12 = nullptr;
    QToolButton* btnCompName = nullptr;
    QToolButton* btnAbortSync = nullptr;
    QWidget* syncedPage = nullptr;
    QVBoxLayout* verticalLayout_31 = nullptr;
    DragAndDropWidget* syncDropWidget = nullptr;
    QVBoxLayout* verticalLayout_18 = nullptr;
    ClickableTableView* tbvSyncFolders = nullptr;
    QWidget* followPage = nullptr;
    QVBoxLayout* verticalLayout_26 = nullptr;
    // A plain QWidget, unlike syncDropWidget, so its type brings no drop handling, and a QWidget
    // refuses drops by default.
    QWidget* favDropWidget = nullptr;
    QHBoxLayout* horizontalLayout_277 = nullptr;
    ClickableTableView* tbvFollowingFolders = nullptr;
    QVBoxLayout* verticalLayout_15 = nullptr;
    // The normal and progress grids each sit in a widget of their own, so hiding that widget hides
    // its whole grid at once.
    QWidget* gridStatusNormal = nullptr;
    QGridLayout* gridStatusNormalLayout = nullptr;
    QWidget* gridStatusProgress = nullptr;
    QGridLayout* gridStatusProgressLayout = nullptr;

private:
    // The only private step that is given the window. The others have just the members to find a
    // parent through, so the frame, stackedWidget included, has to be built before the pages.
    void setupFrame(QMainWindow* window);
    void setupLoginPage();
    void setupCreateAccountPage();
    void setupWizardPage();
    void setupNameComputerPage();
    void setupReadyPage();
    void setupMainPage();
    // Tabs can be added only once mainPageTab is non-null, so it has to be created before either
    // tab step uses it.
    void setupHomeTab();
    void setupGridTabs();
};

#endif // VELLUMO_APP_UI_SYNCMANAGER_H

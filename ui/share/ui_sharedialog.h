/*
 * Builds the share window: a stack of three pages (loading, choice of share kind, link and
 * invitations) above an upload line, a progress row and a row of buttons. setupUi creates the
 * widgets from top to bottom, fixes the keyboard order, has retranslateUi fill in the texts and
 * then picks the page shown first. Page and tab numbers follow from the order in which setupUi
 * adds them, so moving a block changes them. The exclusive button groups rest on shared parents
 * rather than on a button group object. Qt's parent links own the widgets, and the pointers are
 * valid from setupUi until the dialog is destroyed.
 */
#ifndef VELLUMO_UI_SHARE_UI_SHAREDIALOG_H
#define VELLUMO_UI_SHARE_UI_SHAREDIALOG_H

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

// The share window's form, written as a form generator would write it: the window finds and drives its widgets
// by these object names.
class Ui_sharedialog {
public:
    QVBoxLayout* verticalLayout;
    // Left empty by setupUi. It sits above the stack, so whatever is placed in it stays visible on
    // all three pages.
    QGridLayout* headerLayout;
    // Index 0 is loadingPage, 1 is sharePage and 2 is getLinkPage, in the order of the addWidget
    // calls.
    QStackedWidget* stackedWidget;
    QWidget* loadingPage;
    QVBoxLayout* verticalLayout_10;
    QLabel* lblLoadingScreen;
    QWidget* sharePage;
    QVBoxLayout* verticalLayout_2;
    QHBoxLayout* horizontalLayout;
    QVBoxLayout* verticalLayout_4;
    // btnWebshare, btnWebsharePlus and btnCollaboration exclude one another because they share the
    // parent sharePage.
    QToolButton* btnWebshare;
    QLabel* lblWSDesc;
    QVBoxLayout* verticalLayout_5;
    QToolButton* btnWebsharePlus;
    QLabel* lblWsPlusDesc;
    QLabel* lblWsPlusPass;
    QLineEdit* inpWsPlusPass;
    QVBoxLayout* verticalLayout_6;
    QToolButton* btnCollaboration;
    QLabel* lblColDesc;
    QLabel* lblColPass;
    QLineEdit* inpColPass;
    // Carries its text from the start, and setupUi does not hide it.
    QLabel* lblError;
    QGroupBox* grpOptions;
    QGridLayout* gridLayout;
    QLabel* lblOptionsPass;
    QLineEdit* inpOptionsPass;
    QCheckBox* chkPrivate;
    QLabel* label_8;
    QPlainTextEdit* txtDescription;
    QWidget* getLinkPage;
    QVBoxLayout* verticalLayout_3;
    QHBoxLayout* horizontalLayout_2;
    // btnMail, btnFacebook and btnTwitter form a second exclusive group, separate from the share
    // kinds because their parent is getLinkPage.
    QToolButton* btnMail;
    QToolButton* btnFacebook;
    QToolButton* btnTwitter;
    // Tab 0 is mail, 1 is facebook and 2 is twitter. The tab bar has no height, so the user cannot
    // switch tabs with the mouse; the page has to be changed through setCurrentIndex or
    // setCurrentWidget.
    QTabWidget* tabWidget;
    QWidget* mail;
    QVBoxLayout* verticalLayout_7;
    QLabel* lblEmailUsername;
    // Empty after setupUi. Rows added to it appear between lblEmailUsername and lblMessage.
    QVBoxLayout* inputInviteLayout;
    QLabel* lblMessage;
    QPlainTextEdit* txtInviteMessage;
    QLabel* lblInviteError;
    QWidget* facebook;
    QVBoxLayout* verticalLayout_8;
    QLabel* lblShareDescriptionFb;
    QWidget* twitter;
    QVBoxLayout* verticalLayout_9;
    QLabel* lblShareDescription;
    QLabel* lblUpload;
    // A row with an empty layout, horizontalLayout_7. Its minimum height of 25 pixels holds the
    // space even while nothing is inside, so adding a low widget does not shift the buttons below.
    QWidget* progressHolder;
    QHBoxLayout* horizontalLayout_7;
    QWidget* bottomWidget;
    QHBoxLayout* horizontalLayout_3;
    // Has a fixed width of 0 and so takes no room of its own. It belongs to horizontalLayout_3;
    // after changeSize on it, that layout must be invalidated before the new width counts.
    QSpacerItem* horizontalSpacer;
    QPushButton* btnOptions;
    // Wraps the copy button in a widget of its own, so that hiding the holder takes the button and
    // its layout out of the row together.
    QWidget* copyLinkHolder;
    QHBoxLayout* horizontalLayout_4;
    QPushButton* btnCopyLink;
    QLabel* lblCopyright;
    QPushButton* btnNext;
    QPushButton* btnCancel;

    // Expects a dialog without a layout and is meant to run once for it. Widgets are created
    // before anything refers to them: the tab order, the texts and the current indexes come last
    // because they dereference the pointers set further up.
    void setupUi(QDialog* sharedialog)
    {
        // The pictures live in the GUI library; a user of this header alone would otherwise never load it.
        Q_INIT_RESOURCE(share);
        // A name set by the caller beforehand stays.
        if (sharedialog->objectName().isEmpty())
            sharedialog->setObjectName(QString::fromUtf8("sharedialog"));
        sharedialog->resize(552, 423);
        // Holds the width at 550 or more, while a height of 0 leaves the lower limit to the
        // layout. The options box needs 548 pixels, which fits within this.
        sharedialog->setMinimumSize(QSize(550, 0));
        // A style sheet on the dialog also reaches its child widgets, so they are white unless a
        // sheet of their own says otherwise.
        sharedialog->setStyleSheet(QString::fromUtf8("QWidget {background: #fff;}"));
        verticalLayout = new QVBoxLayout(sharedialog);
        verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
        // No side margins, so the pages can use the full width. lblUpload and progressHolder bring
        // their own 9 pixels left and right instead.
        verticalLayout->setContentsMargins(0, 0, 0, 6);
        headerLayout = new QGridLayout();
        headerLayout->setObjectName(QString::fromUtf8("headerLayout"));
        verticalLayout->addLayout(headerLayout);

        stackedWidget = new QStackedWidget(sharedialog);
        stackedWidget->setObjectName(QString::fromUtf8("stackedWidget"));

        // Loading.
        loadingPage = new QWidget();
        loadingPage->setObjectName(QString::fromUtf8("loadingPage"));
        verticalLayout_10 = new QVBoxLayout(loadingPage);
        verticalLayout_10->setObjectName(QString::fromUtf8("verticalLayout_10"));
        lblLoadingScreen = new QLabel(loadingPage);
        lblLoadingScreen->setObjectName(QString::fromUtf8("lblLoadingScreen"));
        // 16777215 is Qt's largest widget size and means no limit, so the width is free and the
        // height stops at 50.
        lblLoadingScreen->setMaximumSize(QSize(16777215, 50));
        QFont loadingFont;
        loadingFont.setFamily(QString::fromUtf8("Segoe UI"));
        loadingFont.setPointSize(20);
        lblLoadingScreen->setFont(loadingFont);
        lblLoadingScreen->setStyleSheet(QString::fromUtf8("color: #517cba;"));
        lblLoadingScreen->setAlignment(Qt::AlignCenter);
        verticalLayout_10->addWidget(lblLoadingScreen);
        stackedWidget->addWidget(loadingPage);

        // Kind and options.
        sharePage = new QWidget();
        sharePage->setObjectName(QString::fromUtf8("sharePage"));
        verticalLayout_2 = new QVBoxLayout(sharePage);
        verticalLayout_2->setObjectName(QString::fromUtf8("verticalLayout_2"));
        // Three columns side by side, one for each share kind, with the button on top and its
        // description below.
        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));
        verticalLayout_4 = new QVBoxLayout();
        verticalLayout_4->setObjectName(QString::fromUtf8("verticalLayout_4"));
        btnWebshare = choiceButton(sharePage, "btnWebshare",
            QString::fromUtf8(":/vellumo/resources/Icons for Vellumo/folder_webshare_96.png"), true);
        // An auto-exclusive group does not choose a member by itself. With this one checked, a
        // kind is selected from the start, and a click on the checked button cannot clear it.
        btnWebshare->setChecked(true);
        verticalLayout_4->addWidget(btnWebshare, 0, Qt::AlignHCenter);
        lblWSDesc = description(sharePage, "lblWSDesc");
        verticalLayout_4->addWidget(lblWSDesc);
        // Pushes the column's contents to the top. The other two columns are taller by a password
        // label and field, and without the stretch the buttons might not line up.
        verticalLayout_4->addStretch();
        horizontalLayout->addLayout(verticalLayout_4);

        verticalLayout_5 = new QVBoxLayout();
        verticalLayout_5->setObjectName(QString::fromUtf8("verticalLayout_5"));
        btnWebsharePlus = choiceButton(sharePage, "btnWebsharePlus",
            QString::fromUtf8(":/vellumo/resources/Icons for Vellumo/folder_webshareplus96.png"), true);
        verticalLayout_5->addWidget(btnWebsharePlus, 0, Qt::AlignHCenter);
        lblWsPlusDesc = description(sharePage, "lblWsPlusDesc");
        verticalLayout_5->addWidget(lblWsPlusDesc);
        lblWsPlusPass = new QLabel(sharePage);
        lblWsPlusPass->setObjectName(QString::fromUtf8("lblWsPlusPass"));
        verticalLayout_5->addWidget(lblWsPlusPass);
        // The echo mode is left at the default, so the password is readable while it is typed;
        // inpColPass and inpOptionsPass are the same in this.
        inpWsPlusPass = new QLineEdit(sharePage);
        inpWsPlusPass->setObjectName(QString::fromUtf8("inpWsPlusPass"));
        verticalLayout_5->addWidget(inpWsPlusPass);
        verticalLayout_5->addStretch();
        horizontalLayout->addLayout(verticalLayout_5);

        verticalLayout_6 = new QVBoxLayout();
        verticalLayout_6->setObjectName(QString::fromUtf8("verticalLayout_6"));
        btnCollaboration = choiceButton(sharePage, "btnCollaboration",
            QString::fromUtf8(":/resources/Icons for Vellumo/folder_colshare.png"), true);
        verticalLayout_6->addWidget(btnCollaboration, 0, Qt::AlignHCenter);
        lblColDesc = description(sharePage, "lblColDesc");
        verticalLayout_6->addWidget(lblColDesc);
        lblColPass = new QLabel(sharePage);
        lblColPass->setObjectName(QString::fromUtf8("lblColPass"));
        verticalLayout_6->addWidget(lblColPass);
        inpColPass = new QLineEdit(sharePage);
        inpColPass->setObjectName(QString::fromUtf8("inpColPass"));
        verticalLayout_6->addWidget(inpColPass);
        verticalLayout_6->addStretch();
        horizontalLayout->addLayout(verticalLayout_6);
        verticalLayout_2->addLayout(horizontalLayout);

        // Lies below the three columns and spans their whole width, so one label serves all the
        // share kinds.
        lblError = new QLabel(sharePage);
        lblError->setObjectName(QString::fromUtf8("lblError"));
        QFont errorFont;
        errorFont.setFamily(QString::fromUtf8("Tahoma"));
        errorFont.setPointSize(8);
        errorFont.setBold(true);
        lblError->setFont(errorFont);
        lblError->setStyleSheet(QString::fromUtf8("color:red"));
        verticalLayout_2->addWidget(lblError);

        grpOptions = new QGroupBox(sharePage);
        grpOptions->setObjectName(QString::fromUtf8("grpOptions"));
        grpOptions->setMinimumSize(QSize(548, 0));
        // Together with the 25 pixels of txtDescription this keeps the options to a low strip, so
        // showing or hiding the box changes the window height by a bounded amount.
        grpOptions->setMaximumSize(QSize(16777215, 85));
        grpOptions->setFlat(true);
        gridLayout = new QGridLayout(grpOptions);
        gridLayout->setObjectName(QString::fromUtf8("gridLayout"));
        lblOptionsPass = new QLabel(grpOptions);
        lblOptionsPass->setObjectName(QString::fromUtf8("lblOptionsPass"));
        gridLayout->addWidget(lblOptionsPass, 0, 0);
        inpOptionsPass = new QLineEdit(grpOptions);
        inpOptionsPass->setObjectName(QString::fromUtf8("inpOptionsPass"));
        inpOptionsPass->setMaximumSize(QSize(150, 16777215));
        gridLayout->addWidget(inpOptionsPass, 0, 1);
        chkPrivate = new QCheckBox(grpOptions);
        chkPrivate->setObjectName(QString::fromUtf8("chkPrivate"));
        // A share starts out as private; the user has to clear the box to change that.
        chkPrivate->setChecked(true);
        gridLayout->addWidget(chkPrivate, 0, 2);
        label_8 = new QLabel(grpOptions);
        label_8->setObjectName(QString::fromUtf8("label_8"));
        gridLayout->addWidget(label_8, 1, 0);
        txtDescription = new QPlainTextEdit(grpOptions);
        txtDescription->setObjectName(QString::fromUtf8("txtDescription"));
        txtDescription->setMinimumSize(QSize(510, 0));
        // Roughly one line high. The widget still accepts several lines and scrolls, because only
        // its height is limited.
        txtDescription->setMaximumSize(QSize(16777215, 25));
        // Row 2, column 0, one row high and three columns wide, so the text field runs under the
        // password label, its input and the check box.
        gridLayout->addWidget(txtDescription, 2, 0, 1, 3);
        verticalLayout_2->addWidget(grpOptions);
        stackedWidget->addWidget(sharePage);

        // Link and invitations.
        getLinkPage = new QWidget();
        getLinkPage->setObjectName(QString::fromUtf8("getLinkPage"));
        verticalLayout_3 = new QVBoxLayout(getLinkPage);
        verticalLayout_3->setObjectName(QString::fromUtf8("verticalLayout_3"));
        horizontalLayout_2 = new QHBoxLayout();
        horizontalLayout_2->setObjectName(QString::fromUtf8("horizontalLayout_2"));
        // The false keeps these three buttons out of the keyboard focus, and they do not appear in
        // the tab order set further down either.
        btnMail = choiceButton(
            getLinkPage, "btnMail", QString::fromUtf8(":/vellumo/resources/Icons for Vellumo/mail.png"), false);
        // Agrees with tab 0, which is made current at the end; the two have to be changed
        // together.
        btnMail->setChecked(true);
        horizontalLayout_2->addWidget(btnMail);
        btnFacebook = choiceButton(
            getLinkPage, "btnFacebook", QString::fromUtf8(":/vellumo/resources/Icons for Vellumo/facebook.png"), false);
        horizontalLayout_2->addWidget(btnFacebook);
        btnTwitter = choiceButton(
            getLinkPage, "btnTwitter", QString::fromUtf8(":/vellumo/resources/Icons for Vellumo/twitterT.png"), false);
        horizontalLayout_2->addWidget(btnTwitter);
        verticalLayout_3->addLayout(horizontalLayout_2);

        tabWidget = new QTabWidget(getLinkPage);
        tabWidget->setObjectName(QString::fromUtf8("tabWidget"));
        // Flattens the tabs and removes the frame, so the tab widget looks like a plain stack of
        // pages.
        tabWidget->setStyleSheet(QString::fromUtf8("QTabBar::tab { height: 0px; } QTabWidget::pane { border: 0px; }"));
        mail = new QWidget();
        mail->setObjectName(QString::fromUtf8("mail"));
        verticalLayout_7 = new QVBoxLayout(mail);
        verticalLayout_7->setObjectName(QString::fromUtf8("verticalLayout_7"));
        lblEmailUsername = new QLabel(mail);
        lblEmailUsername->setObjectName(QString::fromUtf8("lblEmailUsername"));
        verticalLayout_7->addWidget(lblEmailUsername);
        inputInviteLayout = new QVBoxLayout();
        inputInviteLayout->setObjectName(QString::fromUtf8("inputInviteLayout"));
        verticalLayout_7->addLayout(inputInviteLayout);
        lblMessage = new QLabel(mail);
        lblMessage->setObjectName(QString::fromUtf8("lblMessage"));
        verticalLayout_7->addWidget(lblMessage);
        txtInviteMessage = new QPlainTextEdit(mail);
        txtInviteMessage->setObjectName(QString::fromUtf8("txtInviteMessage"));
        txtInviteMessage->setMaximumSize(QSize(16777215, 25));
        // Tab leaves the field instead of inserting a tab character. Without this the tab order
        // below could not lead from the message to btnNext.
        txtInviteMessage->setTabChangesFocus(true);
        txtInviteMessage->setStyleSheet(QString::fromUtf8(
            "QScrollBar:vertical { border: none; background: white; width: 6px; }\n"
            "QScrollBar::handle:vertical { background: #4182d7; min-height: 10px; border-radius: 2px; }\n"
            "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; border: none; }"));
        verticalLayout_7->addWidget(txtInviteMessage);
        lblInviteError = new QLabel(mail);
        lblInviteError->setObjectName(QString::fromUtf8("lblInviteError"));
        // Caps the height at 11 pixels, so the error line hardly moves the layout when it is shown
        // or hidden.
        lblInviteError->setMaximumSize(QSize(16777215, 11));
        QFont inviteErrorFont;
        inviteErrorFont.setFamily(QString::fromUtf8("Tahoma"));
        inviteErrorFont.setPointSize(8);
        lblInviteError->setFont(inviteErrorFont);
        verticalLayout_7->addWidget(lblInviteError);
        // addTab takes ownership of the page. The title is empty because the tab bar is not
        // visible.
        tabWidget->addTab(mail, QString());
        facebook = new QWidget();
        facebook->setObjectName(QString::fromUtf8("facebook"));
        verticalLayout_8 = new QVBoxLayout(facebook);
        verticalLayout_8->setObjectName(QString::fromUtf8("verticalLayout_8"));
        lblShareDescriptionFb = new QLabel(facebook);
        lblShareDescriptionFb->setObjectName(QString::fromUtf8("lblShareDescriptionFb"));
        lblShareDescriptionFb->setWordWrap(true);
        verticalLayout_8->addWidget(lblShareDescriptionFb);
        tabWidget->addTab(facebook, QString());
        twitter = new QWidget();
        twitter->setObjectName(QString::fromUtf8("twitter"));
        verticalLayout_9 = new QVBoxLayout(twitter);
        verticalLayout_9->setObjectName(QString::fromUtf8("verticalLayout_9"));
        lblShareDescription = new QLabel(twitter);
        lblShareDescription->setObjectName(QString::fromUtf8("lblShareDescription"));
        lblShareDescription->setWordWrap(true);
        verticalLayout_9->addWidget(lblShareDescription);
        tabWidget->addTab(twitter, QString());
        // The style rule shrinks the single tabs; this fixes the height of the bar that holds
        // them, so no strip remains above the page.
        tabWidget->tabBar()->setFixedHeight(0);
        verticalLayout_3->addWidget(tabWidget);
        stackedWidget->addWidget(getLinkPage);
        verticalLayout->addWidget(stackedWidget);

        // From here on the widgets belong to the dialog and not to a page, so they stay in place
        // while the stack switches.
        lblUpload = new QLabel(sharedialog);
        lblUpload->setObjectName(QString::fromUtf8("lblUpload"));
        lblUpload->setContentsMargins(9, 0, 9, 0);
        verticalLayout->addWidget(lblUpload);
        progressHolder = new QWidget(sharedialog);
        progressHolder->setObjectName(QString::fromUtf8("progressHolder"));
        progressHolder->setMinimumSize(QSize(0, 25));
        horizontalLayout_7 = new QHBoxLayout(progressHolder);
        horizontalLayout_7->setObjectName(QString::fromUtf8("horizontalLayout_7"));
        horizontalLayout_7->setContentsMargins(9, 0, 9, 0);
        verticalLayout->addWidget(progressHolder);

        bottomWidget = new QWidget(sharedialog);
        bottomWidget->setObjectName(QString::fromUtf8("bottomWidget"));
        horizontalLayout_3 = new QHBoxLayout(bottomWidget);
        horizontalLayout_3->setObjectName(QString::fromUtf8("horizontalLayout_3"));
        horizontalLayout_3->setSpacing(4);
        horizontalSpacer = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
        horizontalLayout_3->addItem(horizontalSpacer);
        btnOptions = new QPushButton(bottomWidget);
        btnOptions->setObjectName(QString::fromUtf8("btnOptions"));
        horizontalLayout_3->addWidget(btnOptions);
        copyLinkHolder = new QWidget(bottomWidget);
        copyLinkHolder->setObjectName(QString::fromUtf8("copyLinkHolder"));
        horizontalLayout_4 = new QHBoxLayout(copyLinkHolder);
        horizontalLayout_4->setObjectName(QString::fromUtf8("horizontalLayout_4"));
        horizontalLayout_4->setContentsMargins(0, 0, 0, 0);
        btnCopyLink = new QPushButton(copyLinkHolder);
        btnCopyLink->setObjectName(QString::fromUtf8("btnCopyLink"));
        horizontalLayout_4->addWidget(btnCopyLink);
        horizontalLayout_3->addWidget(copyLinkHolder);
        lblCopyright = new QLabel(bottomWidget);
        lblCopyright->setObjectName(QString::fromUtf8("lblCopyright"));
        lblCopyright->setMinimumSize(QSize(0, 43));
        lblCopyright->setMaximumSize(QSize(16777215, 50));
        lblCopyright->setWordWrap(true);
        lblCopyright->setStyleSheet(QString::fromUtf8("color: rgb(90, 90, 90);"));
        // Stretch 1 gives the notice the spare width, which keeps btnOptions and the copy button
        // on the left and btnNext and btnCancel on the right.
        horizontalLayout_3->addWidget(lblCopyright, 1);
        btnNext = new QPushButton(bottomWidget);
        btnNext->setObjectName(QString::fromUtf8("btnNext"));
        // Starts disabled, so the code that drives the form has to enable it before a share can be
        // sent with it.
        btnNext->setEnabled(false);
        horizontalLayout_3->addWidget(btnNext);
        btnCancel = new QPushButton(bottomWidget);
        btnCancel->setObjectName(QString::fromUtf8("btnCancel"));
        horizontalLayout_3->addWidget(btnCancel);
        verticalLayout->addWidget(bottomWidget);

        // Each call puts its second widget right after its first, so the calls must stay in chain
        // order: message, btnNext, btnCancel, btnWebsharePlus, btnCollaboration, the two password
        // fields, btnOptions, btnWebshare, btnCopyLink, tabWidget. The chain crosses pages; Qt
        // passes over widgets that are hidden or disabled when Tab is pressed.
        QWidget::setTabOrder(txtInviteMessage, btnNext);
        QWidget::setTabOrder(btnNext, btnCancel);
        QWidget::setTabOrder(btnCancel, btnWebsharePlus);
        QWidget::setTabOrder(btnWebsharePlus, btnCollaboration);
        QWidget::setTabOrder(btnCollaboration, inpWsPlusPass);
        QWidget::setTabOrder(inpWsPlusPass, inpColPass);
        QWidget::setTabOrder(inpColPass, btnOptions);
        QWidget::setTabOrder(btnOptions, btnWebshare);
        QWidget::setTabOrder(btnWebshare, btnCopyLink);
        QWidget::setTabOrder(btnCopyLink, tabWidget);

        // Must follow the addTab calls, since it looks up tab numbers by page.
        retranslateUi(sharedialog);

        // Makes getLinkPage current. A window that should open with another page has to set the
        // index after setupUi, because an earlier choice would be overwritten here.
        stackedWidget->setCurrentIndex(2);
        tabWidget->setCurrentIndex(0);

        // Connects slots named like on_btnNext_clicked by looking up child object names, so the
        // names must be set by now. Changing an object name breaks such a slot at run time without
        // a compile error.
        QMetaObject::connectSlotsByName(sharedialog);
    }

    // Sets the texts without creating anything, so it can run again after a change of language.
    // Doing so also puts back the default invitation message over what the user has typed and
    // empties lblUpload, so a caller must save and restore both if they matter.
    void retranslateUi(QDialog* sharedialog)
    {
        sharedialog->setWindowTitle(QCoreApplication::translate("sharedialog", "Share", nullptr));
        lblLoadingScreen->setText(QCoreApplication::translate("sharedialog", "Loading, Please wait...", nullptr));
        btnWebshare->setText(QCoreApplication::translate("sharedialog", "ZozEdeda", nullptr));
        btnWebsharePlus->setText(QCoreApplication::translate("sharedialog", "ZozEdeda+", nullptr));
        btnCollaboration->setText(QCoreApplication::translate("sharedialog", "Collaboration", nullptr));
        lblWSDesc->setText(QCoreApplication::translate(
            "sharedialog", "Let your friends access and follow your files through a http link.", nullptr));
        lblWsPlusPass->setText(QCoreApplication::translate("sharedialog", "Password required", nullptr));
        lblColPass->setText(QCoreApplication::translate("sharedialog", "Password required", nullptr));
        lblWsPlusDesc->setText(QCoreApplication::translate("sharedialog",
            "Share your files, but also allow your friends to upload to your ZozEdeda. A file inbox provided through "
            "a http link.",
            nullptr));
        lblColDesc->setText(QCoreApplication::translate("sharedialog",
            "Collaborate and share a ZozEdeda with friends and work together in a common folder through a http link.",
            nullptr));
        lblError->setText(
            QCoreApplication::translate("sharedialog", "Sharing did not work correctly, please try again...", nullptr));
        grpOptions->setAccessibleName(QString());
        grpOptions->setTitle(QString());
        lblOptionsPass->setText(QCoreApplication::translate("sharedialog", "Password", nullptr));
        // Shown on hover only; the check box itself carries the short label set below.
        chkPrivate->setToolTip(QCoreApplication::translate("sharedialog",
            "Private WebShares will not be publicly listed but will be reachable if you know the url.", nullptr));
        chkPrivate->setText(QCoreApplication::translate("sharedialog", "Private", nullptr));
        label_8->setText(QCoreApplication::translate("sharedialog", "Description", nullptr));
        btnMail->setText(QCoreApplication::translate("sharedialog", "Mail", nullptr));
        btnFacebook->setText(QCoreApplication::translate("sharedialog", "Facebook", nullptr));
        btnTwitter->setText(QCoreApplication::translate("sharedialog", "Twitter", nullptr));
        lblEmailUsername->setText(
            QCoreApplication::translate("sharedialog", "Enter email or Vellumo username", nullptr));
        lblMessage->setText(QCoreApplication::translate("sharedialog", "Message", nullptr));
        // setPlainText replaces the whole content and clears the undo history, so an earlier
        // message cannot be brought back with undo.
        txtInviteMessage->setPlainText(
            QCoreApplication::translate("sharedialog", "I'd like to share something with you.", nullptr));
        lblInviteError->setText(QCoreApplication::translate("sharedialog",
            "Missing recipients for invite, you need to enter atleast one valid email or username", nullptr));
        // Looked up by page instead of by a fixed number, so these calls still hit the right tab
        // if the order of the addTab calls changes.
        tabWidget->setTabText(tabWidget->indexOf(mail), QString());
        lblShareDescriptionFb->setText(QCoreApplication::translate(
            "sharedialog", "You are about to share the folder 'name' on Facebook", nullptr));
        tabWidget->setTabText(tabWidget->indexOf(facebook), QString());
        lblShareDescription->setText(QCoreApplication::translate(
            "sharedialog", "You are about to share the folder 'name' on Facebook", nullptr));
        tabWidget->setTabText(tabWidget->indexOf(twitter), QString());
        lblUpload->setText(QString());
        btnOptions->setText(QCoreApplication::translate("sharedialog", "Options", nullptr));
        btnCopyLink->setText(QCoreApplication::translate("sharedialog", "Copy link", nullptr));
        lblCopyright->setText(QCoreApplication::translate("sharedialog",
            "Before publishing, make sure you own the copyrights and other rights to all materials you publish or "
            "that you obtained all necessary permissions.",
            nullptr));
        btnNext->setText(QCoreApplication::translate("sharedialog", "Share", nullptr));
        btnCancel->setText(QCoreApplication::translate("sharedialog", "Cancel", nullptr));
    }

private:
    // Creates one large picture button for either group. The parent owns it and also decides its
    // group, because auto-exclusive buttons exclude their siblings under the same parent. The
    // caller still has to put it into a layout.
    static QToolButton* choiceButton(QWidget* parent, const char* name, const QString& icon, bool takesFocus)
    {
        auto* button = new QToolButton(parent);
        // Also used as the #name selector in the style sheet below. It must therefore be a plain
        // identifier, and renaming the button later would leave it without this style.
        const QString objectName = QString::fromUtf8(name);
        button->setObjectName(objectName);
        // The 96 pixel picture leaves 44 pixels of height for the text under it, the border and
        // the padding.
        button->setFixedSize(QSize(140, 140));
        button->setCheckable(true);
        button->setAutoExclusive(true);
        button->setIcon(QIcon(icon));
        button->setIconSize(QSize(96, 96));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        QFont font;
        font.setBold(true);
        button->setFont(font);
        // Otherwise the default focus policy of QToolButton stays, and the button can take part in
        // the tab order.
        if (!takesFocus)
            button->setFocusPolicy(Qt::NoFocus);
        // The transparent 2 pixel border reserves the same space as the checked one, so the
        // picture does not jump when the button is chosen. The pressed and checked rule stands
        // after the hover rule because, at equal weight, the later one wins: a checked button
        // under the mouse keeps its 2 pixel border. The single arg call fills in all four %1
        // marks.
        button->setStyleSheet(
            QStringLiteral("QToolButton#%1 { border: 2px solid transparent; border-radius: 10px; }\n"
                           "QToolButton#%1:hover { border: 1px solid #68AEDD; background: rgba(186, 228, 255, 50); }\n"
                           "QToolButton#%1:pressed, QToolButton#%1:checked { border: 2px solid #68AEDD; "
                           "background: qradialgradient(cx:0.5, cy:0.5, radius:0.7, fx:0.5, fy:0.5, "
                           "stop:0 rgba(255, 255, 255, 100), stop:1 rgba(186, 228, 255, 100)); }")
                .arg(objectName));
        return button;
    }

    // Returns an empty label owned by the parent; retranslateUi gives it its text. Word wrap keeps
    // a long description from forcing its column wide, and the top alignment keeps the first line
    // close to the button.
    static QLabel* description(QWidget* parent, const char* name)
    {
        auto* label = new QLabel(parent);
        label->setObjectName(QString::fromUtf8(name));
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        return label;
    }
};

namespace Ui {
// Adds nothing to the form; it gives it the usual Ui:: name.
class sharedialog : public Ui_sharedialog { };
}

#endif // VELLUMO_UI_SHARE_UI_SHAREDIALOG_H

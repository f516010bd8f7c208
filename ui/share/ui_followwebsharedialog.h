/*
 * Builds the widgets of a dialog that has four stacked pages above one shared row of buttons.
 * setupUi creates the frame and the stack, has one helper per page fill it, adds the bottom row,
 * then sets the texts and connects slots by name. The helpers use stackedWidget as parent, and
 * retranslateUi writes to widgets of each page, so this order has to stay. The form keeps bare
 * pointers for its user to work with; the widgets belong to their Qt parents and are deleted with
 * the dialog.
 */
#ifndef VELLUMO_UI_SHARE_UI_FOLLOWWEBSHAREDIALOG_H
#define VELLUMO_UI_SHARE_UI_FOLLOWWEBSHAREDIALOG_H

#include "ui/views/clickablegroupbox.h"
#include "ui/views/clickablelabel.h"
#include "ui/views/clickablelineedit.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWidget>

// The follow window's form, written as a form generator would write it: object names are what connects slots by
// name. Labels that show names of other users or shares are plain text; Qt would guess rich text otherwise.
class Ui_FollowWebshareDialog {
public:
    // The web site the placeholder's example link starts from; set before setupUi.
    QString webAddress;

    // These pointers lead to no widget until setupUi has run, and they dangle once the dialog is
    // destroyed. The form has no destructor and deletes nothing itself.
    QVBoxLayout* dialogLayout;
    QWidget* centralWidget;
    QVBoxLayout* verticalLayout;
    QGridLayout* headerLayout;
    QLabel* lblPendingInvites;
    // The page index follows from the order in which the setup helpers call addWidget: input 0,
    // password 1, invite 2, done 3. Code that selects pages by number depends on that order.
    QStackedWidget* stackedWidget;

    // Input page, index 0: two group boxes, one for pasting a whole link and one for typing owner
    // and share name, with a line for an error below them.
    QWidget* pageInput;
    QVBoxLayout* pageInputLayout;
    ClickableGroupBox* grbCopyLink;
    QGridLayout* copyLinkLayout;
    QRadioButton* rbCopyLink;
    QLabel* lblShareLink;
    QLabel* label;
    ClickableLineEdit* txtCopyLink;
    ClickableGroupBox* grbManualInput;
    QGridLayout* manualLayout;
    QRadioButton* rbManual;
    QLabel* lblmanInput;
    QLabel* label_3;
    QLabel* lblUsername;
    ClickableLineEdit* txtUsername;
    QLabel* lblSharename;
    ClickableLineEdit* txtWebshareName;
    QLabel* lblUrl;
    QLabel* lblManualUrl;
    QLabel* lblFailed;

    // Password page, index 1: a title, an explaining text, the masked field and a line for an
    // error.
    QWidget* pagePassword;
    QVBoxLayout* pagePasswordLayout;
    QLabel* lblPasswordTitle;
    QLabel* lblPasswordText;
    ClickableLineEdit* txtPassword;
    QLabel* lblPasswordFailed;

    // Invite page, index 2: a picture on the left, and on the right the question, the sender, the
    // message and a password row.
    QWidget* pageWebshareInvite;
    QVBoxLayout* pageInviteLayout;
    QFrame* inviteInformation;
    QHBoxLayout* inviteLayout;
    QWidget* verticalWidget_2;
    QVBoxLayout* avatarLayout;
    QLabel* iconShareType;
    QVBoxLayout* inviteTextLayout;
    QLabel* followDescription;
    QLabel* lblFromUser;
    QLabel* lblInviteMessage;
    QHBoxLayout* invitePasswordLayout;
    QLabel* lblDescPassword;
    QLabel* lblInvitePassword;

    // Done page, index 3: what is being followed, and where on the computer it should go. label_6,
    // label_7 and label_2 are the captions for name, type and owner; label_11 is the heading above
    // the local path.
    QWidget* pageDone;
    QVBoxLayout* pageDoneLayout;
    QLabel* lblSyncFavText;
    QHBoxLayout* favoriteLayout;
    QLabel* lblFolder;
    QGridLayout* favoriteGrid;
    QLabel* label_6;
    QLabel* lblFavoriteName;
    QLabel* label_7;
    QLabel* lblFavoriteType;
    ClickableLabel* lblWebshareHelp;
    QLabel* label_2;
    QLabel* lblFavSharingUsername;
    QLabel* label_11;
    QHBoxLayout* localPathLayout;
    QLineEdit* txtLocalPath;
    QPushButton* btnBrowseLocal;
    QCheckBox* toggleName;

    // The bottom row lies outside the stack, so it stays in place when the page changes, and its
    // two buttons serve all four pages.
    QHBoxLayout* horizontalLayout_6;
    QLabel* lblOpenWeb;
    QGroupBox* progressWidget;
    QHBoxLayout* progressLayout;
    QPushButton* btnNext;
    QPushButton* btnBack;

    // Call this once per dialog, after webAddress is set, because the placeholder text is put
    // together during this call. A second call on the same dialog would build a second set of
    // widgets and leave the pointers on the new ones.
    void setupUi(QDialog* dialog)
    {
        // A name the caller has already given is kept. It matters beyond looks, since
        // connectSlotsByName also matches slots against the dialog's own object name.
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QString::fromUtf8("FollowWebshareDialog"));
        dialog->resize(500, 382);
        // The width can shrink but not pass 500 pixels, while the height stays free to grow.
        dialog->setMaximumWidth(500);
        dialog->setModal(false);
        QFont font;
        font.setFamily(QString::fromUtf8("Tahoma"));
        // This is the font that child widgets inherit unless they set their own. It is measured in
        // points, whereas the pages' own fonts come from tahoma() in pixels, so the two scale
        // differently with the screen's resolution setting.
        font.setPointSize(9);
        dialog->setFont(font);

        dialogLayout = new QVBoxLayout(dialog);
        dialogLayout->setObjectName(QString::fromUtf8("dialogLayout"));
        // Without margins here centralWidget covers the whole dialog; the visible border comes
        // from verticalLayout's own default margins.
        dialogLayout->setContentsMargins(0, 0, 0, 0);
        centralWidget = new QWidget(dialog);
        centralWidget->setObjectName(QString::fromUtf8("centralWidget"));
        dialogLayout->addWidget(centralWidget);
        verticalLayout = new QVBoxLayout(centralWidget);
        verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
        verticalLayout->setSpacing(4);

        // No cell of this grid is filled in this class. It is made without a parent and gets one
        // from addLayout, which also holds the first place in the column, above the invitations
        // label and the stack.
        headerLayout = new QGridLayout();
        headerLayout->setObjectName(QString::fromUtf8("headerLayout"));
        verticalLayout->addLayout(headerLayout);

        lblPendingInvites = new QLabel(centralWidget);
        lblPendingInvites->setObjectName(QString::fromUtf8("lblPendingInvites"));
        lblPendingInvites->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        verticalLayout->addWidget(lblPendingInvites);

        stackedWidget = new QStackedWidget(centralWidget);
        stackedWidget->setObjectName(QString::fromUtf8("stackedWidget"));
        // Of the starting height of 382 pixels this leaves at least 77 for the margins, the
        // invitations label and the bottom row, however tall a page would like to be.
        stackedWidget->setMaximumHeight(305);
        // The selector limits the white background to the stack itself; a bare "background: white"
        // would be passed on to the widgets inside it.
        stackedWidget->setStyleSheet(QString::fromUtf8("QStackedWidget { background: white; }"));
        verticalLayout->addWidget(stackedWidget);

        // The order of these four calls sets the page indexes, so a new page belongs at the end,
        // or each index in use has to change with it.
        setupInputPage();
        setupPasswordPage();
        setupInvitePage();
        setupDonePage();

        horizontalLayout_6 = new QHBoxLayout();
        horizontalLayout_6->setObjectName(QString::fromUtf8("horizontalLayout_6"));
        lblOpenWeb = new QLabel(centralWidget);
        lblOpenWeb->setObjectName(QString::fromUtf8("lblOpenWeb"));
        lblOpenWeb->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        // With this off, a click on an anchor in the text emits linkActivated instead of opening
        // the browser, which leaves the reaction to the dialog.
        lblOpenWeb->setOpenExternalLinks(false);
        horizontalLayout_6->addWidget(lblOpenWeb);
        progressWidget = new QGroupBox(centralWidget);
        progressWidget->setObjectName(QString::fromUtf8("progressWidget"));
        progressWidget->setFixedHeight(30);
        progressWidget->setStyleSheet(QString::fromUtf8("QGroupBox { border: none; }"));
        progressLayout = new QHBoxLayout(progressWidget);
        progressLayout->setObjectName(QString::fromUtf8("progressLayout"));
        // The box is left empty here. With no margins, a widget added to progressLayout can use
        // the full 30 pixels of height.
        progressLayout->setContentsMargins(0, 0, 0, 0);
        horizontalLayout_6->addWidget(progressWidget, 0, Qt::AlignCenter);
        // The expanding spacer takes the spare width, which keeps the two buttons at the right
        // edge and the link at the left.
        horizontalLayout_6->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        btnNext = new QPushButton(centralWidget);
        btnNext->setObjectName(QString::fromUtf8("btnNext"));
        horizontalLayout_6->addWidget(btnNext);
        btnBack = new QPushButton(centralWidget);
        btnBack->setObjectName(QString::fromUtf8("btnBack"));
        horizontalLayout_6->addWidget(btnBack);
        verticalLayout->addLayout(horizontalLayout_6);

        // Comes after the page helpers and the bottom row, because it dereferences widgets from
        // all of them.
        retranslateUi(dialog);
        // Index 3 is the done page, so that one is current until the dialog selects another.
        stackedWidget->setCurrentIndex(3);
        // Runs last because it finds only children that exist and have their object names by now.
        // For example, a dialog slot on_btnNext_clicked is connected to the clicked signal of the
        // button named "btnNext"; renaming the button silently breaks that connection.
        QMetaObject::connectSlotsByName(dialog);
    }

    // Sets all fixed texts and can be called again after a language change. It also empties the
    // labels that are filled at run time, such as lblManualUrl and lblFavoriteName, and puts the
    // button captions back to "Create" and "Cancel", so the caller has to fill those in again
    // afterwards.
    void retranslateUi(QDialog* dialog)
    {
        dialog->setWindowTitle(tr("Follow ZozEdeda"));
        lblPendingInvites->setText(QString());
        lblShareLink->setText(tr("Have an existing link?"));
        label->setText(tr("Ask your friend for the link, or copy it directly from the browser address field"));
        // The address is joined on as it is, with no slash added, so it has to end in one: "site/"
        // gives "(ex: site/test/Public)", but "site" would give "(ex: sitetest/Public)".
        txtCopyLink->setPlaceholderText(
            tr("Paste the shared link here (ex: ") + webAddress + QStringLiteral("test/Public") + QLatin1Char(')'));
        lblmanInput->setText(tr("Manual link"));
        label_3->setText(tr("Type the owner of the ZozEdeda and the ZozEdeda name"));
        lblUsername->setText(tr("Username"));
        txtUsername->setPlaceholderText(tr("Sharing owner"));
        lblSharename->setText(tr("ZozEdeda"));
        txtWebshareName->setPlaceholderText(tr("Name "));
        lblUrl->setText(tr("Link"));
        lblManualUrl->setText(QString());
        lblPasswordTitle->setText(tr("Password Required"));
        lblPasswordText->setText(QString());
        txtPassword->setPlaceholderText(tr("Password"));
        followDescription->setText(tr("Would you like to follow this share and add it to your account?"));
        lblFromUser->setText(tr("From user:"));
        lblInviteMessage->setText(QString());
        lblDescPassword->setText(tr("Password:"));
        lblInvitePassword->setText(QString());
        lblSyncFavText->setText(tr("Do you want to sync this ZozEdeda?"));
        label_6->setText(tr("Name"));
        lblFavoriteName->setText(QString());
        label_7->setText(tr("Type"));
        lblFavoriteType->setText(QString());
        label_2->setText(tr("Owner"));
        lblFavSharingUsername->setText(QString());
        label_11->setText(tr("Choose the location on your computer"));
        btnBrowseLocal->setText(tr("Browse"));
        toggleName->setText(tr("Create folder"));
        lblOpenWeb->setText(tr("Click here to view this share"));
        btnNext->setText(tr("Create"));
        btnBack->setText(tr("Cancel"));
    }

private:
    // The form is not a QObject and so has no tr of its own. The context string has to match the
    // one in the translation files; where no translation is found, translate returns the English
    // text.
    static QString tr(const char* text) { return QCoreApplication::translate("FollowWebshareDialog", text); }

    // Sizes are in pixels, which suits the fixed pixel sizes used on the pages; passing a point
    // size here would give a different height.
    static QFont tahoma(int pixelSize, bool bold = false, bool italic = false)
    {
        QFont f;
        f.setFamily(QString::fromUtf8("Tahoma"));
        f.setPixelSize(pixelSize);
        f.setBold(bold);
        f.setItalic(italic);
        return f;
    }

    // Creates a child widget and names it in one step, so that none is missed by the lookup by
    // name. W needs a constructor that takes just a parent. The parent owns the result, and the
    // caller still has to add it to a layout.
    template <typename W> static W* make(QWidget* parent, const char* name)
    {
        auto* w = new W(parent);
        w->setObjectName(QString::fromUtf8(name));
        return w;
    }

    // Both boxes use grids with the radio button alone in column 0, so texts and fields line up to
    // the right of it.
    void setupInputPage()
    {
        pageInput = make<QWidget>(stackedWidget, "pageInput");
        pageInputLayout = new QVBoxLayout(pageInput);
        grbCopyLink = make<ClickableGroupBox>(pageInput, "grbCopyLink");
        grbCopyLink->setTitle(QString());
        copyLinkLayout = new QGridLayout(grbCopyLink);
        rbCopyLink = make<QRadioButton>(grbCopyLink, "rbCopyLink");
        // Neither radio button takes focus, so clicking one leaves the cursor in the text field
        // and the Tab key skips them.
        rbCopyLink->setFocusPolicy(Qt::NoFocus);
        copyLinkLayout->addWidget(rbCopyLink, 0, 0);
        lblShareLink = make<QLabel>(grbCopyLink, "lblShareLink");
        lblShareLink->setWordWrap(true);
        copyLinkLayout->addWidget(lblShareLink, 0, 1);
        label = make<QLabel>(grbCopyLink, "label");
        label->setWordWrap(true);
        copyLinkLayout->addWidget(label, 1, 1);
        txtCopyLink = make<ClickableLineEdit>(grbCopyLink, "txtCopyLink");
        copyLinkLayout->addWidget(txtCopyLink, 2, 1);
        pageInputLayout->addWidget(grbCopyLink);

        grbManualInput = make<ClickableGroupBox>(pageInput, "grbManualInput");
        grbManualInput->setTitle(QString());
        manualLayout = new QGridLayout(grbManualInput);
        // Qt makes radio buttons exclusive only among children of the same parent. This one and
        // rbCopyLink sit in different boxes, so checking one does not uncheck the other; that
        // takes code outside the form.
        rbManual = make<QRadioButton>(grbManualInput, "rbManual");
        rbManual->setFocusPolicy(Qt::NoFocus);
        manualLayout->addWidget(rbManual, 0, 0);
        lblmanInput = make<QLabel>(grbManualInput, "lblmanInput");
        // The heading and the hint span columns 1 and 2. The rows below use column 1 for the
        // caption and column 2 for the field.
        manualLayout->addWidget(lblmanInput, 0, 1, 1, 2);
        label_3 = make<QLabel>(grbManualInput, "label_3");
        label_3->setWordWrap(true);
        manualLayout->addWidget(label_3, 1, 1, 1, 2);
        lblUsername = make<QLabel>(grbManualInput, "lblUsername");
        manualLayout->addWidget(lblUsername, 2, 1);
        txtUsername = make<ClickableLineEdit>(grbManualInput, "txtUsername");
        // The limit applies to pasted text as well: anything after the 255th character is cut off.
        txtUsername->setMaxLength(255);
        manualLayout->addWidget(txtUsername, 2, 2);
        lblSharename = make<QLabel>(grbManualInput, "lblSharename");
        manualLayout->addWidget(lblSharename, 3, 1);
        txtWebshareName = make<ClickableLineEdit>(grbManualInput, "txtWebshareName");
        txtWebshareName->setMaxLength(255);
        manualLayout->addWidget(txtWebshareName, 3, 2);
        lblUrl = make<QLabel>(grbManualInput, "lblUrl");
        manualLayout->addWidget(lblUrl, 4, 1);
        lblManualUrl = make<QLabel>(grbManualInput, "lblManualUrl");
        lblManualUrl->setFont(tahoma(11, false, true));
        lblManualUrl->setWordWrap(true);
        lblManualUrl->setTextFormat(Qt::PlainText);
        manualLayout->addWidget(lblManualUrl, 4, 2);
        pageInputLayout->addWidget(grbManualInput);

        lblFailed = make<QLabel>(pageInput, "lblFailed");
        lblFailed->setStyleSheet(
            QString::fromUtf8("QLabel {color: red; font-style:italic;font-size:10px; padding:2px;}"));
        lblFailed->setTextFormat(Qt::PlainText);
        pageInputLayout->addWidget(lblFailed);
        stackedWidget->addWidget(pageInput);
    }

    void setupPasswordPage()
    {
        pagePassword = make<QWidget>(stackedWidget, "pagePassword");
        pagePasswordLayout = new QVBoxLayout(pagePassword);
        lblPasswordTitle = make<QLabel>(pagePassword, "lblPasswordTitle");
        lblPasswordTitle->setFont(tahoma(15, true));
        pagePasswordLayout->addWidget(lblPasswordTitle);
        lblPasswordText = make<QLabel>(pagePassword, "lblPasswordText");
        lblPasswordText->setTextFormat(Qt::PlainText);
        lblPasswordText->setWordWrap(true);
        pagePasswordLayout->addWidget(lblPasswordText);
        txtPassword = make<ClickableLineEdit>(pagePassword, "txtPassword");
        // Only the display is masked; text() still returns what was typed.
        txtPassword->setEchoMode(QLineEdit::Password);
        pagePasswordLayout->addWidget(txtPassword);
        lblPasswordFailed = make<QLabel>(pagePassword, "lblPasswordFailed");
        lblPasswordFailed->setStyleSheet(QString::fromUtf8("QLabel {color: red; font-style:italic;font-size:10px;}"));
        pagePasswordLayout->addWidget(lblPasswordFailed);
        // Takes the spare height, so the widgets above stay together at the top of the page.
        pagePasswordLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
        stackedWidget->addWidget(pagePassword);
    }

    void setupInvitePage()
    {
        pageWebshareInvite = make<QWidget>(stackedWidget, "pageWebshareInvite");
        pageInviteLayout = new QVBoxLayout(pageWebshareInvite);
        inviteInformation = make<QFrame>(pageWebshareInvite, "inviteInformation");
        inviteLayout = new QHBoxLayout(inviteInformation);
        verticalWidget_2 = make<QWidget>(inviteInformation, "verticalWidget_2");
        // The holder and the icon have the same fixed size and the layout between them has no
        // margins, so the three have to be changed together or the picture is clipped or shifted.
        verticalWidget_2->setFixedSize(80, 80);
        avatarLayout = new QVBoxLayout(verticalWidget_2);
        avatarLayout->setObjectName(QString::fromUtf8("avatarLayout"));
        avatarLayout->setContentsMargins(0, 0, 0, 0);
        iconShareType = make<QLabel>(verticalWidget_2, "iconShareType");
        iconShareType->setFixedSize(80, 80);
        // The pixmap is stretched to the label's 80 by 80 pixels without keeping its proportions,
        // so a picture that is not square looks distorted.
        iconShareType->setScaledContents(true);
        avatarLayout->addWidget(iconShareType);
        // Keeps the picture level with the first line of text when the text column grows taller
        // than 80 pixels.
        inviteLayout->addWidget(verticalWidget_2, 0, Qt::AlignTop);
        inviteTextLayout = new QVBoxLayout();
        followDescription = make<QLabel>(inviteInformation, "followDescription");
        followDescription->setFont(tahoma(15));
        followDescription->setWordWrap(true);
        inviteTextLayout->addWidget(followDescription);
        lblFromUser = make<QLabel>(inviteInformation, "lblFromUser");
        lblFromUser->setTextFormat(Qt::PlainText);
        lblFromUser->setFont(tahoma(12, true));
        inviteTextLayout->addWidget(lblFromUser);
        lblInviteMessage = make<QLabel>(inviteInformation, "lblInviteMessage");
        lblInviteMessage->setFont(tahoma(12, false, true));
        lblInviteMessage->setWordWrap(true);
        // Rich text only for the line breaks; the message is escaped before it gets here.
        lblInviteMessage->setTextFormat(Qt::RichText);
        inviteTextLayout->addWidget(lblInviteMessage);
        invitePasswordLayout = new QHBoxLayout();
        lblDescPassword = make<QLabel>(inviteInformation, "lblDescPassword");
        lblDescPassword->setFont(tahoma(12));
        invitePasswordLayout->addWidget(lblDescPassword);
        lblInvitePassword = make<QLabel>(inviteInformation, "lblInvitePassword");
        lblInvitePassword->setWordWrap(true);
        lblInvitePassword->setTextFormat(Qt::PlainText);
        invitePasswordLayout->addWidget(lblInvitePassword, 1);
        inviteTextLayout->addLayout(invitePasswordLayout);
        inviteTextLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding));
        // Stretch 1 against the picture's 0 gives the spare width to the text, which the
        // word-wrapped labels need.
        inviteLayout->addLayout(inviteTextLayout, 1);
        pageInviteLayout->addWidget(inviteInformation);
        stackedWidget->addWidget(pageWebshareInvite);
    }

    void setupDonePage()
    {
        pageDone = make<QWidget>(stackedWidget, "pageDone");
        pageDoneLayout = new QVBoxLayout(pageDone);
        lblSyncFavText = make<QLabel>(pageDone, "lblSyncFavText");
        lblSyncFavText->setFont(tahoma(15));
        lblSyncFavText->setTextFormat(Qt::PlainText);
        lblSyncFavText->setWordWrap(true);
        pageDoneLayout->addWidget(lblSyncFavText);

        favoriteLayout = new QHBoxLayout();
        lblFolder = make<QLabel>(pageDone, "lblFolder");
        // As the label is not square, a square pixmap is drawn wider than it is high: 80 by 80
        // becomes 92 by 80.
        lblFolder->setFixedSize(92, 80);
        lblFolder->setScaledContents(true);
        favoriteLayout->addWidget(lblFolder);
        favoriteGrid = new QGridLayout();
        const QString grey = QString::fromUtf8("color: #666;");
        label_6 = make<QLabel>(pageDone, "label_6");
        label_7 = make<QLabel>(pageDone, "label_7");
        label_2 = make<QLabel>(pageDone, "label_2");
        // The captions share one fixed width and one look, so the values next to them start at the
        // same place. A longer translated caption is cut off at 50 pixels.
        for (QLabel* caption : { label_6, label_7, label_2 }) {
            caption->setFixedWidth(50);
            caption->setStyleSheet(grey);
            caption->setFont(tahoma(11));
        }
        lblFavoriteName = make<QLabel>(pageDone, "lblFavoriteName");
        lblFavoriteName->setTextFormat(Qt::PlainText);
        lblFavoriteType = make<QLabel>(pageDone, "lblFavoriteType");
        lblWebshareHelp = make<ClickableLabel>(pageDone, "lblWebshareHelp");
        lblWebshareHelp->setPixmap(QPixmap(QString::fromUtf8(":/vellumo/resources/Icons for Vellumo/help16x16.png")));
        lblFavSharingUsername = make<QLabel>(pageDone, "lblFavSharingUsername");
        lblFavSharingUsername->setTextFormat(Qt::PlainText);
        lblFavSharingUsername->setWordWrap(true);
        for (QLabel* value : { lblFavoriteName, lblFavoriteType, lblFavSharingUsername })
            value->setFont(tahoma(12));
        favoriteGrid->addWidget(label_6, 0, 0);
        // Name and owner span columns 1 and 2; the type stays in column 1 because the help icon
        // takes column 2 of that row. The stretch on column 1 pushes the icon to the right.
        favoriteGrid->addWidget(lblFavoriteName, 0, 1, 1, 2);
        favoriteGrid->addWidget(label_7, 1, 0);
        favoriteGrid->addWidget(lblFavoriteType, 1, 1);
        favoriteGrid->addWidget(lblWebshareHelp, 1, 2);
        favoriteGrid->addWidget(label_2, 2, 0);
        favoriteGrid->addWidget(lblFavSharingUsername, 2, 1, 1, 2);
        favoriteGrid->setColumnStretch(1, 1);
        favoriteLayout->addLayout(favoriteGrid, 1);
        pageDoneLayout->addLayout(favoriteLayout);

        label_11 = make<QLabel>(pageDone, "label_11");
        label_11->setFont(tahoma(12));
        pageDoneLayout->addWidget(label_11);
        localPathLayout = new QHBoxLayout();
        txtLocalPath = make<QLineEdit>(pageDone, "txtLocalPath");
        // The path cannot be typed, but setText still works on a disabled field, so code can fill
        // it in.
        txtLocalPath->setEnabled(false);
        txtLocalPath->setMaximumWidth(350);
        localPathLayout->addWidget(txtLocalPath);
        btnBrowseLocal = make<QPushButton>(pageDone, "btnBrowseLocal");
        localPathLayout->addWidget(btnBrowseLocal);
        pageDoneLayout->addLayout(localPathLayout);
        toggleName = make<QCheckBox>(pageDone, "toggleName");
        // Set before connectSlotsByName runs, so a slot connected by name is not called for this
        // first change. Code that depends on the box has to read its starting state.
        toggleName->setChecked(true);
        toggleName->setFont(tahoma(12));
        pageDoneLayout->addWidget(toggleName);
        pageDoneLayout->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
        stackedWidget->addWidget(pageDone);
    }
};

namespace Ui {
// Adds nothing to the form; it gives it the Ui:: name that Qt code customarily uses.
class FollowWebshareDialog : public Ui_FollowWebshareDialog { };
}

#endif // VELLUMO_UI_SHARE_UI_FOLLOWWEBSHAREDIALOG_H

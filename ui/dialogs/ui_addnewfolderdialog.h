/*
 * Builds the widgets of the folder activation dialog and gives them their texts. setupUi creates
 * them page by page inside a stack, then calls retranslateUi for the texts and lastly lets Qt
 * connect slots by object name. The public pointers are the shared state: setupUi fills them, and
 * the dialog reaches its widgets through them afterwards. Qt's parent-child tree owns the widgets,
 * so the form has nothing to free itself.
 */
#ifndef VELLUMO_UI_DIALOGS_UI_ADDNEWFOLDERDIALOG_H
#define VELLUMO_UI_DIALOGS_UI_ADDNEWFOLDERDIALOG_H

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWidget>

// The activation dialog's form, written as a form generator would write it. Only the second page is in use.
class Ui_AddNewFolderDialog {
public:
    // The pointers have no initial value, so none may be read before setupUi has run. They do not
    // own their targets: when the dialog is destroyed its children go with it, and the pointers
    // dangle.
    QVBoxLayout* verticalLayout_2;
    QGridLayout* headerLayout;
    // A stack shows the first page added to it, so after setupUi pageOne is current at index 0,
    // with localPathPage at 1 and page at 2. To show the path page, the dialog has to make it
    // current.
    QStackedWidget* stackedWidget;
    QWidget* pageOne;
    QVBoxLayout* pageOneLayout;
    QGroupBox* grbSyncFolder;
    QHBoxLayout* syncFolderLayout;
    QLabel* lblAddSyncFolder;
    QPushButton* pbAddSyncFolder;
    QGroupBox* grpFavoriteFolder;
    QHBoxLayout* favoriteFolderLayout;
    QLabel* label;
    QPushButton* pbAddFavoriteFolder;
    QWidget* localPathPage;
    QVBoxLayout* localPathLayout;
    QHBoxLayout* informativeLayout;
    QLabel* lblInformative;
    QLabel* lblIcon;
    QLabel* label_4;
    QHBoxLayout* pathLayout;
    QLineEdit* leLocalPath;
    QPushButton* btnBrowse;
    QCheckBox* toggleName;
    QSpacerItem* verticalSpacer;
    QHBoxLayout* buttonLayout;
    QSpacerItem* horizontalSpacer;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QWidget* page;

    // To be run once for a dialog. A second run would create another set of widgets and overwrite
    // the pointers, while Qt keeps the layout the dialog already has.
    void setupUi(QDialog* dialog)
    {
        // A name given to the dialog beforehand is kept, so style rules or lookups that use it go
        // on working.
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QString::fromUtf8("AddNewFolderDialog"));
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->resize(447, 309);
        // From a start width of 447 the dialog can grow by 3 pixels at most; its height has no
        // limit here.
        dialog->setMaximumWidth(450);
        // With no selector the rule also reaches the child widgets, so fields and buttons turn
        // white as well.
        dialog->setStyleSheet(QString::fromUtf8("background-color:#fff;"));
        // The dialog is already modal through setWindowModality above. If that line were made
        // non-modal, this one would still make the dialog application modal.
        dialog->setModal(true);
        verticalLayout_2 = new QVBoxLayout(dialog);
        verticalLayout_2->setObjectName(QString::fromUtf8("verticalLayout_2"));
        headerLayout = new QGridLayout();
        headerLayout->setObjectName(QString::fromUtf8("headerLayout"));
        // Nothing is put in the header here. It sits outside the stack, so whatever is added to it
        // stays visible whichever page is current.
        verticalLayout_2->addLayout(headerLayout);

        stackedWidget = new QStackedWidget(dialog);
        stackedWidget->setObjectName(QString::fromUtf8("stackedWidget"));

        // A page is created without a parent; adding it to the stack below gives it one, and with
        // that an owner.
        pageOne = new QWidget();
        pageOne->setObjectName(QString::fromUtf8("pageOne"));
        pageOneLayout = new QVBoxLayout(pageOne);
        grbSyncFolder = new QGroupBox(pageOne);
        grbSyncFolder->setObjectName(QString::fromUtf8("grbSyncFolder"));
        syncFolderLayout = new QHBoxLayout(grbSyncFolder);
        lblAddSyncFolder = new QLabel(grbSyncFolder);
        lblAddSyncFolder->setObjectName(QString::fromUtf8("lblAddSyncFolder"));
        syncFolderLayout->addWidget(lblAddSyncFolder);
        pbAddSyncFolder = new QPushButton(grbSyncFolder);
        pbAddSyncFolder->setObjectName(QString::fromUtf8("pbAddSyncFolder"));
        pbAddSyncFolder->setDefault(false);
        syncFolderLayout->addWidget(pbAddSyncFolder);
        pageOneLayout->addWidget(grbSyncFolder);
        grpFavoriteFolder = new QGroupBox(pageOne);
        grpFavoriteFolder->setObjectName(QString::fromUtf8("grpFavoriteFolder"));
        favoriteFolderLayout = new QHBoxLayout(grpFavoriteFolder);
        label = new QLabel(grpFavoriteFolder);
        label->setObjectName(QString::fromUtf8("label"));
        favoriteFolderLayout->addWidget(label);
        pbAddFavoriteFolder = new QPushButton(grpFavoriteFolder);
        pbAddFavoriteFolder->setObjectName(QString::fromUtf8("pbAddFavoriteFolder"));
        favoriteFolderLayout->addWidget(pbAddFavoriteFolder);
        pageOneLayout->addWidget(grpFavoriteFolder);
        stackedWidget->addWidget(pageOne);

        localPathPage = new QWidget();
        localPathPage->setObjectName(QString::fromUtf8("localPathPage"));
        localPathLayout = new QVBoxLayout(localPathPage);
        // A nested layout starts without a parent too. Its widgets name localPathPage as their
        // parent directly, and addLayout then hands the layout over to localPathLayout.
        informativeLayout = new QHBoxLayout();
        lblInformative = new QLabel(localPathPage);
        lblInformative->setObjectName(QString::fromUtf8("lblInformative"));
        lblInformative->setWordWrap(true);
        // AlignLeading is the same flag as AlignLeft, so the text starts at the left, or at the
        // right when the layout direction is right to left.
        lblInformative->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop);
        // Plain text shows angle brackets or ampersands as typed, where automatic detection could
        // take them for markup.
        lblInformative->setTextFormat(Qt::PlainText);
        informativeLayout->addWidget(lblInformative);
        lblIcon = new QLabel(localPathPage);
        lblIcon->setObjectName(QString::fromUtf8("lblIcon"));
        lblIcon->setMaximumSize(64, 64);
        // The pixmap is stretched to the label's size, at most 64 by 64, whatever its own size;
        // its proportions are not kept if the label is not square.
        lblIcon->setScaledContents(true);
        lblIcon->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
        lblIcon->setPixmap(QPixmap(QString::fromUtf8(":/vellumo/resources/Icons for Vellumo/folder_96.png")));
        informativeLayout->addWidget(lblIcon);
        localPathLayout->addLayout(informativeLayout);
        label_4 = new QLabel(localPathPage);
        label_4->setObjectName(QString::fromUtf8("label_4"));
        localPathLayout->addWidget(label_4);
        pathLayout = new QHBoxLayout();
        leLocalPath = new QLineEdit(localPathPage);
        leLocalPath->setObjectName(QString::fromUtf8("leLocalPath"));
        // The user cannot type here, but setText still works on a disabled field, so the path can
        // be changed from code.
        leLocalPath->setEnabled(false);
        // A field of 320 to 350 pixels leaves 130 to 100 of the dialog's 450 for the browse
        // button, the spacing and the margins. A wider field would need a wider dialog.
        leLocalPath->setMinimumWidth(320);
        leLocalPath->setMaximumWidth(350);
        pathLayout->addWidget(leLocalPath);
        btnBrowse = new QPushButton(localPathPage);
        btnBrowse->setObjectName(QString::fromUtf8("btnBrowse"));
        btnBrowse->setMaximumWidth(100);
        pathLayout->addWidget(btnBrowse);
        localPathLayout->addLayout(pathLayout);
        toggleName = new QCheckBox(localPathPage);
        toggleName->setObjectName(QString::fromUtf8("toggleName"));
        // This happens before slots are connected by name, so a slot bound that way is not called
        // for the initial checked state.
        toggleName->setChecked(true);
        localPathLayout->addWidget(toggleName);
        // Takes up the spare height, which keeps the buttons at the bottom of the page.
        verticalSpacer = new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding);
        localPathLayout->addItem(verticalSpacer);
        buttonLayout = new QHBoxLayout();
        horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        buttonLayout->addItem(horizontalSpacer);
        btnOk = new QPushButton(localPathPage);
        btnOk->setObjectName(QString::fromUtf8("btnOk"));
        buttonLayout->addWidget(btnOk);
        btnCancel = new QPushButton(localPathPage);
        btnCancel->setObjectName(QString::fromUtf8("btnCancel"));
        buttonLayout->addWidget(btnCancel);
        localPathLayout->addLayout(buttonLayout);
        stackedWidget->addWidget(localPathPage);

        page = new QWidget();
        page->setObjectName(QString::fromUtf8("page"));
        stackedWidget->addWidget(page);
        verticalLayout_2->addWidget(stackedWidget);

        retranslateUi(dialog);
        // Has to come last: it searches the dialog's children by object name, so a slot such as
        // on_btnBrowse_clicked is bound only if btnBrowse exists and is named by now.
        QMetaObject::connectSlotsByName(dialog);
    }

    // Can be called again after a language change, since it creates nothing. It puts the form's
    // own texts back, so a text the dialog has set on lblInformative, for instance, must be set
    // again afterwards. Where no translation is found, translate returns the English source text.
    void retranslateUi(QDialog* dialog)
    {
        dialog->setWindowTitle(QCoreApplication::translate("AddNewFolderDialog", "Activate Folder", nullptr));
        grbSyncFolder->setTitle(QCoreApplication::translate("AddNewFolderDialog", "Sync Folder", nullptr));
        lblAddSyncFolder->setText(QCoreApplication::translate("AddNewFolderDialog", "TextLabel", nullptr));
        pbAddSyncFolder->setText(QCoreApplication::translate("AddNewFolderDialog", "PushButton", nullptr));
        grpFavoriteFolder->setTitle(QCoreApplication::translate("AddNewFolderDialog", "Favorite Folder", nullptr));
        label->setText(QCoreApplication::translate("AddNewFolderDialog", "TextLabel", nullptr));
        pbAddFavoriteFolder->setText(QCoreApplication::translate("AddNewFolderDialog", "PushButton", nullptr));
        lblInformative->setText(QCoreApplication::translate(
            "AddNewFolderDialog", "You will find 'My music' in the Documents folder", nullptr));
        label_4->setText(QCoreApplication::translate("AddNewFolderDialog", "Choose another location", nullptr));
        btnBrowse->setText(QCoreApplication::translate("AddNewFolderDialog", "Browse", nullptr));
        btnOk->setText(QCoreApplication::translate("AddNewFolderDialog", "OK", nullptr));
        btnCancel->setText(QCoreApplication::translate("AddNewFolderDialog", "Cancel", nullptr));
    }
};

namespace Ui {
// Adds nothing to the form; it gives it a name inside Ui, so a dialog class outside the namespace
// can be called AddNewFolderDialog too.
class AddNewFolderDialog : public Ui_AddNewFolderDialog { };
} // namespace Ui

#endif // VELLUMO_UI_DIALOGS_UI_ADDNEWFOLDERDIALOG_H

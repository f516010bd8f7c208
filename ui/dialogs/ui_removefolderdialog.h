/*
 * Builds the dialog that asks whether to remove a folder: a bold heading, a description, a
 * checkbox for deleting the cloud copy too, a row with icon and path, and the two buttons. setupUi
 * creates the parts, has retranslateUi set the fixed texts and then connects slots by name.
 * Heading, description, icon and path get no content here, so the owner has to supply them after
 * setupUi.
 */
#ifndef VELLUMO_UI_DIALOGS_UI_REMOVEFOLDERDIALOG_H
#define VELLUMO_UI_DIALOGS_UI_REMOVEFOLDERDIALOG_H

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

// The removal question's form, written as a form generator would write it.
class Ui_RemoveFolderDialog {
public:
    QVBoxLayout* verticalLayout;
    QLabel* headerLabel;
    QLabel* descriptionLabel;
    QSpacerItem* verticalSpacer;
    QCheckBox* chkboxDeleteCloudFolder;
    QHBoxLayout* horizontalLayout_2;
    QLabel* folderIconLabel;
    QLabel* pathLabel;
    QSpacerItem* horizontalSpacer_2;
    QHBoxLayout* horizontalLayout;
    QSpacerItem* horizontalSpacer;
    QPushButton* removeButton;
    QPushButton* cancelButton;

    void setupUi(QDialog* dialog)
    {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QString::fromUtf8("RemoveFolderDialog"));
        // Only the starting size: the dialog can still be resized, and verticalSpacer takes the
        // extra height above the checkbox.
        dialog->resize(542, 175);
        dialog->setStyleSheet(QString::fromUtf8(
            "QDialog {background-color: #fff;} /* qlineargradient(spread:pad, x1:0, y1:1, x2:0, y2:0, stop:0 "
            "rgba(165, 165, 165, 255), stop:1 rgba(255, 255, 255, 255));}*/"));
        verticalLayout = new QVBoxLayout(dialog);
        verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
        // A negative margin leaves the value to the style, so only the left and top margins are
        // fixed at 18.
        verticalLayout->setContentsMargins(18, 18, -1, -1);

        headerLabel = new QLabel(dialog);
        headerLabel->setObjectName(QString::fromUtf8("headerLabel"));
        QFont headerFont;
        headerFont.setPointSize(9);
        headerFont.setBold(true);
        headerLabel->setFont(headerFont);
        // Plain text shows the string as it is. With the default automatic format, a folder name
        // such as "<b>x</b>" could be taken for markup and appear as a bold x; the description and
        // path labels are set the same way for such names.
        headerLabel->setTextFormat(Qt::PlainText);
        verticalLayout->addWidget(headerLabel);

        descriptionLabel = new QLabel(dialog);
        descriptionLabel->setObjectName(QString::fromUtf8("descriptionLabel"));
        descriptionLabel->setWordWrap(true);
        descriptionLabel->setTextFormat(Qt::PlainText);
        verticalLayout->addWidget(descriptionLabel);

        verticalSpacer = new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding);
        verticalLayout->addItem(verticalSpacer);

        // Starts unticked, as nothing here checks it, so deleting the cloud copy has to be chosen
        // expressly.
        chkboxDeleteCloudFolder = new QCheckBox(dialog);
        chkboxDeleteCloudFolder->setObjectName(QString::fromUtf8("chkboxDeleteCloudFolder"));
        // The top border serves as a dividing line above the checkbox, and the 15 pixels of
        // padding keep the text clear of it.
        chkboxDeleteCloudFolder->setStyleSheet(
            QString::fromUtf8("padding-left:5px;border-top:1px solid #888;padding-top:15px;"));
        verticalLayout->addWidget(chkboxDeleteCloudFolder);

        horizontalLayout_2 = new QHBoxLayout();
        horizontalLayout_2->setObjectName(QString::fromUtf8("horizontalLayout_2"));
        folderIconLabel = new QLabel(dialog);
        folderIconLabel->setObjectName(QString::fromUtf8("folderIconLabel"));
        horizontalLayout_2->addWidget(folderIconLabel);
        pathLabel = new QLabel(dialog);
        pathLabel->setObjectName(QString::fromUtf8("pathLabel"));
        pathLabel->setTextFormat(Qt::PlainText);
        horizontalLayout_2->addWidget(pathLabel);
        horizontalSpacer_2 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        horizontalLayout_2->addItem(horizontalSpacer_2);
        verticalLayout->addLayout(horizontalLayout_2);

        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));
        horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        horizontalLayout->addItem(horizontalSpacer);
        removeButton = new QPushButton(dialog);
        removeButton->setObjectName(QString::fromUtf8("removeButton"));
        removeButton->setFlat(true);
        horizontalLayout->addWidget(removeButton);
        // Created after removeButton, which puts it later in the tab order: checkbox, Remove,
        // Cancel.
        cancelButton = new QPushButton(dialog);
        cancelButton->setObjectName(QString::fromUtf8("cancelButton"));
        cancelButton->setFlat(true);
        horizontalLayout->addWidget(cancelButton);
        verticalLayout->addLayout(horizontalLayout);

        retranslateUi(dialog);
        QMetaObject::connectSlotsByName(dialog);
    }

    void retranslateUi(QDialog* dialog)
    {
        dialog->setWindowTitle(QCoreApplication::translate("RemoveFolderDialog", "Remove Folder", nullptr));
        // Empties the description, and the lines below clear the icon too, so the owner has to set
        // both again after each call. headerLabel and pathLabel are not touched: the path stays
        // valid, but a translated heading remains in the old language until the owner replaces it.
        descriptionLabel->setText(QString());
        chkboxDeleteCloudFolder->setText(QCoreApplication::translate(
            "RemoveFolderDialog", "Delete the folder in the cloud and all its content.", nullptr));
        folderIconLabel->setPixmap(QPixmap());
        folderIconLabel->setText(QString());
        removeButton->setText(QCoreApplication::translate("RemoveFolderDialog", "Remove", nullptr));
        cancelButton->setText(QCoreApplication::translate("RemoveFolderDialog", "Cancel", nullptr));
    }
};

namespace Ui {
// Gives the form its name in namespace Ui without adding members, so a pointer to it needs only a
// forward declaration.
class RemoveFolderDialog : public Ui_RemoveFolderDialog { };
} // namespace Ui

#endif // VELLUMO_UI_DIALOGS_UI_REMOVEFOLDERDIALOG_H

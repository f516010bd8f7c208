/*
 * Builds a small dialog with two labels and a checkbox beside a large picture button, and OK and
 * Cancel at the lower right. setupUi creates and nests these parts, calls retranslateUi for the
 * texts and connects slots by name last, so the fields can be used only after it has run. The form
 * itself neither accepts nor rejects the dialog; what the buttons do has to come from slots or
 * connections of the owner.
 */
#ifndef VELLUMO_UI_DIALOGS_UI_REMOTEDIALOG_H
#define VELLUMO_UI_DIALOGS_UI_REMOTEDIALOG_H

#include <QCheckBox>
#include <QCoreApplication>
#include <QCursor>
#include <QDialog>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

// The remote folder confirmation dialog's form, written as a form generator would write it.
class Ui_RemoteDialog {
public:
    QVBoxLayout* verticalLayout;
    QHBoxLayout* horizontalLayout_3;
    QVBoxLayout* verticalLayout_2;
    QLabel* productNameLabel;
    QLabel* label;
    QCheckBox* chbSync;
    QToolButton* folderLinkBtn;
    QHBoxLayout* horizontalLayout;
    QPushButton* okButton;
    QPushButton* btnCancel;

    void setupUi(QDialog* dialog)
    {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QString::fromUtf8("RemoteDialog"));
        dialog->setStyleSheet(QString::fromUtf8("QDialog {background-color: white;}"));
        verticalLayout = new QVBoxLayout(dialog);
        verticalLayout->setSpacing(6);
        verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
        horizontalLayout_3 = new QHBoxLayout();
        horizontalLayout_3->setSpacing(0);
        horizontalLayout_3->setObjectName(QString::fromUtf8("horizontalLayout_3"));
        verticalLayout_2 = new QVBoxLayout();
        verticalLayout_2->setObjectName(QString::fromUtf8("verticalLayout_2"));
        productNameLabel = new QLabel(dialog);
        productNameLabel->setObjectName(QString::fromUtf8("productNameLabel"));
        productNameLabel->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
        productNameLabel->setWordWrap(true);
        verticalLayout_2->addWidget(productNameLabel);
        label = new QLabel(dialog);
        label->setObjectName(QString::fromUtf8("label"));
        label->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
        verticalLayout_2->addWidget(label);
        chbSync = new QCheckBox(dialog);
        chbSync->setObjectName(QString::fromUtf8("chbSync"));
        // Ticked from the start, and with two states only, so isChecked() tells the whole answer.
        // The tick is set before slots are connected by name, so such a slot is not told of it;
        // the owner has to read the box for the starting value.
        chbSync->setChecked(true);
        chbSync->setTristate(false);
        verticalLayout_2->addWidget(chbSync);
        horizontalLayout_3->addLayout(verticalLayout_2);
        folderLinkBtn = new QToolButton(dialog);
        folderLinkBtn->setObjectName(QString::fromUtf8("folderLinkBtn"));
        // Minimum, maximum and icon size are all 90 by 90, so the picture fills the button and the
        // text column takes the remaining width. The border in the style sheet replaces the native
        // button frame with an invisible one.
        folderLinkBtn->setMinimumSize(QSize(90, 90));
        folderLinkBtn->setMaximumSize(QSize(90, 90));
        folderLinkBtn->setCursor(QCursor(Qt::PointingHandCursor));
        folderLinkBtn->setStyleSheet(
            QString::fromUtf8("QToolButton { border: 1px solid transparent; border-radius: 10px; }"));
        QIcon icon;
        icon.addFile(QString::fromUtf8(":/vellumo/resources/Icons for Vellumo/folder_photos128.png"), QSize(),
            QIcon::Normal, QIcon::Off);
        folderLinkBtn->setIcon(icon);
        folderLinkBtn->setIconSize(QSize(90, 90));
        horizontalLayout_3->addWidget(folderLinkBtn);
        verticalLayout->addLayout(horizontalLayout_3);
        // The fixed spacer keeps 10 pixels free even in a low window, while the expanding one
        // after it can shrink to nothing and takes the extra height when the dialog grows.
        verticalLayout->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed));
        verticalLayout->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));
        // Pushes both buttons to the right. The layouts own the spacers added with addItem, so no
        // field is kept for them.
        horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        okButton = new QPushButton(dialog);
        okButton->setObjectName(QString::fromUtf8("okButton"));
        okButton->setFlat(true);
        horizontalLayout->addWidget(okButton);
        horizontalLayout->addItem(new QSpacerItem(10, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
        btnCancel = new QPushButton(dialog);
        btnCancel->setObjectName(QString::fromUtf8("btnCancel"));
        btnCancel->setFlat(true);
        horizontalLayout->addWidget(btnCancel);
        verticalLayout->addLayout(horizontalLayout);

        retranslateUi(dialog);
        QMetaObject::connectSlotsByName(dialog);
    }

    void retranslateUi(QDialog* dialog)
    {
        dialog->setWindowTitle(QCoreApplication::translate("RemoteDialog", "About Vellumo Sync", nullptr));
        // Placeholder that also returns on each later call, so the owner has to set its own text
        // after setupUi and again after a language change.
        productNameLabel->setText(QCoreApplication::translate("RemoteDialog", "product name", nullptr));
        label->setText(
            QCoreApplication::translate("RemoteDialog", "If you need help, it is available online at:", nullptr));
        chbSync->setText(
            QCoreApplication::translate("RemoteDialog", "Make the pictures folder bidirectional.", nullptr));
        okButton->setText(QCoreApplication::translate("RemoteDialog", "OK", nullptr));
        btnCancel->setText(QCoreApplication::translate("RemoteDialog", "Cancel", nullptr));
    }
};

namespace Ui {
// The same form under the name that the owning dialog can forward declare.
class RemoteDialog : public Ui_RemoteDialog { };
}

#endif // VELLUMO_UI_DIALOGS_UI_REMOTEDIALOG_H

/*
 * Builds a small dialog that asks for a password, with a bold heading beside a picture, a reason,
 * a masked input and an error label next to it. setupUi creates the widgets and then has
 * retranslateUi fill in their texts. The pointers are unset until setupUi has run, so nothing may
 * use them earlier. The dialog owns the widgets through Qt's parent links, so the pointers dangle
 * once it is gone.
 */
#ifndef VELLUMO_UI_SHARE_UI_PASSWORDINPUTDIALOG_H
#define VELLUMO_UI_SHARE_UI_PASSWORDINPUTDIALOG_H

#include <QCoreApplication>
#include <QDialog>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

// The password dialog's form, written as a form generator would write it.
class Ui_PasswordInputDialog {
public:
    QVBoxLayout* verticalLayout;
    QHBoxLayout* topLayout;
    QLabel* lblName;
    QLabel* label_2;
    QLabel* lblReason;
    QHBoxLayout* passwordLayout;
    QLabel* label_4;
    QLineEdit* txtPassword;
    QLabel* lblError;
    QHBoxLayout* buttonLayout;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    // Meant for one call per dialog: a second call would create the widgets again, and Qt refuses
    // a second top-level layout.
    void setupUi(QDialog* dialog)
    {
        // A name the caller has already given is kept.
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QString::fromUtf8("PasswordInputDialog"));
        dialog->resize(248, 184);
        dialog->setStyleSheet(QString::fromUtf8("QDialog { background: white; }"));
        QFont tahoma;
        tahoma.setFamily(QString::fromUtf8("Tahoma"));
        tahoma.setPixelSize(11);
        // A copy, so the weight and the 12 pixels set below leave tahoma regular at 11.
        QFont bold = tahoma;
        bold.setBold(true);
        bold.setPixelSize(12);

        verticalLayout = new QVBoxLayout(dialog);
        verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
        topLayout = new QHBoxLayout();
        lblName = new QLabel(dialog);
        lblName->setObjectName(QString::fromUtf8("lblName"));
        lblName->setFont(bold);
        // A share's and a user's name: shown as typed.
        lblName->setTextFormat(Qt::PlainText);
        // Stretch 1 gives the name the spare width, while the picture keeps to its 60 pixels at
        // most.
        topLayout->addWidget(lblName, 1);
        label_2 = new QLabel(dialog);
        label_2->setObjectName(QString::fromUtf8("label_2"));
        label_2->setMaximumSize(60, 48);
        label_2->setPixmap(QPixmap(QString::fromUtf8(":/vellumo/resources/Icons for Vellumo/favFolderD_48.png")));
        topLayout->addWidget(label_2);
        verticalLayout->addLayout(topLayout);

        lblReason = new QLabel(dialog);
        lblReason->setObjectName(QString::fromUtf8("lblReason"));
        lblReason->setWordWrap(true);
        lblReason->setMargin(0);
        lblReason->setFont(tahoma);
        verticalLayout->addWidget(lblReason);

        passwordLayout = new QHBoxLayout();
        label_4 = new QLabel(dialog);
        label_4->setObjectName(QString::fromUtf8("label_4"));
        label_4->setFont(tahoma);
        passwordLayout->addWidget(label_4);
        txtPassword = new QLineEdit(dialog);
        txtPassword->setObjectName(QString::fromUtf8("txtPassword"));
        txtPassword->setEchoMode(QLineEdit::Password);
        passwordLayout->addWidget(txtPassword);
        lblError = new QLabel(dialog);
        lblError->setObjectName(QString::fromUtf8("lblError"));
        lblError->setFont(tahoma);
        lblError->setStyleSheet(QString::fromUtf8("QLabel { Color: red; }"));
        passwordLayout->addWidget(lblError);
        verticalLayout->addLayout(passwordLayout);

        // Takes the spare height, which keeps the rows above together and the buttons at the
        // bottom edge.
        verticalLayout->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
        buttonLayout = new QHBoxLayout();
        buttonLayout->addItem(new QSpacerItem(20, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
        btnOk = new QPushButton(dialog);
        btnOk->setObjectName(QString::fromUtf8("btnOk"));
        buttonLayout->addWidget(btnOk);
        btnCancel = new QPushButton(dialog);
        btnCancel->setObjectName(QString::fromUtf8("btnCancel"));
        buttonLayout->addWidget(btnCancel);
        verticalLayout->addLayout(buttonLayout);

        retranslateUi(dialog);
        // Matches slots of the form on_btnOk_clicked to child widgets by object name, so it has to
        // come after the names are set.
        QMetaObject::connectSlotsByName(dialog);
    }

    // Also empties the title, heading, reason and error, so a caller that runs it again must set
    // those texts afterwards.
    void retranslateUi(QDialog* dialog)
    {
        dialog->setWindowTitle(QString());
        lblName->setText(QString());
        lblReason->setText(QString());
        label_4->setText(QCoreApplication::translate("PasswordInputDialog", "New password"));
        lblError->setText(QString());
        btnOk->setText(QCoreApplication::translate("PasswordInputDialog", "Ok"));
        btnCancel->setText(QCoreApplication::translate("PasswordInputDialog", "Cancel"));
    }
};

namespace Ui {
// Adds nothing to the form; it gives it the usual Ui:: name.
class PasswordInputDialog : public Ui_PasswordInputDialog { };
}

#endif // VELLUMO_UI_SHARE_UI_PASSWORDINPUTDIALOG_H

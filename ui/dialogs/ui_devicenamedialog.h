/*
 * Builds a small dialog of almost fixed size in which the user names the computer: a heading, an
 * explanation, a field with room for an error text beside it, and two buttons. setupUi creates and
 * arranges the widgets, then has retranslateUi set their texts, and connects slots by name once
 * the names are in place. The form checks no input; it offers the field and the error label
 * through its public pointers for the dialog to use.
 */
#ifndef VELLUMO_UI_DIALOGS_UI_DEVICENAMEDIALOG_H
#define VELLUMO_UI_DIALOGS_UI_DEVICENAMEDIALOG_H

#include <QCoreApplication>
#include <QDialog>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

// The device-name dialog's form, written as a form generator would write it.
class Ui_DeviceNameDialog {
public:
    // Set by setupUi and undefined before it. Spacers have no pointer here, as their layouts own
    // them and nothing needs to reach them later.
    QVBoxLayout* verticalLayout_2;
    QVBoxLayout* verticalLayout;
    QLabel* label_2;
    QLabel* lblDeviceDialog;
    QHBoxLayout* horizontalLayout;
    QLabel* label_3;
    QLineEdit* txtDeviceName;
    // The form gives this label no text, so it starts blank. retranslateUi leaves it alone as
    // well, so an error on display stays in its old language until it is set again.
    QLabel* lblError;
    QHBoxLayout* horizontalLayout_2;
    QPushButton* btnCancel;
    QPushButton* btnOk;

    // The outer layout holds, from top to bottom, a spacer, the text and field block, the button
    // row and another spacer.
    void setupUi(QDialog* dialog)
    {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QString::fromUtf8("DeviceNameDialog"));
        dialog->resize(450, 159);
        dialog->setSizePolicy(QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed));
        // Minimum and maximum width are both 450, so the width cannot change; the height can only
        // move between 150 and 159.
        dialog->setMinimumSize(QSize(450, 150));
        dialog->setMaximumSize(QSize(450, 159));
        QFont font;
        font.setFamily(QString::fromUtf8("Tahoma"));
        // Children without a font of their own inherit this one; label_2 gets a separate, larger
        // font below.
        dialog->setFont(font);
        dialog->setStyleSheet(QString::fromUtf8("background-color: #fff;"));
        verticalLayout_2 = new QVBoxLayout(dialog);
        verticalLayout_2->setObjectName(QString::fromUtf8("verticalLayout_2"));
        // Pairs with the equal spacer at the end of this layout: both expand alike, so the content
        // between them stays vertically centred.
        verticalLayout_2->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
        verticalLayout = new QVBoxLayout();
        verticalLayout->setSpacing(6);
        verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
        // A margin of -1 leaves that side at Qt's default; the other three sides are fixed.
        verticalLayout->setContentsMargins(25, 5, 25, -1);
        label_2 = new QLabel(dialog);
        label_2->setObjectName(QString::fromUtf8("label_2"));
        QFont titleFont;
        titleFont.setFamily(QString::fromUtf8("Tahoma"));
        titleFont.setPointSize(12);
        titleFont.setBold(true);
        // On the weight scale used here 75 is the value of QFont::Bold, so this repeats setBold.
        // Change both together, because the later call decides the weight.
        titleFont.setWeight(75);
        label_2->setFont(titleFont);
        // This rule adds the text colour; the white background still comes from the dialog's own
        // style sheet.
        label_2->setStyleSheet(QString::fromUtf8("QLabel { color: #517cba; }"));
        label_2->setAlignment(Qt::AlignCenter);
        verticalLayout->addWidget(label_2);
        lblDeviceDialog = new QLabel(dialog);
        lblDeviceDialog->setObjectName(QString::fromUtf8("lblDeviceDialog"));
        lblDeviceDialog->setFont(font);
        lblDeviceDialog->setLineWidth(0);
        lblDeviceDialog->setTextFormat(Qt::AutoText);
        lblDeviceDialog->setWordWrap(true);
        verticalLayout->addWidget(lblDeviceDialog);
        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));
        horizontalLayout->setContentsMargins(-1, 0, -1, -1);
        label_3 = new QLabel(dialog);
        label_3->setObjectName(QString::fromUtf8("label_3"));
        label_3->setFrameShape(QFrame::NoFrame);
        horizontalLayout->addWidget(label_3);
        txtDeviceName = new QLineEdit(dialog);
        txtDeviceName->setObjectName(QString::fromUtf8("txtDeviceName"));
        txtDeviceName->setSizePolicy(QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed));
        txtDeviceName->setMinimumSize(QSize(140, 0));
        // The field's own width hint would leave the error text no room beside it.
        txtDeviceName->setMaximumSize(QSize(140, 16777215));
        horizontalLayout->addWidget(txtDeviceName);
        lblError = new QLabel(dialog);
        lblError->setObjectName(QString::fromUtf8("lblError"));
        // There is no word wrap, so an error text has to fit on one line. Of the 450 pixels at
        // most 400 remain inside the two side margins of 25, and the caption and the field's 140
        // come off that.
        lblError->setStyleSheet(QString::fromUtf8("QLabel { color: red;  font-size: 10px;}"));
        horizontalLayout->addWidget(lblError);
        horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        verticalLayout->addLayout(horizontalLayout);
        verticalLayout_2->addLayout(verticalLayout);
        horizontalLayout_2 = new QHBoxLayout();
        horizontalLayout_2->setObjectName(QString::fromUtf8("horizontalLayout_2"));
        // The side margins of 25 match those of the block above, so the buttons line up with its
        // edges. The spacer in front pushes them to the right.
        horizontalLayout_2->setContentsMargins(25, 0, 25, 15);
        horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        btnCancel = new QPushButton(dialog);
        btnCancel->setObjectName(QString::fromUtf8("btnCancel"));
        horizontalLayout_2->addWidget(btnCancel);
        btnOk = new QPushButton(dialog);
        btnOk->setObjectName(QString::fromUtf8("btnOk"));
        horizontalLayout_2->addWidget(btnOk);
        verticalLayout_2->addLayout(horizontalLayout_2);
        verticalLayout_2->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

        retranslateUi(dialog);
        // Finds the widgets by the object names set above; a renamed widget would silently lose a
        // slot that is bound through its old name.
        QMetaObject::connectSlotsByName(dialog);
    }

    // Sets texts only, so it can run again when the language changes without touching the name the
    // user has typed.
    void retranslateUi(QDialog* dialog)
    {
        dialog->setWindowTitle(QCoreApplication::translate("DeviceNameDialog", "Dialog", nullptr));
        label_2->setText(QCoreApplication::translate("DeviceNameDialog", "Set a Device Name", nullptr));
        lblDeviceDialog->setText(QCoreApplication::translate("DeviceNameDialog",
            "Please name this computer, this will make it possible to distinguish all synced devices.", nullptr));
        label_3->setText(QCoreApplication::translate("DeviceNameDialog", "Device name: ", nullptr));
        btnCancel->setText(QCoreApplication::translate("DeviceNameDialog", "Cancel", nullptr));
        btnOk->setText(QCoreApplication::translate("DeviceNameDialog", "Set Device Name", nullptr));
    }
};

namespace Ui {
// Gives the form its name within Ui, leaving the plain name free for the dialog class itself.
class DeviceNameDialog : public Ui_DeviceNameDialog { };
}

#endif // VELLUMO_UI_DIALOGS_UI_DEVICENAMEDIALOG_H

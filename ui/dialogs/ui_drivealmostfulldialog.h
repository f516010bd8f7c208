/*
 * Builds a small notice with one text label and an OK button. setupUi places a container for the
 * label and the button at fixed coordinates, retranslateUi then sets the texts, and slots are
 * connected by name at the end. Since no layout belongs to the dialog itself, nothing moves or
 * grows when its size or texts change.
 */
#ifndef VELLUMO_UI_DIALOGS_UI_DRIVEALMOSTFULLDIALOG_H
#define VELLUMO_UI_DIALOGS_UI_DRIVEALMOSTFULLDIALOG_H

#include <QCoreApplication>
#include <QDialog>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

// The notice's form, written as a form generator would write it; placed by fixed geometry.
class Ui_DriveAlmostFullDialog {
public:
    QWidget* verticalLayoutWidget;
    QVBoxLayout* verticalLayout;
    QLabel* label;
    QPushButton* btnOK;

    void setupUi(QDialog* dialog)
    {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QString::fromUtf8("DriveAlmostFullDialog"));
        // The coordinates below are worked out for this size, so a change here means changing them
        // too.
        dialog->resize(320, 172);
        QFont font;
        font.setFamily(QString::fromUtf8("Tahoma"));
        dialog->setFont(font);
        // The QDialog selector keeps the rule off the label and the button. Both gradient stops
        // are opaque white, so the result is plain white.
        dialog->setStyleSheet(QString::fromUtf8(
            "QDialog {background-color: qlineargradient(spread:pad, x1:0, y1:1, x2:0, y2:0, stop:0 rgba(255, 255, "
            "255, 255), stop:1 rgba(255, 255, 255, 255));}"));
        verticalLayoutWidget = new QWidget(dialog);
        verticalLayoutWidget->setObjectName(QString::fromUtf8("verticalLayoutWidget"));
        // Covers x 20 to 300 and y 20 to 130, which ends just above the button at y 140. The label
        // inside cannot become wider than 281 pixels.
        verticalLayoutWidget->setGeometry(QRect(20, 20, 281, 111));
        verticalLayout = new QVBoxLayout(verticalLayoutWidget);
        verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
        verticalLayout->setContentsMargins(0, 0, 0, 0);
        label = new QLabel(verticalLayoutWidget);
        label->setObjectName(QString::fromUtf8("label"));
        verticalLayout->addWidget(label);
        btnOK = new QPushButton(dialog);
        btnOK->setObjectName(QString::fromUtf8("btnOK"));
        btnOK->setGeometry(QRect(120, 140, 75, 23));

        retranslateUi(dialog);
        QMetaObject::connectSlotsByName(dialog);
    }

    void retranslateUi(QDialog* dialog)
    {
        dialog->setWindowTitle(QCoreApplication::translate("DriveAlmostFullDialog", "Dialog", nullptr));
        label->setText(QCoreApplication::translate("DriveAlmostFullDialog", "TextLabel", nullptr));
        btnOK->setText(QCoreApplication::translate("DriveAlmostFullDialog", "OK", nullptr));
    }
};

namespace Ui {
// Makes the form available as Ui::DriveAlmostFullDialog without adding to it.
class DriveAlmostFullDialog : public Ui_DriveAlmostFullDialog { };
}

#endif // VELLUMO_UI_DIALOGS_UI_DRIVEALMOSTFULLDIALOG_H

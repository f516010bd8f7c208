/*
 * Builds the form of a notice about a missing sync folder: a title, three text labels and two
 * buttons in one column. setupUi creates the widgets as children of the given dialog, has
 * retranslateUi set the texts, and then connects slots by name. The dialog's code has to fill the
 * three text labels afterwards.
 */
#ifndef VELLUMO_UI_DIALOGS_UI_SYNCFOLDERNOTFOUNDDIALOG_H
#define VELLUMO_UI_DIALOGS_UI_SYNCFOLDERNOTFOUNDDIALOG_H

#include <QCoreApplication>
#include <QDialog>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

// The notice's form, written as a form generator would write it: object names are what connects slots by name.
class Ui_SyncFolderNotFoundDialog {
public:
    QVBoxLayout* verticalLayout_2;
    QVBoxLayout* verticalLayout;
    QLabel* lblTitle;
    QLabel* lblText;
    QLabel* lblPath;
    QLabel* lblInfoText;
    // Owned by the layout, not by the dialog, since a spacer is not a widget.
    QSpacerItem* verticalSpacer;
    QHBoxLayout* horizontalLayout;
    QPushButton* btnInactivate;
    QPushButton* btnRestore;

    // Run it once per dialog, before touching the members, which are uninitialised until then.
    void setupUi(QDialog* dialog)
    {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QString::fromUtf8("SyncFolderNotFoundDialog"));
        dialog->resize(487, 361);
        QFont font;
        font.setFamily(QString::fromUtf8("Tahoma"));
        font.setPointSize(9);
        dialog->setFont(font);
        // The QWidget selector matches subclasses too, so the labels and buttons also turn white,
        // not just the dialog's own surface.
        dialog->setStyleSheet(QString::fromUtf8("QWidget {background: white;}"));
        verticalLayout_2 = new QVBoxLayout(dialog);
        verticalLayout_2->setObjectName(QString::fromUtf8("verticalLayout_2"));
        verticalLayout = new QVBoxLayout();
        verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));

        lblTitle = new QLabel(dialog);
        lblTitle->setObjectName(QString::fromUtf8("lblTitle"));
        QFont titleFont;
        titleFont.setFamily(QString::fromUtf8("Tahoma"));
        titleFont.setPointSize(14);
        lblTitle->setFont(titleFont);
        lblTitle->setAlignment(Qt::AlignCenter);
        verticalLayout->addWidget(lblTitle);

        lblText = new QLabel(dialog);
        lblText->setObjectName(QString::fromUtf8("lblText"));
        verticalLayout->addWidget(lblText);

        lblPath = new QLabel(dialog);
        lblPath->setObjectName(QString::fromUtf8("lblPath"));
        QFont pathFont;
        pathFont.setFamily(QString::fromUtf8("Tahoma"));
        pathFont.setPointSize(9);
        // Italics set the path apart from the texts around it, which use the same family and size.
        pathFont.setItalic(true);
        lblPath->setFont(pathFont);
        verticalLayout->addWidget(lblPath);

        lblInfoText = new QLabel(dialog);
        lblInfoText->setObjectName(QString::fromUtf8("lblInfoText"));
        verticalLayout->addWidget(lblInfoText);

        // Expands vertically, so extra height collects here and the buttons stay at the bottom.
        verticalSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
        verticalLayout->addItem(verticalSpacer);

        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));
        // Puts 10 pixels above the buttons; -1 keeps the style's default on the other three sides.
        horizontalLayout->setContentsMargins(-1, 10, -1, -1);
        btnInactivate = new QPushButton(dialog);
        btnInactivate->setObjectName(QString::fromUtf8("btnInactivate"));
        horizontalLayout->addWidget(btnInactivate);
        btnRestore = new QPushButton(dialog);
        btnRestore->setObjectName(QString::fromUtf8("btnRestore"));
        horizontalLayout->addWidget(btnRestore);
        verticalLayout->addLayout(horizontalLayout);

        // The outer layout belongs to the dialog and supplies the margins around this inner
        // column, which it now owns.
        verticalLayout_2->addLayout(verticalLayout);

        retranslateUi(dialog);
        // Looks for slots of the form on_btnRestore_clicked in the dialog and matches them to its
        // children, so it must follow the creation and naming of every widget. Renaming a widget
        // silently breaks such a match.
        QMetaObject::connectSlotsByName(dialog);
    }

    // A repeated call, for example on a language change, also overwrites lblText, lblPath and
    // lblInfoText, so whatever the dialog's code put there has to be set again afterwards.
    void retranslateUi(QDialog* dialog)
    {
        dialog->setWindowTitle(QCoreApplication::translate("SyncFolderNotFoundDialog", "Dialog", nullptr));
        lblTitle->setText(QCoreApplication::translate("SyncFolderNotFoundDialog", "Sync Folder Removed", nullptr));
        lblText->setText(QString());
        lblPath->setText(QString());
        lblInfoText->setText(QString());
        btnInactivate->setText(QCoreApplication::translate("SyncFolderNotFoundDialog", "Inactivate", nullptr));
        btnRestore->setText(QCoreApplication::translate("SyncFolderNotFoundDialog", "Restore", nullptr));
    }
};

namespace Ui {
class SyncFolderNotFoundDialog : public Ui_SyncFolderNotFoundDialog { };
}

#endif // VELLUMO_UI_DIALOGS_UI_SYNCFOLDERNOTFOUNDDIALOG_H

/*
 * Builds an about box: product name and version with a folder label beside them, a help text with
 * a link, and an OK button. setupUi creates the rows from top to bottom, calls retranslateUi for
 * the texts and then connects slots by name. The name and version set here are only the form's own
 * texts, so a dialog with its own values has to put them in after setupUi, and again after each
 * later retranslateUi.
 */
#ifndef VELLUMO_UI_DIALOGS_UI_HELPDIALOG_H
#define VELLUMO_UI_DIALOGS_UI_HELPDIALOG_H

#include <QCoreApplication>
#include <QDialog>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

// The about box's form, written as a form generator would write it: object names are what connects slots by name.
// The help link's address is not part of the form: the dialog fills it from the web site it is given.
class Ui_HelpDialog {
public:
    // Not set until setupUi has run. Widgets belong to the dialog and spacers to their layout, so
    // the form deletes neither.
    QVBoxLayout* verticalLayout;
    QHBoxLayout* horizontalLayout_2;
    QVBoxLayout* verticalLayout_2;
    QLabel* productNameLabel;
    QLabel* versionLabel;
    QLabel* folderLabel;
    QSpacerItem* verticalSpacer;
    QLabel* helpLabel;
    QLabel* label;
    QLabel* linkLabel;
    QSpacerItem* verticalSpacer_2;
    QSpacerItem* verticalSpacer_3;
    QHBoxLayout* horizontalLayout;
    QSpacerItem* horizontalSpacer;
    QPushButton* okButton;

    // Expects a dialog without a layout, because the outer one is installed on it directly.
    void setupUi(QDialog* dialog)
    {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QString::fromUtf8("HelpDialog"));
        dialog->resize(391, 189);
        // The selector limits white to the dialog's own background and leaves the button in its
        // normal style.
        dialog->setStyleSheet(QString::fromUtf8("QDialog {background-color: white;}"));
        verticalLayout = new QVBoxLayout(dialog);
        verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
        verticalLayout->setContentsMargins(-1, -1, 11, -1);

        horizontalLayout_2 = new QHBoxLayout();
        horizontalLayout_2->setObjectName(QString::fromUtf8("horizontalLayout_2"));
        // This right margin of 10 adds to the outer layout's 11, so the folder label ends 21
        // pixels from the dialog's edge.
        horizontalLayout_2->setContentsMargins(-1, -1, 10, -1);
        verticalLayout_2 = new QVBoxLayout();
        verticalLayout_2->setObjectName(QString::fromUtf8("verticalLayout_2"));
        productNameLabel = new QLabel(dialog);
        productNameLabel->setObjectName(QString::fromUtf8("productNameLabel"));
        QFont nameFont;
        nameFont.setFamily(QString::fromUtf8("Tahoma"));
        nameFont.setPointSize(9);
        nameFont.setBold(true);
        productNameLabel->setFont(nameFont);
        verticalLayout_2->addWidget(productNameLabel);
        versionLabel = new QLabel(dialog);
        versionLabel->setObjectName(QString::fromUtf8("versionLabel"));
        QFont versionFont;
        // Only the family is changed; the size remains that of the application's default font,
        // unlike the name's fixed 9 points.
        versionFont.setFamily(QString::fromUtf8("Tahoma"));
        versionLabel->setFont(versionFont);
        verticalLayout_2->addWidget(versionLabel);
        horizontalLayout_2->addLayout(verticalLayout_2);
        folderLabel = new QLabel(dialog);
        folderLabel->setObjectName(QString::fromUtf8("folderLabel"));
        // Minimum and maximum together fix the height at 48, while the width can lie between 0 and
        // 48.
        folderLabel->setMinimumSize(QSize(0, 48));
        folderLabel->setMaximumSize(QSize(48, 48));
        horizontalLayout_2->addWidget(folderLabel);
        verticalLayout->addLayout(horizontalLayout_2);

        verticalSpacer = new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed);
        verticalLayout->addItem(verticalSpacer);

        helpLabel = new QLabel(dialog);
        helpLabel->setObjectName(QString::fromUtf8("helpLabel"));
        // Lets the long help text run over several lines; without it the text would demand its
        // full width on one line.
        helpLabel->setWordWrap(true);
        verticalLayout->addWidget(helpLabel);
        label = new QLabel(dialog);
        label->setObjectName(QString::fromUtf8("label"));
        verticalLayout->addWidget(label);
        linkLabel = new QLabel(dialog);
        linkLabel->setObjectName(QString::fromUtf8("linkLabel"));
        // The text is read as HTML, so the address has to arrive as an anchor element; a bare
        // address would show as text that cannot be clicked.
        linkLabel->setTextFormat(Qt::RichText);
        // Qt opens a clicked link itself and then does not emit linkActivated, so a slot on that
        // signal would not be called.
        linkLabel->setOpenExternalLinks(true);
        // Links react to the mouse only: they cannot be reached with the keyboard, and the text
        // cannot be selected.
        linkLabel->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        verticalLayout->addWidget(linkLabel);

        // The fixed 10 pixels always stay as a gap below the link, while the expanding spacer
        // after it takes the spare height and keeps the OK button at the bottom.
        verticalSpacer_2 = new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed);
        verticalLayout->addItem(verticalSpacer_2);
        verticalSpacer_3 = new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding);
        verticalLayout->addItem(verticalSpacer_3);

        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));
        horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        horizontalLayout->addItem(horizontalSpacer);
        okButton = new QPushButton(dialog);
        okButton->setObjectName(QString::fromUtf8("okButton"));
        okButton->setFlat(true);
        horizontalLayout->addWidget(okButton);
        verticalLayout->addLayout(horizontalLayout);

        retranslateUi(dialog);
        // Runs after okButton has its name, so a slot called on_okButton_clicked in the dialog
        // would be bound to it here.
        QMetaObject::connectSlotsByName(dialog);
    }

    // Sets no text on linkLabel, so a link filled in by the dialog survives a change of language;
    // only its tool tip is translated again.
    void retranslateUi(QDialog* dialog)
    {
        dialog->setWindowTitle(QCoreApplication::translate("HelpDialog", "About Vellumo Sync", nullptr));
        productNameLabel->setText(QCoreApplication::translate("HelpDialog", "product name", nullptr));
        versionLabel->setText(QCoreApplication::translate("HelpDialog", "Version 1.0.0", nullptr));
        folderLabel->setToolTip(QString());
        // Setting a text on a QLabel drops a pixmap it was showing, so an icon for this label has
        // to be set after this call.
        folderLabel->setText(QCoreApplication::translate("HelpDialog", "FOLDER", nullptr));
        helpLabel->setText(QCoreApplication::translate("HelpDialog",
            "Vellumo Sync is the local application of the Vellumo service. It keeps local files on your computers "
            "synced with Vellumo.",
            nullptr));
        label->setText(
            QCoreApplication::translate("HelpDialog", "If you need help, it is available online at:", nullptr));
        linkLabel->setToolTip(QCoreApplication::translate("HelpDialog", "Open the Vellumo Sync help pages", nullptr));
        okButton->setText(QCoreApplication::translate("HelpDialog", "OK", nullptr));
    }
};

namespace Ui {
// Names the form Ui::HelpDialog, which does not clash with a HelpDialog class outside the
// namespace.
class HelpDialog : public Ui_HelpDialog { };
}

#endif // VELLUMO_UI_DIALOGS_UI_HELPDIALOG_H

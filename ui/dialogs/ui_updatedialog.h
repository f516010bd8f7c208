/*
 * Builds the form of an update offer: a heading with an icon, a message, a framed description, a
 * download link, a row kept free for the dialog's code, and two buttons. setupUi creates the
 * widgets and retranslateUi writes the starting texts of the heading and the buttons. The message,
 * description and link are left for the dialog to fill, and a language change does not touch them
 * here.
 */
#ifndef VELLUMO_UI_DIALOGS_UI_UPDATEDIALOG_H
#define VELLUMO_UI_DIALOGS_UI_UPDATEDIALOG_H

#include <QCoreApplication>
#include <QDialog>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

// The update offer's form, written as a form generator would write it: object names are what connects slots by
// name.
class Ui_Updatedialog {
public:
    QVBoxLayout* verticalLayout;
    QHBoxLayout* horizontalLayout;
    QLabel* label_3;
    QLabel* label_2;
    QLabel* label;
    // Parent of descriptionlabel, so hiding the frame hides the description with it.
    QFrame* frame;
    QVBoxLayout* verticalLayout_2;
    QLabel* descriptionlabel;
    QLabel* openDownloadLink;
    // setupUi leaves this row empty; Updatedialog's constructor puts its progress bar into it.
    QHBoxLayout* horizontalLayout_4;
    QHBoxLayout* horizontalLayout_3;
    QPushButton* updateButton;
    QPushButton* remindLaterButton;

    // Needs the icon's Qt resource to be registered already, because the pixmap is loaded during
    // this call.
    void setupUi(QDialog* dialog)
    {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QString::fromUtf8("Updatedialog"));
        dialog->resize(400, 193);
        dialog->setMinimumSize(QSize(400, 193));
        // Minimum and maximum width are both 400, so just the height can vary, between 193 and
        // 471.
        dialog->setMaximumSize(QSize(400, 471));
        QFont font;
        font.setFamily(QString::fromUtf8("Tahoma"));
        dialog->setFont(font);
        // The QDialog selector keeps the white background to the dialog itself and leaves the
        // buttons to their own styling.
        dialog->setStyleSheet(QString::fromUtf8("QDialog {background-color: white;}"));
        verticalLayout = new QVBoxLayout(dialog);
        verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));

        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));
        label_3 = new QLabel(dialog);
        label_3->setObjectName(QString::fromUtf8("label_3"));
        label_3->setMinimumSize(QSize(150, 0));
        QFont titleFont;
        titleFont.setFamily(QString::fromUtf8("Tahoma"));
        titleFont.setPointSize(9);
        titleFont.setBold(true);
        label_3->setFont(titleFont);
        horizontalLayout->addWidget(label_3);
        label_2 = new QLabel(dialog);
        label_2->setObjectName(QString::fromUtf8("label_2"));
        label_2->setMinimumSize(QSize(48, 48));
        // Equal minimum and maximum fix the icon's cell at 48 by 48, while the heading beside it
        // takes the remaining width.
        label_2->setMaximumSize(QSize(48, 48));
        label_2->setPixmap(QPixmap(QString::fromUtf8(":/resources/Icons for Vellumo/Vellumo_48.png")));
        label_2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        horizontalLayout->addWidget(label_2);
        verticalLayout->addLayout(horizontalLayout);

        label = new QLabel(dialog);
        label->setObjectName(QString::fromUtf8("label"));
        label->setMinimumSize(QSize(200, 0));
        label->setWordWrap(true);
        verticalLayout->addWidget(label);

        frame = new QFrame(dialog);
        frame->setObjectName(QString::fromUtf8("frame"));
        frame->setMinimumSize(QSize(0, 250));
        frame->setFrameShape(QFrame::Box);
        frame->setFrameShadow(QFrame::Raised);
        verticalLayout_2 = new QVBoxLayout(frame);
        verticalLayout_2->setObjectName(QString::fromUtf8("verticalLayout_2"));
        descriptionlabel = new QLabel(frame);
        descriptionlabel->setObjectName(QString::fromUtf8("descriptionlabel"));
        descriptionlabel->setMinimumSize(QSize(332, 0));
        // The width is pinned at 332, so a long description wraps and grows downwards instead of
        // widening the dialog.
        descriptionlabel->setMaximumSize(QSize(332, 16777215));
        descriptionlabel->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop);
        descriptionlabel->setWordWrap(true);
        descriptionlabel->setMargin(5);
        verticalLayout_2->addWidget(descriptionlabel);
        verticalLayout->addWidget(frame);

        openDownloadLink = new QLabel(dialog);
        openDownloadLink->setObjectName(QString::fromUtf8("openDownloadLink"));
        // QLabel opens a clicked link itself and then does not emit linkActivated, so a slot on
        // that signal would not run.
        openDownloadLink->setOpenExternalLinks(true);
        openDownloadLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        verticalLayout->addWidget(openDownloadLink);

        horizontalLayout_4 = new QHBoxLayout();
        horizontalLayout_4->setObjectName(QString::fromUtf8("horizontalLayout_4"));
        verticalLayout->addLayout(horizontalLayout_4);

        horizontalLayout_3 = new QHBoxLayout();
        horizontalLayout_3->setObjectName(QString::fromUtf8("horizontalLayout_3"));
        // The stretch comes before the buttons and pushes them to the right.
        horizontalLayout_3->addStretch();
        updateButton = new QPushButton(dialog);
        updateButton->setObjectName(QString::fromUtf8("updateButton"));
        updateButton->setFlat(true);
        horizontalLayout_3->addWidget(updateButton);
        remindLaterButton = new QPushButton(dialog);
        remindLaterButton->setObjectName(QString::fromUtf8("remindLaterButton"));
        remindLaterButton->setFlat(true);
        horizontalLayout_3->addWidget(remindLaterButton);
        verticalLayout->addLayout(horizontalLayout_3);

        retranslateUi(dialog);
        // Matches slots named on_<object>_<signal>. Updatedialog connects its button slots
        // explicitly, as their names do not follow that pattern.
        QMetaObject::connectSlotsByName(dialog);
    }

    // Puts the heading and both buttons back to the wording of the first offer, whatever the
    // dialog is doing. A caller in the middle of a download must restore its own texts afterwards,
    // as Updatedialog::changeEvent does through showState.
    void retranslateUi(QDialog* dialog)
    {
        dialog->setWindowTitle(QCoreApplication::translate("Updatedialog", "New version available!", nullptr));
        label_3->setText(QCoreApplication::translate("Updatedialog", "Update Vellumo Sync!", nullptr));
        updateButton->setText(QCoreApplication::translate("Updatedialog", "Update", nullptr));
        remindLaterButton->setText(QCoreApplication::translate("Updatedialog", "Close", nullptr));
    }
};

namespace Ui {
// Adds nothing to the form; Updatedialog itself uses the global name Ui_Updatedialog.
class Updatedialog : public Ui_Updatedialog { };
}

#endif // VELLUMO_UI_DIALOGS_UI_UPDATEDIALOG_H

/*
 * Builds the settings form for one sync folder: a header strip, the options beside a folder
 * preview, the local and remote paths, and a footer with the buttons. setupUi creates these blocks
 * from top to bottom and uses three private helpers for widgets that share a setup; then it calls
 * retranslateUi and connects slots by name. Two button groups keep the choice of mode apart from
 * the choice of syncing. The form loads and saves no settings: it leaves the radio buttons
 * unchecked and the paths empty for the dialog to fill in.
 */
#ifndef VELLUMO_UI_DIALOGS_UI_FOLDERSETTINGSDIALOG_H
#define VELLUMO_UI_DIALOGS_UI_FOLDERSETTINGSDIALOG_H

#include "ui/views/syncfolderwidget.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWidget>

// The folder settings form, written as a form generator would write it: object names are what connects slots by
// name.
class Ui_FolderSettingsDialog {
public:
    // Valid from setupUi until the dialog is destroyed. The dialog's object tree owns the widgets,
    // so they must not be deleted through these pointers.
    QVBoxLayout* verticalLayout;
    QWidget* folderSettingsHeader_2;
    QHBoxLayout* headerLayout;
    QLabel* title;
    QHBoxLayout* bodyLayout;
    QVBoxLayout* settingsLayout;
    QLabel* label;
    QLabel* label_3;
    QCheckBox* chkboxActivated;
    QLabel* modeLabel;
    QRadioButton* btnBidir;
    QRadioButton* btnUpload;
    QRadioButton* btnDownload;
    QLabel* syncingLabel;
    QRadioButton* btnAutomatic;
    QRadioButton* btnScheduled;
    QVBoxLayout* previewLayout;
    // The one widget here that is not from Qt; it needs the include of syncfolderwidget.h, since
    // setupUi constructs it.
    SyncFolderWidget* folderWidget;
    QSpacerItem* previewSpacer;
    QFrame* line;
    QVBoxLayout* pathsLayout;
    QLabel* label_2;
    QHBoxLayout* localLayout;
    QLineEdit* leLocalPath;
    QPushButton* btnBrowseLocal;
    QLabel* label_7;
    QHBoxLayout* cloudLayout;
    QLineEdit* leCloudPath;
    QPushButton* btnBrowseCloud;
    QWidget* wdgFooter;
    QHBoxLayout* footerLayout;
    QPushButton* btnRemove;
    QSpacerItem* footerSpacer;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    // Holds the mode buttons, while buttonGroup_3 holds the syncing buttons. Until a button is
    // checked, checkedButton returns null for its group, so code that reads a choice must first
    // make sure one was set.
    QButtonGroup* buttonGroup_2;
    QButtonGroup* buttonGroup_3;

    // Must run once, before the dialog touches a widget. The order of the calls that add to a
    // layout is the order on screen.
    void setupUi(QDialog* dialog)
    {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QString::fromUtf8("FolderSettingsDialog"));
        dialog->resize(515, 432);
        // A rule without a selector is passed on to the children, so a part that should look
        // different has to override the background itself, as the header and btnRemove do.
        dialog->setStyleSheet(QString::fromUtf8("background:#fff;"));
        QFont font;
        font.setFamily(QString::fromUtf8("Verdana"));
        font.setPointSize(11);
        dialog->setFont(font);
        // Opened with show, the dialog does not block other windows; exec would still make it
        // modal while it runs.
        dialog->setModal(false);
        verticalLayout = new QVBoxLayout(dialog);
        verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
        // No outer margins, so the header strip reaches the dialog's edges. The blocks below bring
        // their own margins instead.
        verticalLayout->setContentsMargins(0, 0, 0, 0);

        folderSettingsHeader_2 = new QWidget(dialog);
        folderSettingsHeader_2->setObjectName(QString::fromUtf8("folderSettingsHeader_2"));
        // Equal minimum and maximum fix the strip at 56 pixels, so extra height goes to the blocks
        // below it.
        folderSettingsHeader_2->setMinimumHeight(56);
        folderSettingsHeader_2->setMaximumHeight(56);
        folderSettingsHeader_2->setStyleSheet(
            QString::fromUtf8("background-image: url(:/vellumo/resources/Icons for Vellumo/BlueTopLine.png); color: "
                              "white; padding-left: 10px;"));
        headerLayout = new QHBoxLayout(folderSettingsHeader_2);
        title = new QLabel(folderSettingsHeader_2);
        title->setObjectName(QString::fromUtf8("title"));
        // The header's rule has no selector either, so the title would draw the background image a
        // second time over the strip. This switches that off, while the white colour and the
        // padding still come through.
        title->setStyleSheet(QString::fromUtf8("background: none;"));
        // A title containing angle brackets is shown as typed rather than read as markup.
        title->setTextFormat(Qt::PlainText);
        headerLayout->addWidget(title);
        verticalLayout->addWidget(folderSettingsHeader_2);

        bodyLayout = new QHBoxLayout();
        // The bottom margin is 0 because the separator line follows directly; the side margins of
        // 9 match those of pathsLayout, so the two blocks line up.
        bodyLayout->setContentsMargins(9, 9, 9, 0);
        settingsLayout = new QVBoxLayout();
        label = new QLabel(dialog);
        label->setObjectName(QString::fromUtf8("label"));
        label->setStyleSheet(QString::fromUtf8("QLabel { margin: 0 4px 0px; }"));
        settingsLayout->addWidget(label);
        label_3 = new QLabel(dialog);
        label_3->setObjectName(QString::fromUtf8("label_3"));
        label_3->setStyleSheet(QString::fromUtf8("QLabel { margin: 0 4px 3px; }"));
        settingsLayout->addWidget(label_3);
        chkboxActivated = new QCheckBox(dialog);
        chkboxActivated->setObjectName(QString::fromUtf8("chkboxActivated"));
        chkboxActivated->setStyleSheet(QString::fromUtf8("QCheckBox { margin: 0 4px 3px; }"));
        settingsLayout->addWidget(chkboxActivated);

        // Four values run top, right, bottom, left; three run top, both sides, bottom. Headings
        // therefore have a left margin of 0 and radio buttons one of 4 pixels, which indents the
        // choices slightly below their heading.
        const QString labelStyle = QString::fromUtf8("QLabel { margin: 0 4px 5px 0; }");
        const QString radioStyle = QString::fromUtf8("QRadioButton { margin: 0 4px 5px; }");
        modeLabel = new QLabel(dialog);
        modeLabel->setObjectName(QString::fromUtf8("modeLabel"));
        modeLabel->setStyleSheet(labelStyle);
        settingsLayout->addWidget(modeLabel);
        // The group must exist before radio is called, which adds each new button to it. The five
        // radio buttons share the dialog as parent, so without groups Qt would treat them as one
        // exclusive set: checking Scheduled would uncheck Upload only.
        buttonGroup_2 = new QButtonGroup(dialog);
        buttonGroup_2->setObjectName(QString::fromUtf8("buttonGroup_2"));
        btnBidir = radio(dialog, "btnBidir", radioStyle, buttonGroup_2);
        btnUpload = radio(dialog, "btnUpload", radioStyle, buttonGroup_2);
        btnDownload = radio(dialog, "btnDownload", radioStyle, buttonGroup_2);
        // Only here do the buttons enter the layout, as radio does not place them; the list gives
        // their order from top to bottom.
        for (QRadioButton* button : { btnBidir, btnUpload, btnDownload })
            settingsLayout->addWidget(button);
        syncingLabel = new QLabel(dialog);
        syncingLabel->setObjectName(QString::fromUtf8("syncingLabel"));
        syncingLabel->setStyleSheet(labelStyle);
        settingsLayout->addWidget(syncingLabel);
        // A second exclusive set, so one mode and one syncing choice can be checked at the same
        // time.
        buttonGroup_3 = new QButtonGroup(dialog);
        buttonGroup_3->setObjectName(QString::fromUtf8("buttonGroup_3"));
        btnAutomatic = radio(dialog, "btnAutomatic", radioStyle, buttonGroup_3);
        btnScheduled = radio(dialog, "btnScheduled", radioStyle, buttonGroup_3);
        settingsLayout->addWidget(btnAutomatic);
        settingsLayout->addWidget(btnScheduled);
        bodyLayout->addLayout(settingsLayout);

        previewLayout = new QVBoxLayout();
        folderWidget = new SyncFolderWidget(dialog);
        folderWidget->setObjectName(QString::fromUtf8("folderWidget"));
        // The fixed size stops the layout from stretching the preview; the spacer below it takes
        // the remaining height and holds it at the top.
        folderWidget->setFixedSize(100, 100);
        previewLayout->addWidget(folderWidget);
        previewSpacer = new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding);
        previewLayout->addItem(previewSpacer);
        bodyLayout->addLayout(previewLayout);
        verticalLayout->addLayout(bodyLayout);

        line = new QFrame(dialog);
        line->setObjectName(QString::fromUtf8("line"));
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        verticalLayout->addWidget(line);

        pathsLayout = new QVBoxLayout();
        pathsLayout->setContentsMargins(9, 0, 9, 0);
        label_2 = new QLabel(dialog);
        label_2->setObjectName(QString::fromUtf8("label_2"));
        // Bottom alignment keeps the caption close to its field if the row gets extra height.
        label_2->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignBottom);
        pathsLayout->addWidget(label_2);
        localLayout = new QHBoxLayout();
        // The helper gives the field its parent and name but no place, so it still has to be added
        // to the row.
        leLocalPath = pathEdit(dialog, "leLocalPath");
        localLayout->addWidget(leLocalPath);
        btnBrowseLocal = browseButton(dialog, "btnBrowseLocal");
        // Set for this button alone; the one for the cloud path keeps the icon size of the current
        // style.
        btnBrowseLocal->setIconSize(QSize(16, 16));
        localLayout->addWidget(btnBrowseLocal);
        pathsLayout->addLayout(localLayout);
        label_7 = new QLabel(dialog);
        label_7->setObjectName(QString::fromUtf8("label_7"));
        label_7->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignBottom);
        pathsLayout->addWidget(label_7);
        cloudLayout = new QHBoxLayout();
        leCloudPath = pathEdit(dialog, "leCloudPath");
        leCloudPath->setAcceptDrops(false);
        cloudLayout->addWidget(leCloudPath);
        btnBrowseCloud = browseButton(dialog, "btnBrowseCloud");
        cloudLayout->addWidget(btnBrowseCloud);
        pathsLayout->addLayout(cloudLayout);
        verticalLayout->addLayout(pathsLayout);

        // The footer is a widget of its own, so its buttons are grandchildren of the dialog.
        // Connecting by name still finds them, as that search goes through all levels.
        wdgFooter = new QWidget(dialog);
        wdgFooter->setObjectName(QString::fromUtf8("wdgFooter"));
        footerLayout = new QHBoxLayout(wdgFooter);
        footerLayout->setContentsMargins(6, 6, 6, 6);
        btnRemove = new QPushButton(wdgFooter);
        btnRemove->setObjectName(QString::fromUtf8("btnRemove"));
        // The left margin of 6 comes on top of the footer layout's 6, so the coloured area starts
        // 12 pixels from the dialog's edge. The hover rule changes only the background.
        btnRemove->setStyleSheet(QString::fromUtf8(
            "QPushButton {margin-bottom: 3px; color:#fff;font-size:12px;font-weight:bold;font-family:\"Segoe "
            "UI\";background-color:#D75252;\nborder-radius:2px;color:#fff;padding:3px 15px 4px 15px; margin-left: "
            "6px;} QPushButton::hover {background-color:#DC6969;}"));
        footerLayout->addWidget(btnRemove);
        // Separates the remove button at the left from Save and Cancel at the right, and grows
        // with the dialog's width.
        footerSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        footerLayout->addItem(footerSpacer);
        btnOk = new QPushButton(wdgFooter);
        btnOk->setObjectName(QString::fromUtf8("btnOk"));
        footerLayout->addWidget(btnOk);
        btnCancel = new QPushButton(wdgFooter);
        btnCancel->setObjectName(QString::fromUtf8("btnCancel"));
        footerLayout->addWidget(btnCancel);
        verticalLayout->addWidget(wdgFooter);

        retranslateUi(dialog);
        // Binds slots of the dialog called on_, object name, _, signal, such as
        // on_btnRemove_clicked. Names and parents must be complete by now, and renaming a widget
        // means renaming its slot.
        QMetaObject::connectSlotsByName(dialog);
    }

    // Safe to repeat for a new language: checked buttons and paths are left as they are, since
    // only captions and tool tips are set.
    void retranslateUi(QDialog* dialog)
    {
        dialog->setWindowTitle(QCoreApplication::translate("FolderSettingsDialog", "Folder Settings", nullptr));
        // Clears the title, so the dialog must set it after setupUi and again after any later call
        // of this method.
        title->setText(QString());
        label->setText(QCoreApplication::translate("FolderSettingsDialog", "Sync folder with computer", nullptr));
        label_3->setText(QCoreApplication::translate(
            "FolderSettingsDialog", "Activate folder to enable sync with this computer", nullptr));
        chkboxActivated->setText(QCoreApplication::translate("FolderSettingsDialog", "Activated", nullptr));
        modeLabel->setText(QCoreApplication::translate("FolderSettingsDialog", "Mode", nullptr));
        btnBidir->setText(QCoreApplication::translate("FolderSettingsDialog", "Bidirectional", nullptr));
        btnUpload->setText(QCoreApplication::translate("FolderSettingsDialog", "Upload only", nullptr));
        btnDownload->setText(QCoreApplication::translate("FolderSettingsDialog", "Download only", nullptr));
        syncingLabel->setText(QCoreApplication::translate("FolderSettingsDialog", "Syncing", nullptr));
        btnAutomatic->setText(QCoreApplication::translate("FolderSettingsDialog", "Automatic", nullptr));
        btnScheduled->setText(QCoreApplication::translate("FolderSettingsDialog", "Scheduled", nullptr));
        label_2->setText(QCoreApplication::translate("FolderSettingsDialog", "Local path", nullptr));
        btnBrowseLocal->setToolTip(QCoreApplication::translate("FolderSettingsDialog", "Change path", nullptr));
        label_7->setText(QCoreApplication::translate("FolderSettingsDialog", "Remote path", nullptr));
        btnBrowseCloud->setToolTip(QCoreApplication::translate("FolderSettingsDialog", "Change path", nullptr));
        btnRemove->setText(QCoreApplication::translate("FolderSettingsDialog", "Remove Folder", nullptr));
        btnOk->setText(QCoreApplication::translate("FolderSettingsDialog", "Save", nullptr));
        btnCancel->setText(QCoreApplication::translate("FolderSettingsDialog", "Cancel", nullptr));
    }

private:
    // Creates one radio button and joins it to its group. The name becomes the object name that
    // connects slots, so it should match the member the result is stored in. The dialog owns the
    // button, and the caller puts it in a layout.
    static QRadioButton* radio(QDialog* dialog, const char* name, const QString& style, QButtonGroup* group)
    {
        auto* button = new QRadioButton(dialog);
        button->setObjectName(QString::fromUtf8(name));
        button->setStyleSheet(style);
        group->addButton(button);
        return button;
    }

    // Creates a field that displays a path the user cannot edit. setText still works from code, so
    // a path picked elsewhere can be shown.
    static QLineEdit* pathEdit(QDialog* dialog, const char* name)
    {
        auto* edit = new QLineEdit(dialog);
        edit->setObjectName(QString::fromUtf8(name));
        edit->setEnabled(false);
        // Still holds if the field is enabled later: the path could then be selected and copied,
        // but not typed over.
        edit->setReadOnly(true);
        // Replaces the text cursor a line edit normally shows, which would suggest that one can
        // type here.
        edit->setCursor(QCursor(Qt::ArrowCursor));
        return edit;
    }

    // Creates an icon button without a caption, so the tool tip set in retranslateUi is the only
    // text that tells the user what it does.
    static QPushButton* browseButton(QDialog* dialog, const char* name)
    {
        auto* button = new QPushButton(dialog);
        button->setObjectName(QString::fromUtf8(name));
        button->setFlat(true);
        button->setIcon(QIcon(QString::fromUtf8(":/vellumo/resources/Icons for Vellumo/folder_24.png")));
        button->setCursor(QCursor(Qt::PointingHandCursor));
        // Push buttons in a QDialog are auto-default unless told otherwise; this keeps the Enter
        // key from picking a browse button as the dialog's default.
        button->setAutoDefault(false);
        return button;
    }
};

namespace Ui {
// Lets the dialog refer to the form as Ui::FolderSettingsDialog; the private helpers stay out of
// its reach.
class FolderSettingsDialog : public Ui_FolderSettingsDialog { };
} // namespace Ui

#endif // VELLUMO_UI_DIALOGS_UI_FOLDERSETTINGSDIALOG_H

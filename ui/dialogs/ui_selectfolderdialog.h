/*
 * Builds the widget tree of a folder picker in code: a heading strip on top, two tab widgets side
 * by side in the middle with a path line for each below them, and a button strip at the bottom.
 * setupUi creates the widgets and ends by calling retranslateUi, which fills in the fixed texts.
 * The members are plain pointers through which the dialog's code reaches the widgets, while
 * ownership lies with the dialog passed in, through Qt's parent chain. No signals are connected
 * here, so that is left to the dialog's code.
 */
#ifndef VELLUMO_UI_DIALOGS_UI_SELECTFOLDERDIALOG_H
#define VELLUMO_UI_DIALOGS_UI_SELECTFOLDERDIALOG_H

#include <QCoreApplication>
#include <QDialog>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidget>

// The folder picker's form, written as a form generator would write it.
class Ui_SelectFolderDialog {
public:
    // None of these pointers is initialised before setupUi runs, and they dangle once the dialog
    // is destroyed, so they must not be read outside that span.
    QVBoxLayout* verticalLayout_10;
    QWidget* headerLayoutWidget;
    QHBoxLayout* headerLayout;
    QSpacerItem* headerSpacer;
    QLabel* headerLabel;
    // A widget in spite of its name: it lets the middle band carry its own style sheet and font,
    // and verticalLayout_2 is the layout inside it.
    QWidget* middleLayout;
    QVBoxLayout* verticalLayout_2;
    QHBoxLayout* horizontalLayout;
    QTabWidget* localTabWidget;
    QWidget* localTab;
    QVBoxLayout* localTabLayout;
    // Shares the tab with the tree below it. setupUi hides neither, so switching between the two
    // is left to the dialog's code.
    QLabel* localLoadingLabel;
    // A bare view that shows nothing until a model is set on it, unlike treeWidgetFileList, which
    // holds its own items.
    QTreeView* treeViewFileListan;
    QPushButton* newLocalFolderButton;
    QTabWidget* cloudTabWidget;
    QWidget* cloudTab;
    QVBoxLayout* cloudTabLayout;
    QLabel* remoteLoadingLabel;
    QTreeWidget* treeWidgetFileList;
    QPushButton* newRemoteFolderButton;
    QHBoxLayout* localPathLayout;
    // Caption in front of localPathLabel; the member called label does the same for
    // cloudPathLabel.
    QLabel* label_2;
    QLabel* localPathLabel;
    QHBoxLayout* cloudPathLayout;
    QLabel* label;
    QLabel* cloudPathLabel;
    QWidget* bottomLayoutWidget;
    QHBoxLayout* bottomLayout;
    QSpacerItem* bottomSpacer;
    QPushButton* okButton;
    QPushButton* cancelButton;

    // Meant to run once per dialog: a widget can have one top-level layout, so a second call would
    // create a second set of widgets that the first layout does not manage.
    void setupUi(QDialog* dialog)
    {
        // A name the caller has already given is kept, so style sheets or lookups that rely on it
        // go on working.
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QString::fromUtf8("SelectFolderDialog"));
        // The opening size equals the minimum, so the user can enlarge the dialog but not shrink
        // it.
        dialog->resize(635, 470);
        dialog->setMinimumSize(635, 470);
        QFont font;
        font.setFamily(QString::fromUtf8("Tahoma"));
        font.setPointSize(8);
        // Children inherit this font unless they set their own: the heading uses 10 points and the
        // middle band 9, which leaves 8 for the buttons at the bottom.
        dialog->setFont(font);
        verticalLayout_10 = new QVBoxLayout(dialog);
        verticalLayout_10->setObjectName(QString::fromUtf8("verticalLayout_10"));
        // With no spacing and no margins the three bands touch each other and the dialog's edges,
        // so their backgrounds leave no gaps.
        verticalLayout_10->setSpacing(0);
        verticalLayout_10->setContentsMargins(0, 0, 0, 0);

        headerLayoutWidget = new QWidget(dialog);
        headerLayoutWidget->setObjectName(QString::fromUtf8("headerLayoutWidget"));
        headerLayout = new QHBoxLayout(headerLayoutWidget);
        headerLayout->setObjectName(QString::fromUtf8("headerLayout"));
        headerLayout->setSpacing(0);
        // A fixed indent of 10 pixels before the heading; it does not grow with the dialog.
        headerSpacer = new QSpacerItem(10, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
        headerLayout->addItem(headerSpacer);
        headerLabel = new QLabel(headerLayoutWidget);
        headerLabel->setObjectName(QString::fromUtf8("headerLabel"));
        QFont headerFont;
        headerFont.setFamily(QString::fromUtf8("Tahoma"));
        headerFont.setPointSize(10);
        headerLabel->setFont(headerFont);
        headerLayout->addWidget(headerLabel);
        verticalLayout_10->addWidget(headerLayoutWidget);

        middleLayout = new QWidget(dialog);
        middleLayout->setObjectName(QString::fromUtf8("middleLayout"));
        // Without a selector the rule reaches the child widgets too, so labels, tabs and trees in
        // this band turn white unless a style of their own says otherwise.
        middleLayout->setStyleSheet(QString::fromUtf8("background:white;"));
        QFont middleFont;
        middleFont.setFamily(QString::fromUtf8("Tahoma"));
        middleFont.setPointSize(9);
        middleLayout->setFont(middleFont);
        verticalLayout_2 = new QVBoxLayout(middleLayout);
        verticalLayout_2->setObjectName(QString::fromUtf8("verticalLayout_2"));
        // A margin of -1 leaves that side at the style's default, so just the left (11) and the
        // bottom (1) are set here.
        verticalLayout_2->setContentsMargins(11, -1, -1, 1);
        // Created without a parent; addLayout further down hands it to verticalLayout_2, which
        // then owns it.
        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));

        const QString tabStyle = QString::fromUtf8(
            "QTabWidget::pane { background: white; border: 1px solid #CCC; border-top-left-radius: 3px; "
            "border-top-right-radius: 3px; } QTabBar::tab { background: white; border-bottom: 1px solid #CCC; "
            "padding: 4px 10px; } QTabBar::tab:selected { border: 1px solid #CCC; border-bottom: none; }");
        // The %1 at the end sits inside the horizontal handle's rule. Each tree fills it through
        // arg(), so the two trees can share one style and still differ there.
        const QString scrollStyle = QString::fromUtf8(
            "QScrollBar:vertical { background: white; width: 9px; } QScrollBar::handle:vertical { background: "
            "rgba(173, 168, 168, 255); border: 1px solid black; min-height: 150px; } QScrollBar:horizontal { "
            "background: white; height: 9px; } QScrollBar::handle:horizontal { background: rgba(173, 168, 168, "
            "255); border: 1px solid black; %1 }");

        localTabWidget = new QTabWidget(middleLayout);
        localTabWidget->setObjectName(QString::fromUtf8("localTabWidget"));
        localTabWidget->setStyleSheet(tabStyle);
        // The page has no parent yet; addTab makes the tab widget its owner.
        localTab = new QWidget();
        localTab->setObjectName(QString::fromUtf8("localTab"));
        localTabLayout = new QVBoxLayout(localTab);
        localLoadingLabel = new QLabel(localTab);
        localLoadingLabel->setObjectName(QString::fromUtf8("localLoadingLabel"));
        localTabLayout->addWidget(localLoadingLabel);
        treeViewFileListan = new QTreeView(localTab);
        treeViewFileListan->setObjectName(QString::fromUtf8("treeViewFileListan"));
        treeViewFileListan->setFrameShape(QFrame::NoFrame);
        // A click in one column selects the whole row, whatever number of columns the model
        // brings.
        treeViewFileListan->setSelectionBehavior(QAbstractItemView::SelectRows);
        treeViewFileListan->header()->setVisible(false);
        treeViewFileListan->header()->setDefaultSectionSize(100);
        treeViewFileListan->setStyleSheet(scrollStyle.arg(QString()));
        localTabLayout->addWidget(treeViewFileListan);
        newLocalFolderButton = new QPushButton(localTab);
        newLocalFolderButton->setObjectName(QString::fromUtf8("newLocalFolderButton"));
        localTabLayout->addWidget(newLocalFolderButton);
        // The tab's title comes later from retranslateUi, which looks the page up by its pointer.
        localTabWidget->addTab(localTab, QString());
        horizontalLayout->addWidget(localTabWidget);

        cloudTabWidget = new QTabWidget(middleLayout);
        cloudTabWidget->setObjectName(QString::fromUtf8("cloudTabWidget"));
        cloudTabWidget->setStyleSheet(tabStyle);
        cloudTab = new QWidget();
        cloudTab->setObjectName(QString::fromUtf8("cloudTab"));
        cloudTabLayout = new QVBoxLayout(cloudTab);
        remoteLoadingLabel = new QLabel(cloudTab);
        remoteLoadingLabel->setObjectName(QString::fromUtf8("remoteLoadingLabel"));
        remoteLoadingLabel->setTextFormat(Qt::PlainText);
        cloudTabLayout->addWidget(remoteLoadingLabel);
        treeWidgetFileList = new QTreeWidget(cloudTab);
        treeWidgetFileList->setObjectName(QString::fromUtf8("treeWidgetFileList"));
        treeWidgetFileList->setFrameShape(QFrame::NoFrame);
        treeWidgetFileList->setColumnCount(1);
        // The header is hidden on the next line, so this text is not seen.
        treeWidgetFileList->headerItem()->setText(0, QString::fromUtf8("1"));
        treeWidgetFileList->header()->setVisible(false);
        // Here %1 becomes "min-width: 150px;", which keeps the horizontal handle from shrinking
        // below 150 pixels, as min-height does for the vertical one.
        treeWidgetFileList->setStyleSheet(scrollStyle.arg(QString::fromUtf8("min-width: 150px;")));
        cloudTabLayout->addWidget(treeWidgetFileList);
        newRemoteFolderButton = new QPushButton(cloudTab);
        newRemoteFolderButton->setObjectName(QString::fromUtf8("newRemoteFolderButton"));
        newRemoteFolderButton->setMinimumWidth(100);
        newRemoteFolderButton->setMaximumHeight(25);
        cloudTabLayout->addWidget(newRemoteFolderButton);
        cloudTabWidget->addTab(cloudTab, QString());
        horizontalLayout->addWidget(cloudTabWidget);
        verticalLayout_2->addLayout(horizontalLayout);

        localPathLayout = new QHBoxLayout();
        label_2 = new QLabel(middleLayout);
        label_2->setObjectName(QString::fromUtf8("label_2"));
        label_2->setMaximumWidth(120);
        localPathLayout->addWidget(label_2);
        localPathLabel = new QLabel(middleLayout);
        localPathLabel->setObjectName(QString::fromUtf8("localPathLabel"));
        // A folder name may contain characters such as < or &. Plain text shows them as they are,
        // where QLabel's automatic detection could take them for markup.
        localPathLabel->setTextFormat(Qt::PlainText);
        // Stretch 1 gives the path the width left over by its caption, which is capped at 120
        // pixels.
        localPathLayout->addWidget(localPathLabel, 1);
        verticalLayout_2->addLayout(localPathLayout);
        cloudPathLayout = new QHBoxLayout();
        label = new QLabel(middleLayout);
        label->setObjectName(QString::fromUtf8("label"));
        label->setMaximumWidth(120);
        cloudPathLayout->addWidget(label);
        cloudPathLabel = new QLabel(middleLayout);
        cloudPathLabel->setObjectName(QString::fromUtf8("cloudPathLabel"));
        cloudPathLabel->setTextFormat(Qt::PlainText);
        cloudPathLayout->addWidget(cloudPathLabel, 1);
        verticalLayout_2->addLayout(cloudPathLayout);
        verticalLayout_10->addWidget(middleLayout);

        bottomLayoutWidget = new QWidget(dialog);
        bottomLayoutWidget->setObjectName(QString::fromUtf8("bottomLayoutWidget"));
        bottomLayoutWidget->setMinimumHeight(50);
        // The selector ties the gradient to this one widget by object name, so the buttons inside
        // do not inherit it. Renaming the widget without changing the selector would lose the
        // background.
        bottomLayoutWidget->setStyleSheet(QString::fromUtf8(
            "QWidget#bottomLayoutWidget { background: qlineargradient(spread:pad, x1:0, y1:1, x2:0, y2:0, stop:0 "
            "rgba(180, 180, 180, 255), stop:1 rgba(234, 234, 234, 255)); }"));
        bottomLayout = new QHBoxLayout(bottomLayoutWidget);
        // The expanding spacer takes the spare width and so pushes both buttons to the right edge.
        bottomSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        bottomLayout->addItem(bottomSpacer);
        okButton = new QPushButton(bottomLayoutWidget);
        okButton->setObjectName(QString::fromUtf8("okButton"));
        okButton->setMinimumWidth(100);
        okButton->setMaximumHeight(25);
        bottomLayout->addWidget(okButton);
        cancelButton = new QPushButton(bottomLayoutWidget);
        cancelButton->setObjectName(QString::fromUtf8("cancelButton"));
        cancelButton->setMaximumHeight(25);
        bottomLayout->addWidget(cancelButton);
        verticalLayout_10->addWidget(bottomLayoutWidget);

        // Has to come last, because it writes to widgets from all three bands.
        retranslateUi(dialog);
    }

    // Can be called again after a language change, as it creates nothing and just sets texts. The
    // English strings together with the context "SelectFolderDialog" are the lookup keys, so
    // changing either one detaches the existing translations.
    void retranslateUi(QDialog* dialog)
    {
        dialog->setWindowTitle(QString());
        headerLabel->setText(
            QCoreApplication::translate("SelectFolderDialog", "Please select folders to be synchronized", nullptr));
        // This text and the one for remoteLoadingLabel differ in the capital W of "Wait", which
        // makes them two separate keys for translators.
        localLoadingLabel->setText(
            QCoreApplication::translate("SelectFolderDialog", "Loading, Please Wait...", nullptr));
        newLocalFolderButton->setText(
            QCoreApplication::translate("SelectFolderDialog", "Create New Local Folder", nullptr));
        // indexOf finds the tab by its page, so the title stays right even if tabs are added or
        // moved.
        localTabWidget->setTabText(localTabWidget->indexOf(localTab),
            QCoreApplication::translate("SelectFolderDialog", "Local Folders", nullptr));
        remoteLoadingLabel->setText(
            QCoreApplication::translate("SelectFolderDialog", "Loading, Please wait...", nullptr));
        newRemoteFolderButton->setText(
            QCoreApplication::translate("SelectFolderDialog", "Create New Remote Folder", nullptr));
        cloudTabWidget->setTabText(cloudTabWidget->indexOf(cloudTab),
            QCoreApplication::translate("SelectFolderDialog", "Vellumo Folders", nullptr));
        label_2->setText(QCoreApplication::translate("SelectFolderDialog", "Selected local folder: ", nullptr));
        label->setText(QCoreApplication::translate("SelectFolderDialog", "Selected remote folder: ", nullptr));
        okButton->setText(QCoreApplication::translate("SelectFolderDialog", "OK", nullptr));
        cancelButton->setText(QCoreApplication::translate("SelectFolderDialog", "Cancel", nullptr));
    }
};

namespace Ui {
// Adds no members; it offers the form under the Ui namespace, where its name cannot clash with a
// dialog class of the same name.
class SelectFolderDialog : public Ui_SelectFolderDialog { };
} // namespace Ui

#endif // VELLUMO_UI_DIALOGS_UI_SELECTFOLDERDIALOG_H

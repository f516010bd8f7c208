/*
 * Builds the settings window: a header with a locale list, speed and schedule choices on the left,
 * update, autostart, balloon and usage parts on the right, and a strip of buttons below. setupUi
 * creates the widgets, nests them in layouts, has retranslateUi fill in the texts and then
 * connects slots by name. The members are plain pointers without a value until setupUi has run, so
 * retranslateUi and any use of a field must come after it. Settings are neither loaded nor saved
 * here; the form holds only starting values.
 */
#ifndef VELLUMO_UI_DIALOGS_UI_OPTIONS_H
#define VELLUMO_UI_DIALOGS_UI_OPTIONS_H

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

// The settings window's form, written as a form generator would write it: object names are what connects slots
// by name. The hours of the time lists are not translated, so only the weekday list is filled again on a
// language change.
class Ui_Options {
public:
    // Qt's parent tree owns the widgets and layouts behind these pointers. They are deleted with
    // the dialog, so this class must not delete them, and the pointers must not be used once the
    // dialog is gone.
    QVBoxLayout* mainLayout;
    QWidget* headerLayoutWidget;
    QHBoxLayout* headerLayout;
    QLabel* headerLabel;
    QComboBox* localeCombo;
    QHBoxLayout* middleLayout;
    QWidget* settingsWidget;
    QVBoxLayout* settingsLayout;
    // The frame does more than hold a layout: it is the parent of the three speed radio buttons,
    // and Qt lets radio buttons with the same parent switch each other off. A button given another
    // parent would leave the group, whatever layout it sits in.
    QFrame* speedOptionsContainer;
    QVBoxLayout* speedLayout;
    QLabel* labelMax;
    QRadioButton* defaultSpeedRadio;
    QRadioButton* maxSpeedRadio;
    QHBoxLayout* customSpeedLayout;
    QRadioButton* customSpeedRadio;
    QLineEdit* customSpeedEdit;
    QLabel* labelKbps;
    QFrame* schedulerContainer;
    QVBoxLayout* schedulerLayout;
    QLabel* labelScheduler;
    QLabel* labelSchedulerDesc;
    QCheckBox* useSchedulerCheckbox;
    QHBoxLayout* dailyLayout;
    QRadioButton* dailyRadio;
    QComboBox* dailyTimeCombo;
    QHBoxLayout* weeklyLayout;
    QRadioButton* weeklyRadio;
    // The item index counts from Monday as 0 to Sunday as 6, one less than QDate::dayOfWeek()
    // returns: Thursday is 3 here and 4 there.
    QComboBox* weeklyDayCombo;
    QComboBox* weeklyTimeCombo;
    QVBoxLayout* rightLayout;
    QFrame* autoupdateoption;
    QVBoxLayout* autoupdateLayout;
    QLabel* lblAutomaticUpdates;
    QRadioButton* automaticRadio;
    QRadioButton* notifyRadio;
    QFrame* frame;
    QVBoxLayout* autostartLayout;
    QLabel* labelAutostart;
    QCheckBox* autostartCheck;
    QLabel* labelNotification;
    // Works in the negative: a tick means that the balloon is not shown, so code that keeps a
    // "show" flag has to invert it.
    QCheckBox* balloonHiddenCheckbox;
    QWidget* statWidget;
    QVBoxLayout* statLayout;
    QLabel* statisticsLabel;
    QLabel* driveSpaceLabel;
    // Left empty by setupUi. It keeps a place between driveSpaceLabel and computernumberLabel,
    // where a widget added to it at run time will appear.
    QHBoxLayout* driveSpaceProgressLayout;
    QLabel* computernumberLabel;
    QWidget* bottomLayoutWidget;
    QHBoxLayout* bottomLayout;
    QToolButton* btnAddStorage;
    // The label set in retranslateUi is "Close", but a slot connected by name has to follow the
    // object name, as in on_applyButton_clicked.
    QPushButton* applyButton;
    QPushButton* cancelButton;

    // Meant to run once for a dialog, which must not be null. A second call would build another
    // set of widgets, overwrite these pointers and try to put a second top layout on a dialog that
    // already has one.
    void setupUi(QDialog* dialog)
    {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QString::fromUtf8("Options"));
        // Equal minimum and maximum sizes lock the window at 635 by 415, so longer translations or
        // new rows cannot make it grow and have to fit the space there is.
        dialog->resize(635, 415);
        dialog->setMinimumSize(QSize(635, 415));
        dialog->setMaximumSize(QSize(635, 415));
        QFont font;
        font.setFamily(QString::fromUtf8("Tahoma"));
        dialog->setFont(font);
        dialog->setFocusPolicy(Qt::NoFocus);
        // The type selector limits the white to dialogs, so labels and buttons keep their look.
        // Style sheets also reach child windows, so a dialog opened with this one as its parent
        // turns white too.
        dialog->setStyleSheet(QString::fromUtf8("QDialog {background-color: white;}"));
        dialog->setModal(false);
        mainLayout = new QVBoxLayout(dialog);
        mainLayout->setObjectName(QString::fromUtf8("mainLayout"));
        mainLayout->setContentsMargins(0, 0, 0, 0);
        mainLayout->setSpacing(0);

        headerLayoutWidget = new QWidget(dialog);
        headerLayoutWidget->setObjectName(QString::fromUtf8("headerLayoutWidget"));
        // Both heights are 56, which fixes the header's height, while 16777215 is Qt's value for
        // no limit on the width. Less the layout's margins of 4 above and below, 48 pixels remain
        // for the two lines of headerLabel.
        headerLayoutWidget->setMinimumSize(QSize(0, 56));
        headerLayoutWidget->setMaximumSize(QSize(16777215, 56));
        // Has a plain QWidget paint the background from its style sheet. The selector matches the
        // object name, so the two have to be renamed together or the picture is lost; it also
        // keeps the picture off the label and the list inside.
        headerLayoutWidget->setAttribute(Qt::WA_StyledBackground, true);
        headerLayoutWidget->setStyleSheet(QString::fromUtf8(
            "#headerLayoutWidget {background-image: url(:/vellumo/resources/Icons for Vellumo/BlueTopLine.png); "
            "background-repeat: no-repeat;}"));
        headerLayout = new QHBoxLayout(headerLayoutWidget);
        headerLayout->setObjectName(QString::fromUtf8("headerLayout"));
        headerLayout->setContentsMargins(12, 4, 12, 4);
        headerLabel = new QLabel(headerLayoutWidget);
        headerLabel->setObjectName(QString::fromUtf8("headerLabel"));
        headerLabel->setStyleSheet(QString::fromUtf8("color: white; background: transparent;"));
        headerLayout->addWidget(headerLabel);
        headerLayout->addStretch();
        // Gets no items here. Adding the first one after setupUi moves the current index from -1
        // to 0, and that change can already reach a slot connected by name.
        localeCombo = new QComboBox(headerLayoutWidget);
        localeCombo->setObjectName(QString::fromUtf8("localeCombo"));
        localeCombo->setMinimumWidth(130);
        headerLayout->addWidget(localeCombo);
        mainLayout->addWidget(headerLayoutWidget);

        middleLayout = new QHBoxLayout();
        middleLayout->setObjectName(QString::fromUtf8("middleLayout"));
        // The header takes 56 and the bottom strip at least 36 of the 415 pixels, so at most 323
        // are left for this part, and 307 for its columns after the margins of 8 above and below.
        middleLayout->setContentsMargins(12, 8, 12, 8);
        middleLayout->setSpacing(16);

        settingsWidget = new QWidget(dialog);
        settingsWidget->setObjectName(QString::fromUtf8("settingsWidget"));
        settingsWidget->setMaximumSize(QSize(16777215, 378));
        settingsLayout = new QVBoxLayout(settingsWidget);
        settingsLayout->setObjectName(QString::fromUtf8("settingsLayout"));
        settingsLayout->setContentsMargins(0, 0, 0, 0);

        speedOptionsContainer = new QFrame(settingsWidget);
        speedOptionsContainer->setObjectName(QString::fromUtf8("speedOptionsContainer"));
        speedLayout = new QVBoxLayout(speedOptionsContainer);
        speedLayout->setObjectName(QString::fromUtf8("speedLayout"));
        speedLayout->setContentsMargins(0, 0, 0, 0);
        speedLayout->setSpacing(4);
        labelMax = new QLabel(speedOptionsContainer);
        labelMax->setObjectName(QString::fromUtf8("labelMax"));
        speedLayout->addWidget(labelMax);
        // None of the three speed buttons is checked here, nor is either of the two update buttons
        // further down, so both groups start without a choice until code or the user makes one.
        defaultSpeedRadio = new QRadioButton(speedOptionsContainer);
        defaultSpeedRadio->setObjectName(QString::fromUtf8("defaultSpeedRadio"));
        speedLayout->addWidget(defaultSpeedRadio);
        maxSpeedRadio = new QRadioButton(speedOptionsContainer);
        maxSpeedRadio->setObjectName(QString::fromUtf8("maxSpeedRadio"));
        speedLayout->addWidget(maxSpeedRadio);
        customSpeedLayout = new QHBoxLayout();
        customSpeedLayout->setObjectName(QString::fromUtf8("customSpeedLayout"));
        customSpeedRadio = new QRadioButton(speedOptionsContainer);
        customSpeedRadio->setObjectName(QString::fromUtf8("customSpeedRadio"));
        customSpeedLayout->addWidget(customSpeedRadio);
        customSpeedEdit = new QLineEdit(speedOptionsContainer);
        customSpeedEdit->setObjectName(QString::fromUtf8("customSpeedEdit"));
        customSpeedEdit->setMaximumSize(QSize(50, 16777215));
        // Six characters hold at most 999999. The limit counts characters of any kind and allows
        // an empty field, so the text has to be checked when it is turned into a number.
        customSpeedEdit->setMaxLength(6);
        customSpeedEdit->setText(QString::fromUtf8("250"));
        customSpeedLayout->addWidget(customSpeedEdit);
        labelKbps = new QLabel(speedOptionsContainer);
        labelKbps->setObjectName(QString::fromUtf8("labelKbps"));
        customSpeedLayout->addWidget(labelKbps);
        customSpeedLayout->addStretch();
        speedLayout->addLayout(customSpeedLayout);
        settingsLayout->addWidget(speedOptionsContainer);

        schedulerContainer = new QFrame(settingsWidget);
        schedulerContainer->setObjectName(QString::fromUtf8("schedulerContainer"));
        schedulerLayout = new QVBoxLayout(schedulerContainer);
        schedulerLayout->setObjectName(QString::fromUtf8("schedulerLayout"));
        schedulerLayout->setContentsMargins(0, 8, 0, 0);
        schedulerLayout->setSpacing(4);
        labelScheduler = new QLabel(schedulerContainer);
        labelScheduler->setObjectName(QString::fromUtf8("labelScheduler"));
        schedulerLayout->addWidget(labelScheduler);
        labelSchedulerDesc = new QLabel(schedulerContainer);
        labelSchedulerDesc->setObjectName(QString::fromUtf8("labelSchedulerDesc"));
        labelSchedulerDesc->setWordWrap(true);
        schedulerLayout->addWidget(labelSchedulerDesc);
        useSchedulerCheckbox = new QCheckBox(schedulerContainer);
        useSchedulerCheckbox->setObjectName(QString::fromUtf8("useSchedulerCheckbox"));
        schedulerLayout->addWidget(useSchedulerCheckbox);
        dailyLayout = new QHBoxLayout();
        dailyLayout->setObjectName(QString::fromUtf8("dailyLayout"));
        dailyRadio = new QRadioButton(schedulerContainer);
        dailyRadio->setObjectName(QString::fromUtf8("dailyRadio"));
        // Daily is the starting choice, and the two weekly lists below are disabled to match. No
        // connection made in this form enables them, so code that switches to weeklyRadio has to
        // enable weeklyDayCombo and weeklyTimeCombo as well.
        dailyRadio->setChecked(true);
        dailyRadio->setMinimumWidth(70);
        dailyLayout->addWidget(dailyRadio);
        dailyTimeCombo = new QComboBox(schedulerContainer);
        dailyTimeCombo->setObjectName(QString::fromUtf8("dailyTimeCombo"));
        dailyLayout->addWidget(dailyTimeCombo);
        dailyLayout->addStretch();
        schedulerLayout->addLayout(dailyLayout);
        weeklyLayout = new QHBoxLayout();
        weeklyLayout->setObjectName(QString::fromUtf8("weeklyLayout"));
        weeklyRadio = new QRadioButton(schedulerContainer);
        weeklyRadio->setObjectName(QString::fromUtf8("weeklyRadio"));
        weeklyRadio->setMinimumWidth(70);
        weeklyLayout->addWidget(weeklyRadio);
        weeklyDayCombo = new QComboBox(schedulerContainer);
        weeklyDayCombo->setObjectName(QString::fromUtf8("weeklyDayCombo"));
        weeklyDayCombo->setEnabled(false);
        weeklyLayout->addWidget(weeklyDayCombo);
        weeklyTimeCombo = new QComboBox(schedulerContainer);
        weeklyTimeCombo->setObjectName(QString::fromUtf8("weeklyTimeCombo"));
        weeklyTimeCombo->setEnabled(false);
        weeklyLayout->addWidget(weeklyTimeCombo);
        weeklyLayout->addStretch();
        schedulerLayout->addLayout(weeklyLayout);
        // Adds the 24 full hours to both lists in order, so an item's index is its hour and can be
        // used without parsing the text. The number is padded with a zero to two digits: hour 7
        // gives "07:00" at index 7, hour 23 gives "23:00" at index 23.
        for (int hour = 0; hour < 24; ++hour) {
            const QString time = QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0'));
            dailyTimeCombo->addItem(time);
            weeklyTimeCombo->addItem(time);
        }
        settingsLayout->addWidget(schedulerContainer);
        // Takes the spare height, so that the speed and schedule groups stay together at the top
        // of the column instead of being spread over it.
        settingsLayout->addStretch();
        middleLayout->addWidget(settingsWidget);

        rightLayout = new QVBoxLayout();
        rightLayout->setObjectName(QString::fromUtf8("rightLayout"));
        rightLayout->setSpacing(4);
        autoupdateoption = new QFrame(dialog);
        autoupdateoption->setObjectName(QString::fromUtf8("autoupdateoption"));
        autoupdateLayout = new QVBoxLayout(autoupdateoption);
        autoupdateLayout->setObjectName(QString::fromUtf8("autoupdateLayout"));
        autoupdateLayout->setContentsMargins(0, 0, 0, 0);
        autoupdateLayout->setSpacing(4);
        lblAutomaticUpdates = new QLabel(autoupdateoption);
        lblAutomaticUpdates->setObjectName(QString::fromUtf8("lblAutomaticUpdates"));
        autoupdateLayout->addWidget(lblAutomaticUpdates);
        automaticRadio = new QRadioButton(autoupdateoption);
        automaticRadio->setObjectName(QString::fromUtf8("automaticRadio"));
        autoupdateLayout->addWidget(automaticRadio);
        notifyRadio = new QRadioButton(autoupdateoption);
        notifyRadio->setObjectName(QString::fromUtf8("notifyRadio"));
        autoupdateLayout->addWidget(notifyRadio);
        rightLayout->addWidget(autoupdateoption);

        frame = new QFrame(dialog);
        frame->setObjectName(QString::fromUtf8("frame"));
        frame->setMaximumSize(QSize(16777215, 50));
        autostartLayout = new QVBoxLayout(frame);
        autostartLayout->setObjectName(QString::fromUtf8("autostartLayout"));
        autostartLayout->setContentsMargins(0, 0, 0, 0);
        autostartLayout->setSpacing(4);
        labelAutostart = new QLabel(frame);
        labelAutostart->setObjectName(QString::fromUtf8("labelAutostart"));
        autostartLayout->addWidget(labelAutostart);
        autostartCheck = new QCheckBox(frame);
        autostartCheck->setObjectName(QString::fromUtf8("autostartCheck"));
        autostartLayout->addWidget(autostartCheck);
        rightLayout->addWidget(frame);

        labelNotification = new QLabel(dialog);
        labelNotification->setObjectName(QString::fromUtf8("labelNotification"));
        rightLayout->addWidget(labelNotification);
        balloonHiddenCheckbox = new QCheckBox(dialog);
        balloonHiddenCheckbox->setObjectName(QString::fromUtf8("balloonHiddenCheckbox"));
        rightLayout->addWidget(balloonHiddenCheckbox);

        statWidget = new QWidget(dialog);
        statWidget->setObjectName(QString::fromUtf8("statWidget"));
        statWidget->setMaximumSize(QSize(16777215, 378));
        statWidget->setAttribute(Qt::WA_StyledBackground, true);
        // The gradient runs from y 1, the bottom edge, to y 0, the top edge: light blue below,
        // fading to the same white as the dialog above.
        statWidget->setStyleSheet(
            QString::fromUtf8("#statWidget {background-color: qlineargradient(spread:pad, x1:0, y1:1, x2:0, y2:0, "
                              "stop:0 rgba(214, 232, 250, 255), stop:1 rgba(255, 255, 255, 255));}"));
        statLayout = new QVBoxLayout(statWidget);
        statLayout->setObjectName(QString::fromUtf8("statLayout"));
        statLayout->setContentsMargins(8, 8, 8, 8);
        statLayout->setSpacing(4);
        statisticsLabel = new QLabel(statWidget);
        statisticsLabel->setObjectName(QString::fromUtf8("statisticsLabel"));
        statLayout->addWidget(statisticsLabel);
        driveSpaceLabel = new QLabel(statWidget);
        driveSpaceLabel->setObjectName(QString::fromUtf8("driveSpaceLabel"));
        statLayout->addWidget(driveSpaceLabel);
        driveSpaceProgressLayout = new QHBoxLayout();
        driveSpaceProgressLayout->setObjectName(QString::fromUtf8("driveSpaceProgressLayout"));
        statLayout->addLayout(driveSpaceProgressLayout);
        computernumberLabel = new QLabel(statWidget);
        computernumberLabel->setObjectName(QString::fromUtf8("computernumberLabel"));
        statLayout->addWidget(computernumberLabel);
        statLayout->addStretch();
        rightLayout->addWidget(statWidget);
        middleLayout->addLayout(rightLayout);
        mainLayout->addLayout(middleLayout);

        bottomLayoutWidget = new QWidget(dialog);
        bottomLayoutWidget->setObjectName(QString::fromUtf8("bottomLayoutWidget"));
        bottomLayoutWidget->setMinimumSize(QSize(0, 36));
        bottomLayoutWidget->setAttribute(Qt::WA_StyledBackground, true);
        // An alpha of 178 out of 255 is about 70 percent black; over the dialog's white this gives
        // a dark grey of 77 in each colour channel.
        bottomLayoutWidget->setStyleSheet(
            QString::fromUtf8("#bottomLayoutWidget {background-color: rgba(0, 0, 0, 178);}"));
        bottomLayout = new QHBoxLayout(bottomLayoutWidget);
        bottomLayout->setObjectName(QString::fromUtf8("bottomLayout"));
        bottomLayout->setContentsMargins(12, 4, 12, 4);
        btnAddStorage = new QToolButton(bottomLayoutWidget);
        btnAddStorage->setObjectName(QString::fromUtf8("btnAddStorage"));
        btnAddStorage->setCursor(QCursor(Qt::PointingHandCursor));
        btnAddStorage->setIcon(QIcon(QString::fromUtf8(":/resources/add_white.png")));
        btnAddStorage->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        bottomLayout->addWidget(btnAddStorage);
        bottomLayout->addStretch();
        applyButton = new QPushButton(bottomLayoutWidget);
        applyButton->setObjectName(QString::fromUtf8("applyButton"));
        applyButton->setCursor(QCursor(Qt::PointingHandCursor));
        applyButton->setMinimumSize(QSize(90, 0));
        applyButton->setStyleSheet(
            QString::fromUtf8("QPushButton {background-color: #408BE7; color: white; border: none; border-radius: "
                              "2px; padding: 4px 15px;}\nQPushButton:hover {background-color: #63A0EB;}"));
        bottomLayout->addWidget(applyButton);
        cancelButton = new QPushButton(bottomLayoutWidget);
        cancelButton->setObjectName(QString::fromUtf8("cancelButton"));
        cancelButton->setStyleSheet(QString::fromUtf8(
            "QPushButton {background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #FFD34E, stop:1 #FF8C00); "
            "color: #333; border: none; border-radius: 2px; padding: 4px 15px;}"));
        bottomLayout->addWidget(cancelButton);
        mainLayout->addWidget(bottomLayoutWidget);

        // The texts come first, so that filling weeklyDayCombo does not yet reach a slot connected
        // by name. The connecting step finds the dialog's children by object name and therefore
        // has to follow the creation of the widgets.
        retranslateUi(dialog);
        QMetaObject::connectSlotsByName(dialog);
    }

    // Can be called again after a language change. A text is looked up by the context "Options"
    // and its English wording, so changing either, even the space at the end of "Max (Default no
    // limit) ", loses the translation until the translation files follow. Where none is found, the
    // English text is shown.
    void retranslateUi(QDialog* dialog)
    {
        dialog->setWindowTitle(QCoreApplication::translate("Options", "Application Settings", nullptr));
        headerLabel->setText(
            QCoreApplication::translate("Options", "Configure Vellumo\n- Changes are updated automatically", nullptr));
        labelMax->setText(QCoreApplication::translate("Options", "Max upload speed", nullptr));
        defaultSpeedRadio->setText(QCoreApplication::translate("Options", "Min (250 kB/s)", nullptr));
        maxSpeedRadio->setText(QCoreApplication::translate("Options", "Max (Default no limit) ", nullptr));
        customSpeedRadio->setText(QCoreApplication::translate("Options", "Custom", nullptr));
        labelKbps->setText(QCoreApplication::translate("Options", "kB/s", nullptr));
        labelScheduler->setText(QCoreApplication::translate("Options", "Scheduler", nullptr));
        labelSchedulerDesc->setText(QCoreApplication::translate(
            "Options", "Decide how often the application should check for new files to sync.", nullptr));
        useSchedulerCheckbox->setText(QCoreApplication::translate("Options", "Use scheduler", nullptr));
        dailyRadio->setText(QCoreApplication::translate("Options", "Daily", nullptr));
        weeklyRadio->setText(QCoreApplication::translate("Options", "Weekly", nullptr));
        // Without clear() a repeated call would add seven more days. It also drops the selection:
        // Friday at index 4 goes to -1 and then, once the days are back, to Monday at 0. On later
        // calls slots connected by name see these changes, and the caller has to save the index
        // before and set it again after.
        weeklyDayCombo->clear();
        weeklyDayCombo->insertItems(0,
            QStringList() << QCoreApplication::translate("Options", "Monday", nullptr)
                          << QCoreApplication::translate("Options", "Tuesday", nullptr)
                          << QCoreApplication::translate("Options", "Wednesday", nullptr)
                          << QCoreApplication::translate("Options", "Thursday", nullptr)
                          << QCoreApplication::translate("Options", "Friday", nullptr)
                          << QCoreApplication::translate("Options", "Saturday", nullptr)
                          << QCoreApplication::translate("Options", "Sunday", nullptr));
        lblAutomaticUpdates->setText(QCoreApplication::translate("Options", "Automatic Updates", nullptr));
        automaticRadio->setText(QCoreApplication::translate("Options", "Automatic (recommended)", nullptr));
        notifyRadio->setText(QCoreApplication::translate("Options", "Notify me when an update is available.", nullptr));
        labelAutostart->setText(QCoreApplication::translate("Options", "Autostart", nullptr));
        autostartCheck->setText(
            QCoreApplication::translate("Options", "Start Vellumo when I login to the computer", nullptr));
        labelNotification->setText(QCoreApplication::translate("Options", "Notification Balloon", nullptr));
        balloonHiddenCheckbox->setText(QCoreApplication::translate("Options", "Don't show tray balloon", nullptr));
        statisticsLabel->setText(QCoreApplication::translate("Options", "Usage", nullptr));
        // This placeholder and the empty text of computernumberLabel replace whatever was shown at
        // run time, so both values have to be written again after each call.
        driveSpaceLabel->setText(QCoreApplication::translate("Options", "Space left label", nullptr));
        computernumberLabel->setText(QString());
        btnAddStorage->setText(QCoreApplication::translate("Options", "Add more storage space", nullptr));
        applyButton->setText(QCoreApplication::translate("Options", "Close", nullptr));
        cancelButton->setText(QCoreApplication::translate("Options", "Cancel", nullptr));
    }
};

namespace Ui {
// Adds nothing to the form. The name inside namespace Ui lets a dialog's header forward declare
// the class and hold a pointer to it, without including these widget headers.
class Options : public Ui_Options { };
}

#endif // VELLUMO_UI_DIALOGS_UI_OPTIONS_H

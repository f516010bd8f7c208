/*
 * Shows the program's settings in one dialog and reports changes to its owner, which reads the new
 * values back through the getters. Slots named on_..._clicked and the like are connected by
 * setupUi, so whether a setter reports depends on the signal its change sets off: setChecked on a
 * radio is silent here, while a click, a toggle or a new combo index is not. The device count
 * comes from two requests in a row, first for the Devices folder's id and then for its contents,
 * tied to this window by m_carrier and m_listing.
 */
#include "ui/dialogs/options.h"

#include "core/clouddrive.h"
#include "core/cloudprofile.h"
#include "core/utility.h"
#include "service/vellumorequest.h"
#include "service/vellumounthreaded.h"
#include "store/snapshotentry.h"
#include "ui/dialogs/ui_options.h"
#include "ui/views/prompt.h"
#include "ui/views/transferprogress.h"
#include "ui/views/utility_style.h"
#include "ui/views/webaddress.h"

#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalBlocker>
#include <QUrl>

// Has to stay outside the unnamed namespace, where Q_INIT_RESOURCE would not link.
static void initDialogResources() { Q_INIT_RESOURCE(dialogs); }

namespace {

// A small window high on the screen would put the dialog's top (and its title bar) above the screen's edge, where
// nothing can reach it without a window manager: the frame is kept inside the screen's available area.
QPoint onScreen(const QRect& frame, const QWidget* anchor)
{
    const QScreen* screen = anchor->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return frame.topLeft();
    // QRect::right() is the last pixel inside, hence the + 1. On an area 1920 wide starting at 0,
    // a frame 500 wide at x 1600 moves to 1919 + 1 - 500 = 1420. The outer qMax gives the left and
    // top edges the last word, so a frame larger than the area keeps its top left corner, and with
    // it the title bar, in view.
    const QRect area = screen->availableGeometry();
    const int x = qMax(area.left(), qMin(frame.x(), area.right() + 1 - frame.width()));
    const int y = qMax(area.top(), qMin(frame.y(), area.bottom() + 1 - frame.height()));
    return QPoint(x, y);
}

}

Options::Options(VellumoUnthreaded* client, FiletypeRatio* ratio, const QString& appFolder, QWidget* parent)
    : QDialog(parent)
    , m_ui(new Ui_Options)
    , m_client(client)
    , m_storageBar(new TransferProgress(false, false))
    , m_ratio(ratio)
    , m_appFolder(appFolder)
{
    initDialogResources();
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    m_ui->setupUi(this);
    if (parent) {
        // With the parent's centre at (300, 200) this asks for (50, -50), which onScreen lifts to
        // (50, 0) when the area starts at (0, 0). The frame's size is not known yet, so showEvent
        // checks the place again.
        const QPoint centre = parent->geometry().center();
        move(onScreen(QRect(QPoint(centre.x() - 250, centre.y() - 250), size()), parent));
    }

    m_ui->headerLabel->setFont(StyleFont::tahoma(11));
    m_ui->btnAddStorage->setFont(StyleFont::tahoma(14));
    m_ui->btnAddStorage->setStyleSheet(
        QStringLiteral("QToolButton {color: white; border: none; background: transparent;}\n"
                       "QToolButton:hover {text-decoration: underline;}"));
    m_ui->btnAddStorage->setIconSize(QPixmap(QStringLiteral(":/resources/add_white.png")).size());
    m_ui->statisticsLabel->setFont(StyleFont::tahoma(12, true));
    m_ui->driveSpaceLabel->setFont(StyleFont::tahoma(11));
    m_ui->computernumberLabel->setFont(StyleFont::tahoma(11));
    for (QLabel* title : { m_ui->labelScheduler, m_ui->labelMax, m_ui->labelAutostart, m_ui->lblAutomaticUpdates,
             m_ui->labelNotification })
        title->setFont(StyleFont::tahoma(13, true));
    for (QWidget* control : std::initializer_list<QWidget*> { m_ui->localeCombo, m_ui->defaultSpeedRadio,
             m_ui->maxSpeedRadio, m_ui->customSpeedRadio, m_ui->customSpeedEdit, m_ui->labelKbps,
             m_ui->labelSchedulerDesc, m_ui->useSchedulerCheckbox, m_ui->dailyRadio, m_ui->dailyTimeCombo,
             m_ui->weeklyRadio, m_ui->weeklyDayCombo, m_ui->weeklyTimeCombo, m_ui->automaticRadio, m_ui->notifyRadio,
             m_ui->autostartCheck, m_ui->balloonHiddenCheckbox, m_ui->applyButton, m_ui->cancelButton })
        control->setFont(StyleFont::tahoma(11));

    // The bar was made without a parent; from here on the dialog owns it and deletes it.
    m_storageBar->setParent(this);
    m_ui->driveSpaceProgressLayout->addWidget(m_storageBar);
    m_ui->cancelButton->hide();
    // These radios carry the AutoUpdateType values but offer the menu icon's colours: "Black and
    // white" reads back as AutomaticUpdate, "Blue and white" as NotifyUpdate.
    m_ui->automaticRadio->setText(tr("Black and white"));
    m_ui->notifyRadio->setText(tr("Blue and white"));
    connect(m_ui->btnAddStorage, &QToolButton::clicked, this, &Options::onAddStorage);
    fillLanguages();
}

Options::~Options()
{
    // Comes before the form is deleted, since an answer arriving later would write to labels that
    // are gone.
    dropListing();
    delete m_ui;
}

void Options::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The frame around the dialog is known only once it is shown.
    const QPoint kept = onScreen(frameGeometry(), this);
    // For a window pos() includes the frame, so it compares directly with the corner that onScreen
    // returns.
    if (kept != pos())
        move(kept);
}

void Options::fillLanguages()
{
    // The first item added moves the index from -1 to 0, which would run the combo's slot and
    // report a language nobody chose.
    const QSignalBlocker blocker(m_ui->localeCombo);
    m_ui->localeCombo->clear();
    // English needs no translation file and stands first, so the list is never empty and index 0
    // is a sound fallback.
    m_ui->localeCombo->addItem(QStringLiteral("English"));
    const QDir locale(m_appFolder + QStringLiteral("/locale"));
    if (!locale.exists())
        return;
    // By name, so that the list reads the same on every file system.
    for (const QFileInfo& file : locale.entryInfoList(QDir::Files, QDir::Name)) {
        // "de.qm" is cut to "de" and listed by its language name; files without ".qm" and codes
        // without a name are left out.
        const QString name = file.fileName();
        const int at = name.indexOf(QStringLiteral(".qm"));
        if (at < 0)
            continue;
        const QString language = Utility::getLanguageName(name.left(at));
        if (!language.isEmpty())
            m_ui->localeCombo->addItem(language);
    }
}

bool Options::isDaily() const { return m_ui->dailyRadio->isChecked(); }

int Options::getTimeIndex() const
{
    // Without the daily radio checked the weekly time counts, even if neither radio is.
    return m_ui->dailyRadio->isChecked() ? m_ui->dailyTimeCombo->currentIndex() : m_ui->weeklyTimeCombo->currentIndex();
}

int Options::getDayIndex() const { return m_ui->weeklyDayCombo->currentIndex(); }

bool Options::useScheduler() const { return m_ui->useSchedulerCheckbox->isChecked(); }

Options::SpeedlimitType Options::getSpeedLimitType() const
{
    if (m_ui->maxSpeedRadio->isChecked())
        return MaxSpeed;
    if (m_ui->customSpeedRadio->isChecked())
        return CustomSpeed;
    if (m_ui->defaultSpeedRadio->isChecked())
        return DefaultSpeed;
    // With no radio checked the answer is the same as for the maximum.
    return MaxSpeed;
}

int Options::getCustomUploadSpeed() const
{
    // -1 stands for no custom speed: another radio is chosen or the text is not a number. The
    // range is not looked at here, so "0" gives 0; customSpeedInRange is the check for that.
    if (!m_ui->customSpeedRadio->isChecked())
        return -1;
    bool ok = false;
    const int speed = m_ui->customSpeedEdit->text().toInt(&ok, 10);
    return ok ? speed : -1;
}

Options::AutoUpdateType Options::getAutoUpdateType() const
{
    return m_ui->automaticRadio->isChecked() ? AutomaticUpdate : NotifyUpdate;
}

bool Options::isAutostartApp() const { return m_ui->autostartCheck->isChecked(); }

bool Options::isBalloonHidden() const { return m_ui->balloonHiddenCheckbox->isChecked(); }

QString Options::getLocale() const
{
    const QString code = Utility::getLanguageCode(m_ui->localeCombo->currentText());
    return code.isEmpty() ? QStringLiteral("en") : code;
}

void Options::setBalloonHidden(bool hidden) { m_ui->balloonHiddenCheckbox->setChecked(hidden); }

void Options::setDriveSpace(qint64 total, qint64 /*free*/, qint64 used, int deviceCount)
{
    // Kept so that changeEvent can write the sentence again in a new language.
    m_totalSpace = total;
    m_usedSpace = used;
    m_storageBar->setValues(total, used);
    showDriveSpace();
    // -1 leaves the device line as it is.
    if (deviceCount != -1)
        setDeviceCount(deviceCount);
}

void Options::showDriveSpace()
{
    // A negative total leaves the label's present text alone.
    if (m_totalSpace < 0)
        return;
    // Here arg with two strings fills the lowest placeholders first, so %2 takes the used space
    // and %3 the total, though there is no %1.
    m_ui->driveSpaceLabel->setText(
        tr("You are using %2 of %3")
            .arg(Utility::readableFileSize(double(m_usedSpace)), Utility::readableFileSize(double(m_totalSpace))));
}

void Options::setDeviceCount(int count)
{
    // 0 is shown as "(...)" instead of a number.
    m_ui->computernumberLabel->setText(count == 0 ? tr("You have (...) devices connected to Vellumo")
                                                  : tr("You have %1 devices connected to Vellumo").arg(count));
}

void Options::setScheduleTime(bool use, bool daily, int hourIndex, int dayIndex)
{
    // A change from off to on runs the toggled slot, which also ticks start at login; a caller
    // with its own value for that has to call setAutoStart afterwards.
    m_ui->useSchedulerCheckbox->setChecked(use);
    // A box that was already unticked sends no toggled signal, so the controls are disabled here
    // as well.
    if (!use) {
        for (QWidget* control : std::initializer_list<QWidget*> { m_ui->dailyRadio, m_ui->weeklyRadio,
                 m_ui->dailyTimeCombo, m_ui->weeklyTimeCombo, m_ui->weeklyDayCombo })
            control->setEnabled(false);
    }
    // A click on a disabled radio does nothing, so with the scheduler off the choice shown stays as it was.
    if (daily) {
        // A click, unlike setChecked, runs the radio's slot, which enables the matching lists and
        // reports. That report still carries the old time; each index that then changes reports
        // again, so the last report holds the full choice.
        m_ui->dailyRadio->click();
        m_ui->dailyTimeCombo->setCurrentIndex(hourIndex);
    } else {
        m_ui->weeklyRadio->click();
        m_ui->weeklyTimeCombo->setCurrentIndex(hourIndex);
        m_ui->weeklyDayCombo->setCurrentIndex(dayIndex);
    }
}

void Options::setThrottledSpeed(SpeedlimitType type, int customSpeed)
{
    // Nothing here is reported: the speed slots hang on clicked and editingFinished, which
    // setChecked and setText do not send.
    if (type == CustomSpeed) {
        m_ui->customSpeedRadio->setChecked(true);
        m_ui->customSpeedEdit->setText(QString::number(customSpeed));
        // A field left disabled by an earlier Min or Max would hold a custom speed nobody could change.
        m_ui->customSpeedEdit->setEnabled(true);
        return;
    }
    if (type == MaxSpeed)
        m_ui->maxSpeedRadio->setChecked(true);
    else
        m_ui->defaultSpeedRadio->setChecked(true);
    m_ui->customSpeedEdit->setEnabled(false);
}

void Options::setAutoStart(bool autostart) { m_ui->autostartCheck->setChecked(autostart); }

void Options::setLocale(const QString& code)
{
    {
        // Unblocked, the new index would run the combo's slot, which calls setLocale again.
        const QSignalBlocker blocker(m_ui->localeCombo);
        int index
            = m_ui->localeCombo->findText(Utility::getLanguageName(code), Qt::MatchExactly | Qt::MatchCaseSensitive);
        // A language that is not in the list falls back to English.
        if (index < 0)
            index = m_ui->localeCombo->findText(QStringLiteral("English"), Qt::MatchExactly | Qt::MatchCaseSensitive);
        m_ui->localeCombo->setCurrentIndex(qMax(index, 0));
    }
    // Sent even when the index did not change, and after the block has ended, so listeners read
    // the final choice through getLocale.
    emit updateLocaleSettings();
}

void Options::setAutoUpdateType(AutoUpdateType type)
{
    if (type == NotifyUpdate)
        m_ui->notifyRadio->setChecked(true);
    else if (type == AutomaticUpdate)
        m_ui->automaticRadio->setChecked(true);
    // The captions are written again even when the chosen radio stays the same;
    // on_localeCombo_currentIndexChanged relies on that.
    setTexts();
}

void Options::setTexts()
{
    // The same captions as in the constructor, needed again because retranslateUi puts the form's
    // own texts back.
    m_ui->automaticRadio->setText(tr("Black and white"));
    m_ui->notifyRadio->setText(tr("Blue and white"));
    m_ui->lblAutomaticUpdates->setText(tr("Choose menu icon"));
}

void Options::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    // Filling the weekday list again would fall back to Monday and report it; the day chosen stays, unreported.
    const int day = m_ui->weeklyDayCombo->currentIndex();
    {
        const QSignalBlocker blocker(m_ui->weeklyDayCombo);
        m_ui->retranslateUi(this);
        m_ui->weeklyDayCombo->setCurrentIndex(day);
    }
    // Comes after retranslateUi, which would overwrite the sentence with the form's text.
    showDriveSpace();
    setTexts();
}

bool Options::customSpeedInRange() const
{
    // An empty text, letters or a number too large for an int fail the conversion; 0 and negative
    // numbers fail the lower bound.
    bool ok = false;
    const int speed = m_ui->customSpeedEdit->text().toInt(&ok, 10);
    return ok && speed >= 1 && speed <= maxCustomSpeed;
}

void Options::on_defaultSpeedRadio_clicked()
{
    m_ui->customSpeedEdit->setEnabled(false);
    emit updateSpeedLimit();
}

void Options::on_maxSpeedRadio_clicked()
{
    m_ui->customSpeedEdit->setEnabled(false);
    emit updateSpeedLimit();
}

void Options::on_customSpeedRadio_clicked()
{
    m_ui->customSpeedEdit->setEnabled(true);
    // Focus and selection let the user type over the old number at once. If that number is out of
    // range, the report waits for on_customSpeedEdit_editingFinished.
    m_ui->customSpeedEdit->setFocus(Qt::OtherFocusReason);
    m_ui->customSpeedEdit->selectAll();
    if (customSpeedInRange())
        emit updateSpeedLimit();
}

void Options::on_customSpeedEdit_editingFinished()
{
    // Only a speed "Close" would accept reaches the owner; the rest waits for the user to mend it.
    if (m_ui->customSpeedRadio->isChecked() && customSpeedInRange())
        emit updateSpeedLimit();
}

void Options::on_useSchedulerCheckbox_toggled(bool checked)
{
    if (checked) {
        // Just the lists of the chosen radio are opened, so a time that does not count cannot be
        // edited. This slot hangs on toggled and so also runs when setScheduleTime changes the
        // box.
        m_ui->dailyRadio->setEnabled(true);
        m_ui->weeklyRadio->setEnabled(true);
        if (m_ui->dailyRadio->isChecked()) {
            m_ui->dailyTimeCombo->setEnabled(true);
            m_ui->weeklyDayCombo->setEnabled(false);
            m_ui->weeklyTimeCombo->setEnabled(false);
        } else if (m_ui->weeklyRadio->isChecked()) {
            m_ui->weeklyDayCombo->setEnabled(true);
            m_ui->weeklyTimeCombo->setEnabled(true);
            m_ui->dailyTimeCombo->setEnabled(false);
        }
        // A scheduled run needs the program running: start at login goes with the scheduler.
        m_ui->autostartCheck->setEnabled(true);
        // setChecked sends no clicked signal, so updateSettings is not emitted; the owner hears of
        // this tick through updateScheduleSettings below.
        m_ui->autostartCheck->setChecked(true);
    } else {
        for (QWidget* control : std::initializer_list<QWidget*> { m_ui->dailyRadio, m_ui->weeklyRadio,
                 m_ui->dailyTimeCombo, m_ui->weeklyTimeCombo, m_ui->weeklyDayCombo })
            control->setEnabled(false);
        // Turning the scheduler off leaves the start at login as it was, free for the user to
        // change.
        m_ui->autostartCheck->setEnabled(true);
    }
    emit updateScheduleSettings();
}

void Options::on_dailyRadio_clicked()
{
    // setScheduleTime comes through here too, by clicking the radio.
    if (m_ui->dailyRadio->isChecked()) {
        m_ui->dailyTimeCombo->setEnabled(true);
        m_ui->weeklyDayCombo->setEnabled(false);
        m_ui->weeklyTimeCombo->setEnabled(false);
    }
    emit updateScheduleSettings();
}

void Options::on_weeklyRadio_clicked()
{
    if (m_ui->weeklyRadio->isChecked()) {
        m_ui->weeklyDayCombo->setEnabled(true);
        m_ui->weeklyTimeCombo->setEnabled(true);
        m_ui->dailyTimeCombo->setEnabled(false);
    }
    emit updateScheduleSettings();
}

void Options::on_notifyRadio_clicked() { emit updateAutoUpdateSetting(); }

void Options::on_automaticRadio_clicked() { emit updateAutoUpdateSetting(); }

void Options::onAddStorage()
{
    // The language code is the first part of the path: with German chosen, "de/pricing" follows
    // the site's root.
    QDesktopServices::openUrl(QUrl(WebAddress::root(m_client) + getLocale() + QStringLiteral("/pricing?o=cs_s_b")));
}

void Options::on_cancelButton_clicked() { reject(); }

void Options::on_applyButton_clicked()
{
    // The other speed choices ignore the number field, so its text cannot keep the dialog open.
    if (!m_ui->customSpeedRadio->isChecked()) {
        accept();
        return;
    }
    bool ok = false;
    const int speed = m_ui->customSpeedEdit->text().toInt(&ok, 10);
    if (ok && speed >= 1 && speed <= maxCustomSpeed) {
        accept();
        return;
    }
    // A number above the limit that still fits an int gets the limit named. "99999999999"
    // overflows, ok is false, and the general message appears, as for "abc" or "0". Either way the
    // dialog stays open with the field selected.
    const QString text = ok && speed > maxCustomSpeed
        ? tr("The maximum allowed speed limit is %1.").arg(maxCustomSpeed)
        : tr("Please enter a valid custom speed limit (positive integer value).");
    Prompt::message(this, QMessageBox::Information, tr("Invalid custom speed limit"), text, QMessageBox::Ok);
    m_ui->customSpeedEdit->setFocus(Qt::OtherFocusReason);
    m_ui->customSpeedEdit->selectAll();
}

void Options::on_localeCombo_currentIndexChanged(int)
{
    // Selects the same item again without a signal; what counts is the updateLocaleSettings it
    // emits.
    setLocale(getLocale());
    // Keeps the chosen radio and serves to write its captions anew, in the new language if the
    // owner has loaded it during the signal above.
    setAutoUpdateType(m_ui->automaticRadio->isChecked() ? AutomaticUpdate : NotifyUpdate);
}

void Options::on_dailyTimeCombo_currentIndexChanged(int) { emit updateScheduleSettings(); }

void Options::on_weeklyDayCombo_currentIndexChanged(int index)
{
    qDebug() << "Weekly day index->" << index;
    emit updateScheduleSettings();
}

void Options::on_weeklyTimeCombo_currentIndexChanged(int) { emit updateScheduleSettings(); }

void Options::on_autostartCheck_clicked() { emit updateSettings(); }

void Options::on_balloonHiddenCheckbox_clicked() { emit updateBalloonSettings(); }

void Options::updateDeviceList()
{
    m_devicesFolderPath = QStringLiteral("lib://Devices");
    CloudDrive* drive = CloudProfile::getInstance()->getDriveByName(QStringLiteral("lib"));
    // Without the drive or the client there is nothing to ask, and the count is set to 1.
    if (!drive || !m_client) {
        setDeviceCount(1);
        return;
    }
    // A second call while a listing runs stops the first one; otherwise its connections would
    // double and its carrier would be lost.
    dropListing();
    connect(m_client, qOverload<QDomElement, SnapshotEntry*, QString>(&VellumoUnthreaded::folderFolderList), this,
        &Options::onFolderFolderList);
    // A failure names no carrier: only the one of this window's own request is taken.
    connect(m_client, &VellumoUnthreaded::folderListFailed, this, &Options::onListingFailed);
    // The carrier is this window's mark on the request: the answer slots compare its pointer to
    // tell their own answers from those to other listings.
    m_carrier = new SnapshotEntry(nullptr, QStringLiteral("temp"), QStringLiteral("temp"));
    m_listing
        = m_client->listFolderFolders(QStringLiteral("folderpath/") + drive->getFolderId() + QStringLiteral("/Devices"),
            m_carrier, drive->getName(), QString(), QStringLiteral("false"));
}

void Options::disconnectListings()
{
    if (!m_client)
        return;
    // Cutting a connection that was not made does nothing, so this may be called at either stage
    // of the listing.
    disconnect(m_client, qOverload<QDomElement, SnapshotEntry*, QString>(&VellumoUnthreaded::folderFolderList), this,
        &Options::onFolderFolderList);
    disconnect(m_client, qOverload<QDomElement, SnapshotEntry*, int, int, int, QString>(&VellumoUnthreaded::folderList),
        this, &Options::onFolderList);
    disconnect(m_client, &VellumoUnthreaded::folderListFailed, this, &Options::onListingFailed);
}

void Options::releaseListing()
{
    // This runs inside slots called while the request is still being handled, so its deletion
    // waits for the event loop.
    if (m_listing)
        m_listing->deleteLater();
    m_listing = nullptr;
    delete m_carrier;
    m_carrier = nullptr;
}

void Options::dropListing()
{
    // For a listing that may still be running: connections go first, so whatever stopping the
    // request sets off does not reach this window. releaseListing is for one that has been
    // answered or has failed.
    disconnectListings();
    // Stopped first, so that no answer can name the carrier once it is gone.
    if (m_listing && m_client)
        m_client->abortRequest(m_listing);
    m_listing = nullptr;
    delete m_carrier;
    m_carrier = nullptr;
}

void Options::onListingFailed(
    bool internetConnectionLost, bool driveNotFound, bool authenticationFailure, bool notFound)
{
    // If another window's listing fails while this one waits, the request being dispatched is not
    // m_listing and the failure is passed over.
    if (!m_listing || !m_client || m_client->getDispatchingRequest() != m_listing)
        return;
    onFolderListFailed(internetConnectionLost, driveNotFound, authenticationFailure, notFound);
}

void Options::onFolderFolderList(QDomElement element, SnapshotEntry* carrier, QString)
{
    // The client is shared: answers to other listings carry their own carriers.
    if (!carrier || carrier != m_carrier)
        return;
    disconnect(m_client, qOverload<QDomElement, SnapshotEntry*, QString>(&VellumoUnthreaded::folderFolderList), this,
        &Options::onFolderFolderList);
    // The first request is done with, but its carrier lives on to mark the second.
    if (m_listing)
        m_listing->deleteLater();
    m_listing = nullptr;
    QString id;
    // Searches at any depth and takes the first folder named exactly "Devices" that the document
    // holds.
    const QDomNodeList folders = element.elementsByTagName(QStringLiteral("fs:folder"));
    for (int i = 0; i < folders.size(); ++i) {
        const QDomElement folder = folders.at(i).toElement();
        if (folder.attribute(QStringLiteral("name")) == QLatin1String("Devices")) {
            id = folder.attribute(QStringLiteral("id"));
            break;
        }
    }
    // No such folder, or one without an id, ends the search with a count of 1.
    if (id.isEmpty()) {
        disconnectListings();
        releaseListing();
        setDeviceCount(1);
        return;
    }
    connect(m_client, qOverload<QDomElement, SnapshotEntry*, int, int, int, QString>(&VellumoUnthreaded::folderList),
        this, &Options::onFolderList);
    // folderListFailed is still connected, so a failure of this second request also ends in
    // onListingFailed, which compares with the new m_listing.
    m_listing = m_client->listFolderFiles(id, carrier, 0, 1000, QStringLiteral("queryFolder"));
}

void Options::onFolderList(QDomElement, SnapshotEntry* carrier, int totalResult, int, int, QString)
{
    if (!carrier || carrier != m_carrier)
        return;
    disconnectListings();
    releaseListing();
    // The count is the total the client reports; the element itself is not read.
    setDeviceCount(totalResult);
}

void Options::onFolderListFailed(bool, bool, bool, bool)
{
    // The kind of failure makes no difference: the listing is cleared away and the count becomes
    // 1.
    disconnectListings();
    releaseListing();
    setDeviceCount(1);
}

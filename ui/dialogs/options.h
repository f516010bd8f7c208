#ifndef VELLUMO_UI_DIALOGS_OPTIONS_H
#define VELLUMO_UI_DIALOGS_OPTIONS_H

#include <QDialog>
#include <QDomElement>
#include <QPointer>
#include <QString>

class FiletypeRatio;
class SnapshotEntry;
class TransferProgress;
class Ui_Options;
class VellumoRequest;
class VellumoUnthreaded;

// The application settings window. It stores nothing: each change the user makes is reported at once by one of
// six signals, and the owner reads the new value through the getters and stores and applies it. "Close" only
// checks the custom speed and hides the window; the owner keeps the object and fills it again before each show.
class Options : public QDialog {
    Q_OBJECT
public:
    enum SpeedlimitType { DefaultSpeed = 0, MaxSpeed = 1, CustomSpeed = 2 };
    // The two-choice setting, used for the menu icon: 0 black and white, 1 blue and white.
    enum AutoUpdateType { AutomaticUpdate = 0, NotifyUpdate = 1 };

    static const int maxCustomSpeed = 100000; // kB/s

    // The parent is where the window places itself; the client serves only the device count.
    Options(VellumoUnthreaded* client, FiletypeRatio* ratio, const QString& appFolder, QWidget* parent);
    ~Options() override;

    bool isDaily() const;
    int getTimeIndex() const;
    int getDayIndex() const;
    bool useScheduler() const;
    SpeedlimitType getSpeedLimitType() const;
    int getCustomUploadSpeed() const;
    AutoUpdateType getAutoUpdateType() const;
    bool isAutostartApp() const;
    bool isBalloonHidden() const;
    QString getLocale() const;

    // The owner calls these before each show, in this order, with its signal connections already made.
    void setBalloonHidden(bool hidden);
    void setDriveSpace(qint64 total, qint64 free, qint64 used, int deviceCount);
    void setScheduleTime(bool useScheduler, bool daily, int hourIndex, int dayIndex);
    void setThrottledSpeed(SpeedlimitType type, int customSpeed);
    void setAutoStart(bool autostart);
    void setLocale(const QString& code);
    void setAutoUpdateType(AutoUpdateType type);
    void setDeviceCount(int count);

    // Counts the documents of the library drive's "Devices" folder through the client; nothing calls it, as the
    // owner supplies the count itself.
    void updateDeviceList();
    FiletypeRatio* getRatio() const { return m_ratio; }

    // The test seam: the folder updateDeviceList lists, and the bar that shows the drive's space.
    QString getDevicesFolderPath() const { return m_devicesFolderPath; }
    TransferProgress* storageBar() const { return m_storageBar; }

public slots:
    void onFolderFolderList(QDomElement element, SnapshotEntry* carrier, QString folderId);
    void onFolderList(QDomElement element, SnapshotEntry* carrier, int totalResult, int startIndex, int itemsPerPage,
        QString folderId);
    void onFolderListFailed(bool internetConnectionLost, bool driveNotFound, bool authenticationFailure, bool notFound);

signals:
    void updateSettings();
    void updateSpeedLimit();
    void updateAutoUpdateSetting();
    void updateLocaleSettings();
    void updateScheduleSettings();
    void updateBalloonSettings();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private slots:
    void setTexts();
    void on_defaultSpeedRadio_clicked();
    void on_maxSpeedRadio_clicked();
    void on_customSpeedRadio_clicked();
    void on_useSchedulerCheckbox_toggled(bool checked);
    void on_weeklyRadio_clicked();
    void on_dailyRadio_clicked();
    void on_notifyRadio_clicked();
    void on_automaticRadio_clicked();
    void onAddStorage();
    void on_cancelButton_clicked();
    void on_applyButton_clicked();
    void on_localeCombo_currentIndexChanged(int index);
    void on_dailyTimeCombo_currentIndexChanged(int index);
    void on_weeklyDayCombo_currentIndexChanged(int index);
    void on_weeklyTimeCombo_currentIndexChanged(int index);
    void on_autostartCheck_clicked();
    void on_balloonHiddenCheckbox_clicked();
    void on_customSpeedEdit_editingFinished();

private:
    void fillLanguages();
    void showDriveSpace();
    // The custom field holds a speed the owner may apply: a whole number from 1 to maxCustomSpeed.
    bool customSpeedInRange() const;
    void disconnectListings();
    // The device listing's request after its answer; stopping it when no answer is wanted any more.
    void releaseListing();
    void dropListing();
    void onListingFailed(bool internetConnectionLost, bool driveNotFound, bool authenticationFailure, bool notFound);

    Ui_Options* m_ui;
    QPointer<VellumoUnthreaded> m_client;
    TransferProgress* m_storageBar;
    FiletypeRatio* m_ratio;
    QString m_devicesFolderPath;
    QString m_appFolder;
    qint64 m_totalSpace = -1;
    qint64 m_usedSpace = -1;
    // The device listing's own carrier, so that answers to the shared client's other listings are left alone.
    SnapshotEntry* m_carrier = nullptr;
    QPointer<VellumoRequest> m_listing;
};

#endif // VELLUMO_UI_DIALOGS_OPTIONS_H

#ifndef VELLUMO_UI_DIALOGS_UPDATEDIALOG_H
#define VELLUMO_UI_DIALOGS_UPDATEDIALOG_H

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>

class TransferProgress;
class Ui_Updatedialog;
class VellumoRequest;
class VellumoUnthreaded;

// Offers a newer version and downloads its installer into the "updates" folder of the data folder, with a
// progress bar. Nothing downloaded is ever run or made executable: a file whose SHA-256 is the digest the owner
// handed over goes to the hand-over (by default its folder opens in the file browser), and the dialog is then
// rejected; any other file is removed. "Close" (or "Cancel" while downloading) only hides the dialog.
class Updatedialog : public QDialog {
    Q_OBJECT
public:
    // What the user sees: the offer, a download on its way, a download that could not start, a failed one.
    enum State { Offer = 0, Downloading = 1, NotStarted = 2, Failed = 3, OfferAgain = 4, Done = 5 };
    using Handover = std::function<void(const QString& installerPath)>;

    Updatedialog(const QString& locale, const QString& version, const QString& downloadAddress,
        const QString& description, VellumoUnthreaded* client, bool autoUpdate, QWidget* parent = nullptr);
    ~Updatedialog() override;

    // The installer's SHA-256 as hexadecimal text; without one no download passes the check.
    void setInstallerDigest(const QString& sha256Hex);
    // Replaces what is done with an installer that passed the check.
    void setHandover(Handover handover);

    State state() const { return m_state; }
    QString getFileName() const { return m_fileName; }
    static QString updatesFolder();

signals:
    void continueInitSettings(bool);

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void onRemindMeLater();
    void onUpdate();
    void onStartUpdate();
    void onResetDialog();
    void onUpdateDownloaded(QString path);
    void onDownloadUpdateProgress(qlonglong received, qlonglong total);
    void ondownloadUpdateFailed(bool internetConnectionLost, bool writeLocked);

private:
    // Passes the installer on when its digest is the one handed over; removes it otherwise.
    bool checkAndHandOver(const QString& path);
    bool installerPasses(const QString& path) const;
    void showNotStarted();
    void showFailed();
    void showState();
    void onUpdateButton();
    void releaseRequest();

    Ui_Updatedialog* m_ui;
    QPointer<VellumoUnthreaded> m_client;
    QString m_installerPath;
    QPointer<VellumoRequest> m_request;
    QString m_fileName;
    QString m_downloadAddress;
    TransferProgress* m_progress;
    QString m_version;
    bool m_autoUpdate;
    QString m_description;
    QString m_locale;
    QString m_targetPath;
    QString m_digest;
    Handover m_handover;
    State m_state = Offer;
    int m_percent = -1; // of the download on its way; -1 while its size is not known
    bool m_manualOnly = false;
    bool m_updating = false; // a download has reported progress: the headline says so
};

#endif // VELLUMO_UI_DIALOGS_UPDATEDIALOG_H

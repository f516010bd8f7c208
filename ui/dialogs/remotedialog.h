#ifndef VELLUMO_UI_DIALOGS_REMOTEDIALOG_H
#define VELLUMO_UI_DIALOGS_REMOTEDIALOG_H

#include <QDialog>
#include <QString>

class Ui_RemoteDialog;

// Asks the user to confirm one folder change that the web pages or another device asked for: a bold title, a
// message, a folder picture, OK and Cancel, and optionally the choice to sync the folder both ways. It changes
// nothing itself; the caller reads the answer. The title and the message carry names from the service and are
// shown as plain text.
class RemoteDialog : public QDialog {
    Q_OBJECT
public:
    RemoteDialog(QString& language, QString& message, QString& title, QString& extra, bool extraFlag,
        QString folderName, bool showSyncOption, QWidget* parent = nullptr);
    ~RemoteDialog() override;

    // Whether the user wants the folder synced both ways: false when the choice was not offered.
    bool isFolderHotsync() const;

private slots:
    void on_folderLinkBtn_clicked();

private:
    Ui_RemoteDialog* m_ui;
    // Kept for the caller's sake; the dialog shows neither.
    QString m_extra;
    bool m_extraFlag;
    QString m_folderName;
};

#endif // VELLUMO_UI_DIALOGS_REMOTEDIALOG_H

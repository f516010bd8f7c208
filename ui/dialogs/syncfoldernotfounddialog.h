#ifndef VELLUMO_UI_DIALOGS_SYNCFOLDERNOTFOUNDDIALOG_H
#define VELLUMO_UI_DIALOGS_SYNCFOLDERNOTFOUNDDIALOG_H

#include <QDialog>
#include <QString>

namespace Ui {
class SyncFolderNotFoundDialog;
}

// A notice for a sync folder whose local folder is gone. Only its form is in use: the setters change nothing and
// its buttons are wired to nothing yet.
class SyncFolderNotFoundDialog : public QDialog {
    Q_OBJECT

public:
    explicit SyncFolderNotFoundDialog(QWidget* parent = nullptr);
    ~SyncFolderNotFoundDialog() override;

    void setTitle(QString title);
    void setText(QString text);
    void setFolderPath(QString path);
    void setInfoText(QString text);

private:
    Ui::SyncFolderNotFoundDialog* m_ui;
};

#endif // VELLUMO_UI_DIALOGS_SYNCFOLDERNOTFOUNDDIALOG_H

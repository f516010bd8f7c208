#ifndef VELLUMO_UI_SHARE_PASSWORDINPUTDIALOG_H
#define VELLUMO_UI_SHARE_PASSWORDINPUTDIALOG_H

#include <QDialog>
#include <QPointer>
#include <QString>

class VellumoUnthreaded;

namespace Ui {
class PasswordInputDialog;
}

// Asks for the new password of a followed share whose owner changed it, and stores it with the service as the
// favourite's password. Accepted once the service took it; the next sync of the folder tells whether it is right.
class PasswordInputDialog : public QDialog {
    Q_OBJECT
public:
    PasswordInputDialog(VellumoUnthreaded* client, const QString& favoriteId, const QString& name, QString owner,
        bool ownerChanged, QWidget* parent = nullptr);
    ~PasswordInputDialog() override;

public slots:
    void passwordUpdateFailed(QString favId, bool internetConnectionLost, QString errorCode);
    void passwordUpdateSuccess(QString);

private slots:
    void onBtnOk();

private:
    Ui::PasswordInputDialog* m_ui;
    QPointer<VellumoUnthreaded> m_client;
    QString m_favoriteId;
};

#endif // VELLUMO_UI_SHARE_PASSWORDINPUTDIALOG_H

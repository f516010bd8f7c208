/*
 * Sends a new password for a followed share through the client and stays open until the client's
 * signals report the outcome. Pressing OK passes on the typed text and locks the field. The
 * success slot closes the dialog as accepted, while the failure slot shows an error and unlocks
 * the field for another try.
 */
#include "ui/share/passwordinputdialog.h"

#include "core/utility.h"
#include "service/vellumorequest.h"
#include "service/vellumounthreaded.h"
#include "ui/share/ui_passwordinputdialog.h"

PasswordInputDialog::PasswordInputDialog(VellumoUnthreaded* client, const QString& favoriteId, const QString& name,
    QString owner, bool ownerChanged, QWidget* parent)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
    , m_ui(new Ui::PasswordInputDialog)
    , m_client(client)
    , m_favoriteId(favoriteId)
{
    m_ui->setupUi(this);
    m_ui->lblName->setText(tr("You are following '%1'\nshared by '%2'").arg(name, owner));
    Utility::styleButton(m_ui->btnCancel, Utility::FlatBlueButton);
    Utility::styleButton(m_ui->btnOk, Utility::FlatBlueButton);
    setWindowTitle(tr("Change password for followed ZozEdeda"));
    if (ownerChanged)
        m_ui->lblReason->setText(tr("The owner of the ZozEdeda has changed the password.\n")
            + tr("If you have the new password of the connected ZozEdeda, please type the new password below."));
    else
        m_ui->lblReason->setText(tr("Remember, changing password to the wrong one will make this ZozEdeda "
                                    "inaccessible.")
            + QLatin1Char('\n') + tr("The old password is not stored on this computer."));
    // Room for the wrapped texts, never smaller than the form.
    const QSize formSize = size();
    adjustSize();
    // Takes the larger value for each dimension: a form of 400 by 200 adjusted to 360 by 240 ends
    // as 400 by 240.
    resize(size().expandedTo(formSize));
    connect(m_ui->btnOk, &QPushButton::clicked, this, &PasswordInputDialog::onBtnOk);
    connect(m_ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    if (m_client) {
        connect(m_client, &VellumoUnthreaded::favoritePasswordChangedFailed, this,
            &PasswordInputDialog::passwordUpdateFailed);
        connect(
            m_client, &VellumoUnthreaded::favoritePasswordChanged, this, &PasswordInputDialog::passwordUpdateSuccess);
    }
}

PasswordInputDialog::~PasswordInputDialog() { delete m_ui; }

void PasswordInputDialog::onBtnOk()
{
    // The guarded pointer turns null when the client is destroyed, so this also covers a client
    // that went away while the dialog was open.
    if (!m_client)
        return;
    // Nobody keeps the request: its outcome comes as the client's signals, and the client frees it with itself.
    if (VellumoRequest* request = m_client->updateFavoritePassword(m_favoriteId, m_ui->txtPassword->text()))
        request->setParent(m_client);
    // Locked while the outcome is open; passwordUpdateFailed unlocks it.
    m_ui->txtPassword->setEnabled(false);
}

void PasswordInputDialog::passwordUpdateSuccess(QString) { accept(); }

void PasswordInputDialog::passwordUpdateFailed(QString, bool, QString)
{
    m_ui->lblError->setText(tr("Couldn't change password, try again..."));
    // The typed text is still there, so the user can correct it instead of starting over.
    m_ui->txtPassword->setEnabled(true);
}

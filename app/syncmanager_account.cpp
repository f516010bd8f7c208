/*
 * Runs the account creation form, from opening it to logging in with the new account. Each field
 * has a check that marks its errors and is run both when editing ends and again on submit, so the
 * submit step relies on no earlier result except the server's answer about the username. That
 * answer is kept in m_usernameAvailable between the two. A pending registration is held in
 * m_createAccountRequest, which blocks a second submit until success, failure or cancel clears it.
 * Success copies the new credentials to the login page and starts a login.
 */
#include "app/syncmanager.h"

#include "app/ui_syncmanager.h"
#include "service/vellumorequest.h"
#include "ui/views/webaddress.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QUrl>

namespace {

// Only the username line switches between these two in this code, because it reports good news as
// well as errors.
const QString redLabel = QStringLiteral("QLabel { color: red; font-size: 10px;margin-left:2px;background:none; }");
const QString greenLabel = QStringLiteral("QLabel { color: green; font-size: 10px;margin-left:2px;background:none; }");

// Lower-case letters, digits and "-", then parts that start with "." and may also hold "_".
bool isValidNewUsername(const QString& name)
{
    // Static, so the pattern is built once. "anna.b_c" matches; "anna_b" fails because "_" is
    // allowed only after a dot, and "anna." fails because a dot needs at least one character
    // behind it.
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9-]+(?:\\.[a-z0-9_-]+)*$"));
    return pattern.match(name).hasMatch();
}

}

void SyncManager::onSignup()
{
    // Leaving the login page while a login is running would switch pages underneath it, so the
    // click is ignored.
    if (m_loginInProgress)
        return;
    showCreateAccount();
}

void SyncManager::onPasswordRecover()
{
    QDesktopServices::openUrl(QUrl(WebAddress::root(&m_client) + QStringLiteral("recover")));
}

void SyncManager::setCAInvalid(QLineEdit* field, bool invalid)
{
    // The width is taken at the moment of the call: a field 200 pixels wide gets width:198px,
    // which leaves one pixel for the border on each side. An empty sheet removes the marking
    // again.
    field->setStyleSheet(invalid
            ? QStringLiteral("QLineEdit { border: 1px solid red; width:%1px; border-radius: 2px; }")
                  .arg(field->width() - 2)
            : QString());
}

// Covers the six text fields only. The country list and the agreement box stay usable while a
// registration is pending.
void SyncManager::setCAInputsEnabled(bool enabled)
{
    for (QLineEdit* field : { m_ui->txtCAFirstName, m_ui->txtCALastName, m_ui->txtCAUsername, m_ui->txtCAPassword,
             m_ui->txtCARepeatPassword, m_ui->txtCAEmail })
        field->setEnabled(enabled);
}

// Puts the form back to an empty state before the page is shown, so nothing typed or reported on
// an earlier visit remains.
void SyncManager::showCreateAccount()
{
    loadCountries();
    resetCAErrorLabels();
    m_ui->btnBackToLogin->setEnabled(true);
    for (QLineEdit* field : { m_ui->txtCAFirstName, m_ui->txtCALastName, m_ui->txtCAUsername, m_ui->txtCAPassword,
             m_ui->txtCARepeatPassword, m_ui->txtCAEmail }) {
        field->setEnabled(true);
        field->clear();
        field->setStyleSheet(QString());
    }
    m_ui->btnCreateAccountNow->setFocus();
    // Off until onCAAgreement() or one of the field checks sets it from the agreement box.
    m_ui->btnCreateAccountNow->setEnabled(false);
    m_ui->lblCreateAccountText->clear();
    // The error lines repeat what the user typed.
    for (QLabel* label : { m_ui->lblCAEmailError, m_ui->lblCAFullNameError, m_ui->lblCAPasswordError,
             m_ui->lblCAPasswordRepeatError, m_ui->lblCAUsernameError, m_ui->lblCreateAccountText })
        label->setTextFormat(Qt::PlainText);
    const QString eula = WebAddress::root(&m_client) + QStringLiteral("eula");
    m_ui->lblCAAcceptAgreement->setTextFormat(Qt::RichText);
    // This label has to be rich text to carry a link, so both inserted parts are escaped; a quote
    // or "&" in them could otherwise break the anchor.
    m_ui->lblCAAcceptAgreement->setText(
        QStringLiteral("(<a href=\"%1\">%2</a>)").arg(eula.toHtmlEscaped(), tr("View").toHtmlEscaped()));
    setStackedWidgetPage(CreateAccount);
}

void SyncManager::loadCountries()
{
    // addItems() appends, so without this each visit to the page would list the countries once
    // more.
    m_ui->cmbCACountry->clear();
    m_ui->cmbCACountry->addItems(Utility::getCountryList());
    // countryToString() gives English names, so the match depends on the list using the same
    // spelling. findText() returns -1 when nothing matches; if the fallback is not found either,
    // -1 leaves the list with no selection.
    int index = m_ui->cmbCACountry->findText(QLocale::countryToString(QLocale().country()));
    if (index < 0)
        index = m_ui->cmbCACountry->findText(QStringLiteral("Sweden"));
    m_ui->cmbCACountry->setCurrentIndex(index);
}

void SyncManager::resetCAErrorLabels()
{
    for (QLabel* label : { m_ui->lblCAEmailError, m_ui->lblCAFullNameError, m_ui->lblCAPasswordError,
             m_ui->lblCAPasswordRepeatError, m_ui->lblCAUsernameError })
        label->clear();
}

// Shared by both name fields. They write to the same error label, while the red border belongs to
// the single field and shows which one is meant.
bool SyncManager::checkCANamePart(QLineEdit* field)
{
    const bool valid = !field->text().isEmpty();
    if (valid)
        m_ui->lblCAFullNameError->clear();
    else
        m_ui->lblCAFullNameError->setText(tr("Required fields"));
    setCAInvalid(field, !valid);
    // The button follows the agreement box, not the validity of the fields. A submit with bad
    // input is possible and is stopped by onCreateAccountNow(), which runs the checks again.
    m_ui->btnCreateAccountNow->setEnabled(m_ui->chbCAAcceptAgreement->isChecked());
    return valid;
}

bool SyncManager::checkCAFirstName() { return checkCANamePart(m_ui->txtCAFirstName); }

bool SyncManager::checkCALastName()
{
    // Run for its markings only; the result is dropped, so the return value speaks for the last
    // name alone.
    checkCAFirstName();
    return checkCANamePart(m_ui->txtCALastName);
}

// Works in two modes once the format is right. With sendRequest it asks the server, and true means
// only that the name is well formed; the answer comes later through onVerifyUsernameSuccess() or
// onVerifyUsernameFailed(). Without it, nothing is sent and the remembered answer is returned.
bool SyncManager::checkCAUsername(bool sendRequest)
{
    const QString name = m_ui->txtCAUsername->text();
    QString error;
    if (name.isEmpty())
        error = tr("Required field");
    else if (!isValidNewUsername(name))
        error = tr("Invalid characters");
    bool result = false;
    if (!error.isEmpty()) {
        m_ui->lblCAUsernameError->setStyleSheet(redLabel);
        m_ui->lblCAUsernameError->setText(error);
        setCAInvalid(m_ui->txtCAUsername, true);
        // Drops an earlier positive answer, so that changing an accepted "anna" to "anna_" cannot
        // pass on the old result.
        m_usernameAvailable = false;
    } else {
        setCAInvalid(m_ui->txtCAUsername, false);
        if (sendRequest) {
            m_ui->lblCAUsernameError->clear();
            // Nobody waits on the check's request object: the client frees it.
            if (VellumoRequest* request = m_client.VerifyUsername(name))
                request->setParent(&m_client);
            result = true;
        } else {
            result = m_usernameAvailable;
        }
    }
    m_ui->btnCreateAccountNow->setEnabled(m_ui->chbCAAcceptAgreement->isChecked());
    return result;
}

bool SyncManager::checkCAPassword()
{
    // size() counts UTF-16 units: "abcd" fails with 4 and "abcde" passes with 5, while a character
    // outside the basic plane counts as two.
    const bool valid = m_ui->txtCAPassword->text().size() >= 5;
    m_ui->lblCAPasswordError->setText(valid ? QString() : tr("At least 5 characters"));
    setCAInvalid(m_ui->txtCAPassword, !valid);
    m_ui->btnCreateAccountNow->setEnabled(m_ui->chbCAAcceptAgreement->isChecked());
    return valid;
}

bool SyncManager::checkCARepeatPassword()
{
    // Two empty fields count as equal here; checkCAPassword() is what rejects them. Changing the
    // password later does not rerun this comparison until submit.
    const bool valid = m_ui->txtCARepeatPassword->text() == m_ui->txtCAPassword->text();
    m_ui->lblCAPasswordRepeatError->setText(valid ? QString() : tr("The passwords doesn't match"));
    setCAInvalid(m_ui->txtCARepeatPassword, !valid);
    m_ui->btnCreateAccountNow->setEnabled(m_ui->chbCAAcceptAgreement->isChecked());
    return valid;
}

bool SyncManager::checkCAEmail()
{
    const bool valid = Utility::validateEmail(m_ui->txtCAEmail->text());
    m_ui->lblCAEmailError->setText(valid ? QString() : tr("Wrong email format"));
    setCAInvalid(m_ui->txtCAEmail, !valid);
    // A bad address leaves the button as it was, unlike in the other checks. Submit is still
    // refused, since this check runs again there.
    if (valid)
        m_ui->btnCreateAccountNow->setEnabled(m_ui->chbCAAcceptAgreement->isChecked());
    return valid;
}

void SyncManager::onCAFEditingFinished() { checkCAFirstName(); }

void SyncManager::onCALEditingFinished() { checkCALastName(); }

// Finishing the edit is what sends the availability request; submit passes false and uses its
// outcome.
void SyncManager::onCAUEditingFinished() { checkCAUsername(true); }

void SyncManager::onCAPEditingFinished() { checkCAPassword(); }

void SyncManager::onCARPEditingFinished() { checkCARepeatPassword(); }

void SyncManager::onCAEEditingFinished() { checkCAEmail(); }

bool SyncManager::onCAAgreement()
{
    const bool accepted = m_ui->chbCAAcceptAgreement->isChecked();
    m_ui->btnCreateAccountNow->setEnabled(accepted);
    return accepted;
}

void SyncManager::onCAShowAgreement(QString link) { QDesktopServices::openUrl(QUrl(link)); }

void SyncManager::onVerifyUsernameSuccess()
{
    m_ui->lblCAUsernameError->setStyleSheet(greenLabel);
    m_ui->lblCAUsernameError->setText(tr("%1 is available").arg(m_ui->txtCAUsername->text()));
    setCAInvalid(m_ui->txtCAUsername, false);
    // Read by checkCAUsername(false) on submit.
    m_usernameAvailable = true;
}

void SyncManager::onVerifyUsernameFailed(bool internetConnectionLost, bool occupied)
{
    // Only this flag blocks the name, and it wins even if the connection flag is set too. Other
    // failures leave the question open and must not stop the user from submitting.
    if (occupied) {
        m_ui->lblCAUsernameError->setStyleSheet(redLabel);
        m_ui->lblCAUsernameError->setText(tr("%1 is occupied").arg(m_ui->txtCAUsername->text()));
        setCAInvalid(m_ui->txtCAUsername, true);
        m_usernameAvailable = false;
        return;
    }
    setCAInvalid(m_ui->txtCAUsername, false);
    if (internetConnectionLost)
        qDebug() << "onVerifyUsernameFailed: InternetConnectionLost";
    else
        qDebug() << "onVerifyUsernameFailed: Unknown reason, check when trying to create again.";
    // The registration itself tells whether the name is taken.
    m_usernameAvailable = true;
}

void SyncManager::onCreateAccountNow()
{
    // The agreement box can turn the button back on while a registration is running, so the
    // disabled button alone would not prevent a second request.
    if (m_createAccountRequest)
        return;
    if (!m_ui->chbCAAcceptAgreement->isChecked()) {
        m_ui->chbCAAcceptAgreement->setStyleSheet(QStringLiteral("QCheckBox { background-color: red; }"));
        return;
    }
    // Each result is stored before they are combined. Chaining the calls with && would stop at the
    // first failure and leave the later fields unmarked.
    const bool firstName = checkCAFirstName();
    if (!firstName)
        qDebug() << "onCreateAccountNow: Something is not correct!";
    const bool lastName = checkCALastName();
    const bool userName = checkCAUsername(false);
    const bool password = checkCAPassword();
    const bool repeated = checkCARepeatPassword();
    const bool email = checkCAEmail();
    if (!(firstName && lastName && userName && password && repeated && email))
        return;

    // Cancelling leaves the connections in place, so they are removed before connecting again.
    // Otherwise the attempt after a cancel would run each slot twice for one answer.
    disconnectCreateAccount();
    connect(&m_client, &VellumoUnthreaded::createAccountSuccess, this, &SyncManager::onCreateAccountSuccess);
    connect(&m_client, &VellumoUnthreaded::createAccountFailed, this, &SyncManager::onCreateAccountFailed);
    m_createAccountRequest = m_client.createAccount(m_ui->txtCAFirstName->text(), m_ui->txtCALastName->text(),
        m_ui->txtCAUsername->text(), m_ui->txtCAPassword->text(), m_ui->txtCAEmail->text(),
        Utility::getCountryLocale(m_ui->cmbCACountry->currentText()));
    setCAInputsEnabled(false);
    // Cancel stays usable: it is the only way to stop a registration that does not answer.
    m_ui->btnBackToLogin->setEnabled(true);
    m_ui->lblCreateAccountText->setText(tr("Creating account..."));
    m_ui->btnCreateAccountNow->setEnabled(false);
}

// Ends the pending state: removes the connections, releases the request and clears the pointer so
// that the next submit is let through. It is called from the answer slots, where the request may
// still be in use further up the call stack, hence deleteLater() and not delete.
void SyncManager::disconnectCreateAccount()
{
    disconnect(&m_client, &VellumoUnthreaded::createAccountSuccess, this, &SyncManager::onCreateAccountSuccess);
    disconnect(&m_client, &VellumoUnthreaded::createAccountFailed, this, &SyncManager::onCreateAccountFailed);
    // The client hands an answered request back to its caller.
    if (m_createAccountRequest)
        m_createAccountRequest->deleteLater();
    m_createAccountRequest = nullptr;
}

void SyncManager::onCreateAccountSuccess()
{
    disconnectCreateAccount();
    m_ui->lblCreateAccountText->clear();
    m_ui->btnCreateAccountNow->setEnabled(true);
    m_ui->btnBackToLogin->setEnabled(true);
    setCAInputsEnabled(true);
    // The login fields are filled before onLoginRequest() is called, so the user need not type the
    // new credentials again.
    m_ui->txtUser->setText(m_ui->txtCAUsername->text());
    m_ui->txtPass->setText(m_ui->txtCAPassword->text());
    setStackedWidgetPage(Login);
    onLoginRequest();
}

// Reports one cause at most, in the order username, connection, email. If both the username and
// the email are taken, only the username is named and the email can come up on the next attempt.
// With no flag set, the general text stands alone.
void SyncManager::onCreateAccountFailed(bool internetConnectionLost, bool usernameExists, bool emailNotUnique)
{
    disconnectCreateAccount();
    m_ui->lblCreateAccountText->setText(tr("Failed, please try again..."));
    m_ui->btnBackToLogin->setEnabled(true);
    // Has to come before the setFocus() calls below, because a disabled widget does not take
    // focus.
    setCAInputsEnabled(true);
    m_ui->btnCreateAccountNow->setEnabled(m_ui->chbCAAcceptAgreement->isChecked());
    setStackedWidgetPage(CreateAccount);
    // The line may still be green from the availability answer; these are errors.
    if (usernameExists || internetConnectionLost)
        m_ui->lblCAUsernameError->setStyleSheet(redLabel);
    if (usernameExists) {
        m_ui->lblCAUsernameError->setText(tr("Username already exists"));
        m_ui->txtCAUsername->setFocus();
    } else if (internetConnectionLost) {
        m_ui->lblCAUsernameError->setText(tr("Connection lost with server, please try again..."));
        m_ui->txtCAUsername->setFocus();
    } else if (emailNotUnique) {
        m_ui->lblCAEmailError->setText(tr("Email not unique"));
        m_ui->txtCAEmail->setFocus();
    }
}

// Works in two steps: while a registration is running, it aborts that and stays on the form with
// the input kept; with none running, it returns to the login page.
void SyncManager::onCreateAccountCancel()
{
    m_ui->lblCreateAccountText->clear();
    if (m_createAccountRequest && m_createAccountRequest->isRunning()) {
        // An aborted request answers nothing; the client frees it.
        VellumoRequest* request = m_createAccountRequest;
        // Cleared before the abort, so code reached from there already sees no pending
        // registration, and disconnectCreateAccount() cannot delete a request that the client
        // frees.
        m_createAccountRequest = nullptr;
        m_client.abortRequest(request);
        setCAInputsEnabled(true);
        m_ui->btnCreateAccountNow->setEnabled(m_ui->chbCAAcceptAgreement->isChecked());
        m_ui->lblCreateAccountText->setText(tr("Cancelled..."));
        return;
    }
    setCAInputsEnabled(true);
    setLoginButton(LoginButton::Login);
    setStackedWidgetPage(Login);
}

// Null when no registration is pending. Callers should not keep the pointer, since an answer or a
// cancel ends the request's life.
VellumoRequest* SyncManager::createAccountRequest() const { return m_createAccountRequest; }

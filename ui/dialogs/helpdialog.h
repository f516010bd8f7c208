#ifndef VELLUMO_UI_DIALOGS_HELPDIALOG_H
#define VELLUMO_UI_DIALOGS_HELPDIALOG_H

#include <QDialog>
#include <QString>

class Ui_HelpDialog;

// The about box: the product name, its version, a line on what it does and a link to the online help. Built with
// `updated` it is the notice that an update was installed; with a text of the caller's it shows the caller's
// headline, text and title instead (shown as plain text, whatever they hold).
class HelpDialog : public QDialog {
    Q_OBJECT
public:
    HelpDialog(bool updated, const QString& text, const QString& headline, const QString& windowTitle,
        QWidget* parent = nullptr);
    ~HelpDialog() override;

    // The service's public web site ("https://host/"), which the help link lies below.
    void setWebAddress(const QString& address);
    QString helpAddress() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void updateLink();

    Ui_HelpDialog* m_ui;
    QString m_webAddress;
};

#endif // VELLUMO_UI_DIALOGS_HELPDIALOG_H

#ifndef VELLUMO_UI_DIALOGS_DRIVEALMOSTFULLDIALOG_H
#define VELLUMO_UI_DIALOGS_DRIVEALMOSTFULLDIALOG_H

#include <QDialog>
#include <QString>

class Ui_DriveAlmostFullDialog;

// A small notice with one "OK" button: the caller's title, a message shown as plain text (it names sizes and
// may name files), and a rich link line of the caller's own, whose links open in the browser.
class DriveAlmostFullDialog : public QDialog {
    Q_OBJECT
public:
    DriveAlmostFullDialog(QWidget* parent, const QString& title, const QString& text, const QString& linkText);
    ~DriveAlmostFullDialog() override;

protected slots:
    void okClicked();

private:
    Ui_DriveAlmostFullDialog* m_ui;
};

#endif // VELLUMO_UI_DIALOGS_DRIVEALMOSTFULLDIALOG_H

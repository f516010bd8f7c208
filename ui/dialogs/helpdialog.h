#ifndef VELLUMO_UI_DIALOGS_HELPDIALOG_H
#define VELLUMO_UI_DIALOGS_HELPDIALOG_H

#include <QDialog>

class QLabel;
class QPushButton;

// The about box: the product name, its version and a line on what it does. Only the about variant so far.
class HelpDialog : public QDialog {
    Q_OBJECT
public:
    HelpDialog(bool updated, const QString& text, const QString& headline, const QString& windowTitle,
        QWidget* parent = nullptr);
    ~HelpDialog() override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslateUi();

    QLabel* m_productNameLabel;
    QLabel* m_versionLabel;
    QLabel* m_helpLabel;
    QPushButton* m_okButton;
};

#endif // VELLUMO_UI_DIALOGS_HELPDIALOG_H

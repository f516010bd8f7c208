#ifndef VELLUMO_UI_DIALOGS_WIZARDWIDGET_H
#define VELLUMO_UI_DIALOGS_WIZARDWIDGET_H

#include <QWidget>

class QLabel;
class QPushButton;

// One page of the welcome wizard: knows which page it is and writes the texts of its labels and button.
class WizardWidget : public QWidget {
    Q_OBJECT

public:
    enum WIZARDPAGE { DeviceNamePage = 0, PhotosPage = 1, MusicPage = 2, MoviesPage = 3 };

    WizardWidget(WIZARDPAGE page, QLabel* heading, QLabel* body, QLabel* third, QWidget* parent = nullptr);
    WizardWidget(
        WIZARDPAGE page, QLabel* heading, QLabel* body, QLabel* third, QPushButton* button, QWidget* parent = nullptr);

    // Sets the texts again, so that a change of language reaches a page already built.
    void updateTexts();

private:
    // Kept as a number: a kind outside the known pages is allowed and sets no text.
    int m_page;
    QLabel* m_heading;
    QLabel* m_body;
    QLabel* m_third;
    QPushButton* m_button;
};

#endif // VELLUMO_UI_DIALOGS_WIZARDWIDGET_H

/*
 * Writes the translated texts of a wizard page into labels and a button that the caller built. The
 * page kind picks the texts, once in the constructor and again on each call of updateTexts. The
 * page only keeps pointers to these controls; placing them in a layout is left to the caller.
 */
#include "ui/dialogs/wizardwidget.h"

#include <QLabel>
#include <QPushButton>

// For pages without a button of their own to label; the null button makes updateTexts skip it.
WizardWidget::WizardWidget(WIZARDPAGE page, QLabel* heading, QLabel* body, QLabel* third, QWidget* parent)
    : WizardWidget(page, heading, body, third, nullptr, parent)
{
}

WizardWidget::WizardWidget(
    WIZARDPAGE page, QLabel* heading, QLabel* body, QLabel* third, QPushButton* button, QWidget* parent)
    : QWidget(parent)
    , m_page(page)
    , m_heading(heading)
    , m_body(body)
    , m_third(third)
    , m_button(button)
{
    // The controls must exist before the page is built, since their texts are written here.
    updateTexts();
}

// The tr calls run on each call, so they pick up the translators installed at that moment. Texts
// are collected first and written after the switch, and a null control is skipped.
void WizardWidget::updateTexts()
{
    QString heading;
    QString body;
    QString third;
    QString button;
    switch (m_page) {
    case DeviceNamePage:
        heading = tr("Name your device");
        body = tr("Vellumo requires every device to have a name, this will make it possible to distinguish all "
                  "synced devices.");
        third = tr("Choose your language:");
        break;
    case PhotosPage:
        heading = tr("ALL YOUR LOCAL PHOTOS AVAILABLE EVERYWHERE!");
        body = tr("Now you can choose to have all your locally stored photos available in\nyour Vellumo account. "
                  "Just click below and you are done.");
        third = tr("*Note: If you have created a lot of personal photo folders on your computer\nyou can always "
                   "create synced folders manually after this introduction.");
        button = tr("Upload local photos now");
        break;
    case MusicPage:
        heading = tr("ALL YOUR LOCAL MUSIC AVAILABLE EVERYWHERE!");
        body = tr("Now you can choose to have all your locally stored music available in\nyour Vellumo account. "
                  "Just click below and you are done.");
        third = tr("*Note: If you have created a lot of personal music folders on your computer\nyou can always "
                   "create synced folders manually after this introduction.");
        button = tr("Upload local music now");
        break;
    case MoviesPage:
        heading = tr("ALL YOUR LOCAL MOVIES AVAILABLE EVERYWHERE!");
        body = tr("Now you can choose to have all your locally stored movies available in\nyour Vellumo account. "
                  "Just click below and you are done.");
        third = tr("*Note: If you have created a lot of personal movies folders on your computer\nyou can always "
                   "create synced folders manually after this introduction.");
        button = tr("Upload local movies now");
        break;
    default:
        // Leaves before any setText, so the controls of an unknown kind keep the texts they had.
        return;
    }
    if (m_heading)
        m_heading->setText(heading);
    if (m_body)
        m_body->setText(body);
    if (m_third)
        m_third->setText(third);
    // The device name page sets no button text; the empty check keeps a button passed with such a
    // page from losing its own.
    if (m_button && !button.isEmpty())
        m_button->setText(button);
}

#ifndef VELLUMO_UI_VIEWS_LOADINGWIDGET_H
#define VELLUMO_UI_VIEWS_LOADINGWIDGET_H

#include <QWidget>

class QLabel;
class ProgressSpinner;

// Covers the window's page with a half-dark backdrop and a white box holding a spinner and three lines of text,
// while the page must not be used.
class LoadingWidget : public QWidget {
public:
    explicit LoadingWidget(QWidget* parent = nullptr);
    ~LoadingWidget() override;

    void showWidget(const QString& title, const QString& info, const QString& moreInfo);
    void hideWidget();

    ProgressSpinner* getSpinner() const;

private:
    ProgressSpinner* m_spinner;
    QLabel* m_titleLabel;
    QLabel* m_infoLabel;
    QLabel* m_moreInfoLabel;
    QWidget* m_panel;
    QWidget* m_backdrop;
    QWidget* m_whiteBox;
};

#endif // VELLUMO_UI_VIEWS_LOADINGWIDGET_H

#ifndef VELLUMO_UI_DIALOGS_WIZARDSTACKEDWIDGET_H
#define VELLUMO_UI_DIALOGS_WIZARDSTACKEDWIDGET_H

#include <QEasingCurve>
#include <QList>
#include <QPoint>
#include <QStackedWidget>

class User;
class WizardWidgetHelper;

// A stack of wizard pages that slide sideways; a slide request while one runs is dropped, not queued.
class WizardStackedWidget : public QStackedWidget {
    Q_OBJECT

public:
    enum WizardType { WelcomeWizard = 0 };
    enum t_direction { LEFT2RIGHT = 0, RIGHT2LEFT = 1, AUTOMATIC = 2 };

    WizardStackedWidget(WizardType type, User* user, QString appFolderPath, QWidget* parent = nullptr);
    ~WizardStackedWidget() override;

    // Builds the pages of the wizard's type; call once, after connecting to the stack.
    void createWizardWidgets();
    int getCurrentPage() const;
    // The index of the last page: 4 for the five welcome pages, -1 without pages.
    int getPageCount() const;
    void updateTexts();

    // The test seam: whether a slide is running, and the helper that built the pages.
    bool isBusy() const { return m_busy; }
    WizardWidgetHelper* getHelper() const { return m_helper; }

public slots:
    void setSpeed(int speed);
    void setAnimation(QEasingCurve::Type animationtype);
    void setWrap(bool wrap);
    void slideInNext();
    void slideInPrev();
    void slideInIdx(int idx, WizardStackedWidget::t_direction direction);
    void slideInIdx(int idx);

signals:
    void animationFinished();
    void createPhotosFolder(QString path);
    void createMusicFolder(QString path);
    void createMoviesFolder(QString path);
    void localeChanged(QString code);
    void createdPhotosFolder();
    void createdMusicFolder();
    void createdMoviesFolder();

protected slots:
    void animationDoneSlot();

protected:
    void slideInWgt(QWidget* widget, WizardStackedWidget::t_direction direction);

private:
    void handleCreateWelcomeWizard();
    void addPage(QWidget* page);

    WizardType m_type;
    int m_speed = 250;
    QEasingCurve::Type m_animationType = QEasingCurve::Linear;
    bool m_wrap = false;
    bool m_busy = false;
    int m_now = 0;
    int m_next = 0;
    QPoint m_pnow;
    QList<QWidget*> m_pages;
    WizardWidgetHelper* m_helper;
};

#endif // VELLUMO_UI_DIALOGS_WIZARDSTACKEDWIDGET_H

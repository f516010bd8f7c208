/*
 * Declares the builder behind the welcome pages, with one set of control pointers shared by its
 * create methods, click handlers and accessors. A pointer is null until the create method of its
 * page has run. The controls belong to the pages and not to the helper, so its accessors and
 * created slots may be used only while the pages exist.
 */
#ifndef VELLUMO_UI_DIALOGS_WIZARDWIDGETHELPER_H
#define VELLUMO_UI_DIALOGS_WIZARDWIDGETHELPER_H

#include <QLocale>
#include <QObject>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;
class User;

// Builds the five welcome pages and answers their buttons. It makes no sync folder itself: the media pages ask
// for one by signal, and the answer comes back through the created slots.
class WizardWidgetHelper : public QObject {
    Q_OBJECT

public:
    WizardWidgetHelper(User* user, QString appFolderPath, QObject* parent = nullptr);

    // Call each create method once per helper: a second call would point the members at the new
    // page, and the handlers would no longer reach the first.
    QWidget* createDeviceNameWidget(QWidget* parent);
    QWidget* createBlueFolderWidget(QWidget* parent);
    QWidget* createPhotosWidget(QWidget* parent);
    QWidget* createMusicWidget(QWidget* parent);
    QWidget* createMoviesWidget(QWidget* parent);

    bool hasCheckedLearnMoreAboutFolders() const;

    // The test seam: the system language the language box preselects (QLocale::system() until a test sets
    // another, and again after a reset), and the pages' controls that a test reads and presses.
    static void setSystemLocale(const QLocale& locale);
    static void resetSystemLocale();
    QLineEdit* deviceNameField() const { return m_deviceName; }
    QComboBox* languageBox() const { return m_language; }
    QLabel* rootPathLabel() const { return m_rootPath; }
    QCheckBox* inactivateBox() const { return m_inactivate; }
    QPushButton* openButton() const { return m_open; }
    QLabel* photosStatus() const { return m_photosStatus; }
    QLabel* musicStatus() const { return m_musicStatus; }
    QToolButton* photosPathButton() const { return m_photosPath; }
    QPushButton* photosButton() const { return m_photosButton; }
    QPushButton* musicButton() const { return m_musicButton; }
    QPushButton* moviesButton() const { return m_moviesButton; }

signals:
    // Carries the text of the page's path button at the time of the click.
    void createPhotosFolder(QString path);
    void createMusicFolder(QString path);
    void createMoviesFolder(QString path);
    void pageNext();
    void localeChanged(QString code);

public slots:
    // Called when the folder asked for has been made; the helper does not check this itself.
    void onCreatedPhotosFolder();
    void onCreatedMusicFolder();
    void onCreatedMoviesFolder();

protected slots:
    void onDeviceBtn();
    void onLocaleChange(int currentIndex);
    void onInactivateBlueFolder(bool checked);
    void onOpenVellumoFolder();
    void onBtnPhotosClicked();
    void onBtnMusicClicked();
    void onBtnMoviesClicked();
    void onBtnPhotosPathClicked();
    void onBtnMusicPathClicked();
    void onBtnMoviesPathClicked();

private:
    // Holds the addresses of the helper's own members, so that createMediaWidget can fill the
    // right three without knowing the medium. It is needed only during that call.
    struct MediaPage {
        QLabel** status;
        QToolButton** path;
        QPushButton** button;
    };
    // kind is a WizardWidget::WIZARDPAGE value passed as int, which lets this header do without
    // including wizardwidget.h.
    QWidget* createMediaWidget(QWidget* parent, int kind, const QString& startPath, const MediaPage& members,
        void (WizardWidgetHelper::*uploadSlot)(), void (WizardWidgetHelper::*pathSlot)());
    static void choosePath(QToolButton* pathButton);
    static void confirmCreated(QLabel* status, QPushButton* button, const QString& text);
    static QString preselectedLanguageCode();

    // Not owned: the helper never deletes it, and it has to outlive the helper's use.
    User* m_user;
    // Translations are looked for in the "locale" folder below this path.
    QString m_appFolderPath;
    QLineEdit* m_deviceName = nullptr;
    QComboBox* m_language = nullptr;
    QLabel* m_rootPath = nullptr;
    QCheckBox* m_inactivate = nullptr;
    QPushButton* m_open = nullptr;
    QLabel* m_photosStatus = nullptr;
    QLabel* m_musicStatus = nullptr;
    QLabel* m_moviesStatus = nullptr;
    // The shown text of these three buttons is the path that an upload request sends.
    QToolButton* m_photosPath = nullptr;
    QToolButton* m_musicPath = nullptr;
    QToolButton* m_moviesPath = nullptr;
    QPushButton* m_photosButton = nullptr;
    QPushButton* m_musicButton = nullptr;
    QPushButton* m_moviesButton = nullptr;
    QCheckBox* m_learnMore = nullptr;
};

#endif // VELLUMO_UI_DIALOGS_WIZARDWIDGETHELPER_H

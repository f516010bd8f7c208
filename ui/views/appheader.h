#ifndef VELLUMO_UI_VIEWS_APPHEADER_H
#define VELLUMO_UI_VIEWS_APPHEADER_H

#include <QPixmap>
#include <QPoint>
#include <QWidget>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class User;

// The 56 px strip at the top of the main window (type 0: logo, user name, storage bar and links) and of the
// dialogs (types 1 to 4: a blue line with one line of information text). Dragging the strip moves its window.
class AppHeader : public QWidget {
    Q_OBJECT

public:
    AppHeader(int type, User* user, const QString& informationText, bool compact, QWidget* parent = nullptr);
    ~AppHeader() override;

    void setupOptionsHeaderButtons(bool compact);
    void setupInformationText(const QString& text);
    void setupSmallHeader(const QString& title);
    void setupCloseAndMinimize();

    void updateTexts();
    void updateTextsNow();
    void showButtons();
    void hideButtons();
    void setUsernameText(const QString& text);
    // Shown as plain text: the dialogs put folder, share and user names in it.
    void setInformationText(const QString& text);
    void setAvatar(QPixmap avatar);
    void removeAvatar();
    void setValueText(const QString& text);
    void updateValues(qint64 total, qint64 used);

signals:
    void onOptionsClicked();
    void onUsernameClicked();
    void onAboutClicked();
    void onLogoutClicked();
    void onMoreSpaceClicked();
    void onMinimizeClicked();
    void onCloseClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void clearTopRow();

    QPoint m_dragPosition;
    bool m_dragging = false;
    QGridLayout* m_mainLayout;
    QLabel* m_backgroundLabel;
    QHBoxLayout* m_spacerRow;
    QHBoxLayout* m_topRow;
    QPushButton* m_aboutButton = nullptr;
    QToolButton* m_usernameButton = nullptr;
    QToolButton* m_upgradeButton = nullptr;
    QToolButton* m_settingsButton = nullptr;
    QToolButton* m_logoutButton = nullptr;
    QProgressBar* m_storageBar = nullptr;
    QLabel* m_avatarLabel;
    QLabel* m_informationLabel = nullptr;
    QWidget* m_closeWidget = nullptr;
    User* m_user;
};

#endif // VELLUMO_UI_VIEWS_APPHEADER_H

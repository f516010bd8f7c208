#ifndef VELLUMO_UI_DIALOGS_DROPEVENTHANDLER_H
#define VELLUMO_UI_DIALOGS_DROPEVENTHANDLER_H

#include <QObject>
#include <QString>
#include <QStringList>

class QDragEnterEvent;

// An event filter for the window's drop zones, its folder drop target and its login area, told apart by their
// object names: files dropped become local paths, a zone is coloured while something is dragged over it.
class DropEventHandler : public QObject {
    Q_OBJECT

public:
    enum DropState { DropAllowed = 0, DropBlocked = 1 };

    explicit DropEventHandler(QObject* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void setStyleSheet(QString objectName);
    // Refuses the next drop on a drop zone; one refusal per call.
    void setState(DropEventHandler::DropState state);
    DropState getState() const { return m_state; }
    void dragEnterEvent(QDragEnterEvent* event);

    // The service's public web site; the login area opens its registration page.
    void setWebAddress(const QString& address);
    QString getRegistrationAddress() const;

    QString getAllowStyle() const { return m_allowStyle; }
    QString getBlockStyle() const { return m_blockStyle; }
    QString getNormalStyle() const { return m_normalStyle; }

signals:
    void sendDropEvent(QStringList paths);
    void sendDropFolderEvent(QStringList paths);
    void sendLoginEvent(bool entered);

private:
    DropState m_state = DropAllowed;
    QString m_allowStyle;
    QString m_blockStyle;
    QString m_normalStyle;
    QString m_webAddress;
};

#endif // VELLUMO_UI_DIALOGS_DROPEVENTHANDLER_H

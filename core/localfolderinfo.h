#ifndef VELLUMO_CORE_LOCALFOLDERINFO_H
#define VELLUMO_CORE_LOCALFOLDERINFO_H

#include <QDateTime>
#include <QObject>
#include <QString>

// A changed local folder reported by the hotsync watcher; one trailing "/" is dropped from its path.
class LocalFolderInfo : public QObject {
    Q_OBJECT
public:
    // The change codes of the watcher's map, carried unchanged.
    enum Action : qint32 { Removed = 0, Changed = 1 };

    LocalFolderInfo(Action action, const QString& path, const QDateTime& created, QObject* parent);

    void setPath(const QString& path);
    void setAction(Action action);
    void setCreated(const QDateTime& created);
    QString getPath() const;
    QString getName() const;
    QDateTime getCreated() const;
    Action getAction() const;

private:
    QString m_path;
    QString m_name;
    QDateTime m_created;
    Action m_action;
};

#endif // VELLUMO_CORE_LOCALFOLDERINFO_H

#ifndef VELLUMO_CORE_LOCALFILEINFO_H
#define VELLUMO_CORE_LOCALFILEINFO_H

#include <QDateTime>
#include <QObject>
#include <QString>

// A changed local file reported by the hotsync watcher. The name keeps its leading separator ("/x.txt").
class LocalFileInfo : public QObject {
    Q_OBJECT
public:
    // The change codes of the watcher's map, carried unchanged.
    enum Action : qint32 { Removed = 0, Changed = 1 };

    LocalFileInfo(Action action, const QString& path, qint64 size, QDateTime lastModified, QObject* parent);

    void setPath(const QString& path);
    void setSize(qint64 size);
    void setChecksum(const QString& checksum);
    void setAction(Action action);
    void setLastModified(const QDateTime& lastModified);
    qint64 getSize() const;
    QString getPath() const;
    QString getName() const;
    QString getChecksum() const;
    Action getAction() const;
    QDateTime getLastModified() const;

private:
    qint64 m_size;
    QString m_path;
    QString m_name;
    QDateTime m_lastModified;
    QString m_checksum;
    Action m_action;
};

#endif // VELLUMO_CORE_LOCALFILEINFO_H

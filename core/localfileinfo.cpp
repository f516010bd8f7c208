#include "core/localfileinfo.h"

LocalFileInfo::LocalFileInfo(Action action, const QString& path, qint64 size, QDateTime lastModified, QObject* parent)
    : QObject(parent)
    , size(size)
    , lastModified(lastModified)
    , action(action)
{
    setPath(path);
}

void LocalFileInfo::setPath(const QString& value)
{
    path = value;
    int separator = path.lastIndexOf(QLatin1Char('/'));
    if (separator < 0)
        separator = path.lastIndexOf(QLatin1Char('\\'));
    name = separator < 0 ? path : path.mid(separator);
}

void LocalFileInfo::setSize(qint64 value) { size = value; }
void LocalFileInfo::setChecksum(const QString& value) { checksum = value; }
void LocalFileInfo::setAction(Action value) { action = value; }
void LocalFileInfo::setLastModified(const QDateTime& value) { lastModified = value; }
qint64 LocalFileInfo::getSize() const { return size; }
QString LocalFileInfo::getPath() const { return path; }
QString LocalFileInfo::getName() const { return name; }
QString LocalFileInfo::getChecksum() const { return checksum; }
LocalFileInfo::Action LocalFileInfo::getAction() const { return action; }
QDateTime LocalFileInfo::getLastModified() const { return lastModified; }

#include "core/localfolderinfo.h"

LocalFolderInfo::LocalFolderInfo(Action action, const QString& path, const QDateTime& created, QObject* parent)
    : QObject(parent)
    , created(created)
    , action(action)
{
    setPath(path);
}

void LocalFolderInfo::setPath(const QString& value)
{
    path = value;
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    int separator = path.lastIndexOf(QLatin1Char('/'));
    if (separator < 0)
        separator = path.lastIndexOf(QLatin1Char('\\'));
    name = separator < 0 ? path : path.mid(separator + 1);
}

void LocalFolderInfo::setAction(Action value) { action = value; }
void LocalFolderInfo::setCreated(const QDateTime& value) { created = value; }
QString LocalFolderInfo::getPath() const { return path; }
QString LocalFolderInfo::getName() const { return name; }
QDateTime LocalFolderInfo::getCreated() const { return created; }
LocalFolderInfo::Action LocalFolderInfo::getAction() const { return action; }

/*
 * Holds one reported folder change, with path and name kept in step by setPath, which the
 * constructor also uses.
 */
#include "core/localfolderinfo.h"

LocalFolderInfo::LocalFolderInfo(Action action, const QString& path, const QDateTime& created, QObject* parent)
    : QObject(parent)
    , m_created(created)
    , m_action(action)
{
    setPath(path);
}

void LocalFolderInfo::setPath(const QString& value)
{
    m_path = value;
    // Must come before the search: "/a/b/" would otherwise end in its separator and give an empty
    // name. A lone "/" leaves both path and name empty.
    if (m_path.endsWith(QLatin1Char('/')))
        m_path.chop(1);
    int separator = m_path.lastIndexOf(QLatin1Char('/'));
    if (separator < 0)
        separator = m_path.lastIndexOf(QLatin1Char('\\'));
    // Skips the separator, unlike LocalFileInfo: "/a/b" gives "b".
    m_name = separator < 0 ? m_path : m_path.mid(separator + 1);
}

void LocalFolderInfo::setAction(Action value) { m_action = value; }
void LocalFolderInfo::setCreated(const QDateTime& value) { m_created = value; }
QString LocalFolderInfo::getPath() const { return m_path; }
QString LocalFolderInfo::getName() const { return m_name; }
QDateTime LocalFolderInfo::getCreated() const { return m_created; }
LocalFolderInfo::Action LocalFolderInfo::getAction() const { return m_action; }

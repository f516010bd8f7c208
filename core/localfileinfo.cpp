/*
 * Holds one reported file change as plain values, where setPath alone derives a second field, the
 * name, from the path it stores.
 */
#include "core/localfileinfo.h"

LocalFileInfo::LocalFileInfo(Action action, const QString& path, qint64 size, QDateTime lastModified, QObject* parent)
    : QObject(parent)
    , m_size(size)
    , m_lastModified(lastModified)
    , m_action(action)
{
    // Goes through the setter so that path and name agree from the start; the checksum stays empty
    // until setChecksum.
    setPath(path);
}

void LocalFileInfo::setPath(const QString& value)
{
    m_path = value;
    int separator = m_path.lastIndexOf(QLatin1Char('/'));
    if (separator < 0)
        separator = m_path.lastIndexOf(QLatin1Char('\\'));
    // The cut starts at the separator itself: "/a/x.txt" has it at 2 and gives "/x.txt", while a
    // bare "x.txt" stays whole.
    m_name = separator < 0 ? m_path : m_path.mid(separator);
}

void LocalFileInfo::setSize(qint64 value) { m_size = value; }
void LocalFileInfo::setChecksum(const QString& value) { m_checksum = value; }
void LocalFileInfo::setAction(Action value) { m_action = value; }
void LocalFileInfo::setLastModified(const QDateTime& value) { m_lastModified = value; }
qint64 LocalFileInfo::getSize() const { return m_size; }
QString LocalFileInfo::getPath() const { return m_path; }
QString LocalFileInfo::getName() const { return m_name; }
QString LocalFileInfo::getChecksum() const { return m_checksum; }
LocalFileInfo::Action LocalFileInfo::getAction() const { return m_action; }
QDateTime LocalFileInfo::getLastModified() const { return m_lastModified; }

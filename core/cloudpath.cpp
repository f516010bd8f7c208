/*
 * Splits a path text into drive and path and remembers the folder it was resolved to. setFolder
 * records the pointer together with the id, and readFolder needs both to match, under the cache's
 * lock, before it runs the call. splitPath must run before getTokens, whose list is empty until
 * then.
 */
#include "core/cloudpath.h"

#include "core/cloudfolder.h"
#include "core/cloudfoldercache.h"

CloudPath::CloudPath(const QString& text)
{
    // Keeping empty parts makes at(0) valid even for an empty text. A text without "://" becomes
    // the drive name and leaves m_path empty.
    const QStringList parts = text.split(QStringLiteral("://"), Qt::KeepEmptyParts, Qt::CaseSensitive);
    m_driveName = parts.at(0);
    if (parts.size() > 1)
        m_path = parts.at(1);
}

QString CloudPath::getDriveName() const { return m_driveName; }
QString CloudPath::getPath() const { return m_path; }

int CloudPath::splitPath()
{
    // An empty path still gives one token, an empty one; "a//b" gives three.
    m_tokens = m_path.split(QLatin1Char('/'), Qt::KeepEmptyParts);
    return m_tokens.size();
}

QStringList CloudPath::getTokens() const { return m_tokens; }

void CloudPath::setFolder(CloudFolder* value)
{
    m_folder = value;
    m_resolvedId = value ? value->getId() : QString();
    m_type = 1;
}

CloudFolder* CloudPath::getFolder() const { return m_folder; }

bool CloudPath::readFolder(const std::function<void(const CloudFolder*)>& call) const
{
    bool ran = false;
    CloudFolderCache::getInstance()->readFolder(
        static_cast<const CloudFolder*>(m_folder), [&](const CloudFolder* folder) {
            if (folder->getId() != m_resolvedId)
                return;
            call(folder);
            ran = true;
        });
    return ran;
}

void CloudPath::setType(int value) { m_type = value; }
int CloudPath::getType() const { return m_type; }
QString CloudPath::getParams() const { return m_params; }
QString CloudPath::getFolderId() const { return m_folderId; }
QString CloudPath::getHome() const { return m_home; }

bool CloudPath::isSpecialDoc(const QString& name) { return name == QLatin1String(".acl"); }

#include "core/localrootcheck.h"

#include "core/utility.h"

#include <QFile>
#include <QFileInfo>

QString LocalRootCheck::problem(
    const QString& rootPath, const QString& syncFolderName, const QString& rootId, const QStringList& storedChildNames)
{
    if (rootPath.isEmpty() || !QFileInfo(rootPath).isDir())
        return QStringLiteral("the local directory is missing");
    if (storedChildNames.isEmpty())
        return QString();

    QFile marker(rootPath + QLatin1Char('/') + Utility::folderIdFileName(syncFolderName));
    if (marker.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QString id = QString::fromUtf8(marker.readLine()).trimmed();
        if (!id.isEmpty() && id == rootId)
            return QString();
    }
    for (const QString& name : storedChildNames) {
        const QString path = Utility::safeLocalPath(rootPath, name);
        if (path.isEmpty())
            continue;
        const QFileInfo info(path);
        if (info.exists() || info.isSymLink())
            return QString();
    }
    return QStringLiteral("the local directory has no marker of this folder and none of its entries");
}

#include "core/utility.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

namespace {

// The file manager's sidebar favourites: one bookmark per line, "file:///<encoded path>[ label]".
QString bookmarksPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/gtk-3.0/bookmarks");
}

// The local path a bookmark line names; empty for a line that names no local folder (another scheme, a blank
// line), which is passed over like an item that cannot be resolved.
QString bookmarkPath(const QByteArray& line)
{
    const int blank = line.indexOf(' ');
    const QUrl url = QUrl::fromEncoded(blank < 0 ? line : line.left(blank), QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile())
        return QString();
    const QString path = url.toLocalFile();
    return path.isEmpty() ? QString() : QDir::cleanPath(path);
}

bool writeBookmarks(const QString& fileName, const QList<QByteArray>& lines)
{
    if (!QDir().mkpath(QFileInfo(fileName).absolutePath()))
        return false;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray data = lines.join('\n');
    return file.write(data) == data.size() && file.commit();
}

} // namespace

void Utility::createPlacesFolder(QString path, bool force)
{
    const QString folder = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString fileName = bookmarksPath();
    QList<QByteArray> lines;
    QFile file(fileName);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray data = file.readAll();
        file.close();
        if (!data.isEmpty())
            lines = data.split('\n');
    } else if (file.exists()) {
        qDebug() << "createPlacesFolder: cannot read the bookmarks:" << file.errorString();
        return;
    }
    // Keep the file's own line end at its end: split leaves an empty last element after a final '\n'.
    if (lines.isEmpty())
        lines << QByteArray();

    bool removed = false;
    for (int i = 0; i < lines.size(); ++i) {
        const QString itemPath = bookmarkPath(lines.at(i));
        if (itemPath.isEmpty())
            continue;
        if (itemPath != folder)
            break;
        if (force || (i == 0 && folder.contains(QLatin1String("Vellumo")))) {
            if (removed && !writeBookmarks(fileName, lines))
                qDebug() << "createPlacesFolder: cannot write the bookmarks";
            return;
        }
        // Out of place or not recognisably ours: take it out and look again as a forced call, which puts the
        // folder on top; both steps reach the disk in one write.
        lines.removeAt(i);
        removed = true;
        force = true;
        i = -1;
    }
    lines.prepend(QUrl::fromLocalFile(folder).toEncoded());
    if (!writeBookmarks(fileName, lines))
        qDebug() << "createPlacesFolder: cannot write the bookmarks";
}

void Utility::createWindowsFolder(QString path)
{
    // No folder-icon tool exists here; the file manager shows its own folder icon.
    qDebug() << "createWindowsFolder: no custom folder icon on this platform for" << path;
}

void Utility::createWindowsLink(QString path, bool)
{
    qDebug() << "createWindowsLink: nothing to do on this platform for" << path;
}

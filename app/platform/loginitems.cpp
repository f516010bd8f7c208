/*
 * Writes, removes and reads back the desktop entry that starts the program at login. Writing puts
 * the path through two layers, first the quoting of an Exec argument and then the general string
 * escapes. Reading undoes them in the opposite order, so a change to one side needs its match on
 * the other. Nothing is cached: each query reads the file again.
 */
#include "app/platform/loginitems.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

QString executableOr(const QString& executable)
{
    // An empty name stands for the running program. The path is made absolute because it is later
    // compared as plain text; symbolic links are not resolved.
    return QFileInfo(executable.isEmpty() ? QCoreApplication::applicationFilePath() : executable).absoluteFilePath();
}

// The general escapes of a string value, applied after the Exec quoting.
QString escapeString(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\t'))
            out += QLatin1String("\\t");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else
            out += c;
    }
    return out;
}

// Reverses escapeString and also reads \s as a space. An unknown escape such as \x keeps its
// backslash, as does a lone one at the end.
QString unescapeString(const QString& text)
{
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\\') || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const QChar next = text.at(++i);
        if (next == QLatin1Char('s'))
            out += QLatin1Char(' ');
        else if (next == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (next == QLatin1Char('t'))
            out += QLatin1Char('\t');
        else if (next == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else if (next == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        else
            out += QString(c) + next;
    }
    return out;
}

} // namespace

QString LoginItems::entryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/autostart/vellumo-sync.desktop");
}

QString LoginItems::execValue(const QString& executable)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString argument = executable;
    // A single percent sign would start a field code in an Exec line, so /opt/50%/sync becomes
    // /opt/50%%/sync.
    argument.replace(QLatin1Char('%'), QLatin1String("%%"));
    bool quote = false;
    for (const QChar c : argument)
        quote = quote || reserved.contains(c);
    if (quote) {
        QString quoted = QStringLiteral("\"");
        for (const QChar c : argument) {
            // Within quotes these four need a backslash, which escapeString doubles afterwards:
            // a$b is quoted as "a\$b" and stored as "a\\$b".
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
                quoted += QLatin1Char('\\');
            quoted += c;
        }
        argument = quoted + QLatin1Char('"');
    }
    return escapeString(argument);
}

QString LoginItems::programOf(const QString& value)
{
    const QString line = unescapeString(value).trimmed();
    QString program;
    if (line.startsWith(QLatin1Char('"'))) {
        int i = 1;
        for (; i < line.size() && line.at(i) != QLatin1Char('"'); ++i) {
            // Skips the backslash and takes the next character as it stands, so an escaped quote
            // does not end the program.
            if (line.at(i) == QLatin1Char('\\') && i + 1 < line.size())
                ++i;
            program += line.at(i);
        }
        // Without a closing quote the result is empty, which applicationIsAutostarted treats as no
        // match.
        if (i >= line.size())
            return QString();
    } else {
        // Unquoted, the program ends at the first space or tab; arguments after it are ignored.
        program = line.section(QRegularExpression(QStringLiteral("[ \t]")), 0, 0);
    }
    return program.replace(QLatin1String("%%"), QLatin1String("%"));
}

bool LoginItems::applicationIsAutostarted(const QString& executable)
{
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    bool inEntry = false;
    bool hidden = false;
    QString program;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // Other groups may hold an Exec of their own, so keys count only under [Desktop Entry].
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry)
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        // Passes over blank lines and lines with nothing before the equals sign.
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        // When a key is repeated, the last value wins.
        if (key == QLatin1String("Hidden"))
            hidden = value == QLatin1String("true");
        else if (key == QLatin1String("Exec"))
            program = programOf(value);
    }
    return !hidden && !program.isEmpty() && program == executableOr(executable);
}

bool LoginItems::setApplicationAutostart(bool enable, const QString& executable)
{
    const QString path = entryPath();
    // An entry that is already absent counts as removed.
    if (!enable)
        return !QFile::exists(path) || QFile::remove(path);
    // QSaveFile does not create folders, and the autostart folder may not exist yet.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    const QByteArray entry = "[Desktop Entry]\nType=Application\nName=Vellumo Sync\nExec="
        + execValue(executableOr(executable)).toUtf8() + "\n";
    // The target is replaced only by commit(), so a failed write leaves an earlier entry
    // untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(entry) != entry.size() || !file.commit()) {
        qDebug() << "LoginItems: cannot write" << path;
        return false;
    }
    return true;
}

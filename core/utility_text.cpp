// Utility: Text, size and time formatting, and name validation.
#include "core/utility.h"

#include <QPainter>
#include <QPixmapCache>
#include <QSettings>
#include <QUuid>

// Turns sizes, times and names into display text, checks and repairs names, and escapes text for
// XML. Most methods work on their arguments alone; getXClientId keeps its result in the
// application settings and getPixmap in Qt's pixmap cache. The escaping helpers build on each
// other, and generateAtomEntry uses them to assemble a complete entry. Share links are taken apart
// by getWebshareInformationFromUrl, which fills only the fields a link can supply.
QString Utility::xClientId;

const QRegularExpression Utility::invalidVellumoCharacters(
    QStringLiteral("[") + QRegularExpression::escape(QStringLiteral("/:")) + QStringLiteral("]"));
const QRegularExpression Utility::invalidMacOSCharacters(
    QStringLiteral("[") + QRegularExpression::escape(QStringLiteral("/:")) + QStringLiteral("]"));
// The escaping matters here: a bare backslash in the brackets would merely escape the slash after
// it and drop out of the set.
const QRegularExpression Utility::invalidWindowsCharacters(
    QStringLiteral("[") + QRegularExpression::escape(QStringLiteral("\\/*?\"<>|:")) + QStringLiteral("]"));

QString Utility::readableFileSize(double bytes)
{
    static const char* const units[] = { "B", "kB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB" };
    static const int decimals[] = { 0, 0, 1, 2, 2, 3, 3, 3, 4 };
    int index = 0;
    // The limit 8 is the last index of both arrays, so they must grow together. 5242880 becomes
    // 5120 and then 5, at index 2 with one decimal: "5.0 MB". Exactly 1024 is not divided and
    // reads "1024 B".
    while (bytes > 1024 && index < 8) {
        bytes *= 0.0009765625;
        ++index;
    }
    return QString::number(bytes, 'f', decimals[index]) + QLatin1Char(' ') + QLatin1String(units[index]);
}

qint64 Utility::readableFileSizeNoUnit(double bytes)
{
    // Infinity would never shrink below the unit and NaN has no integer: both read as nothing.
    if (!qIsFinite(bytes))
        return 0;
    // Scales as readableFileSize does but without a largest unit, and the fraction is cut off:
    // 1536 becomes 1.5 and returns 1.
    while (bytes > 1024)
        bytes *= 0.0009765625;
    return qint64(bytes);
}

QString Utility::formatSeconds(long long seconds, bool roundToMinutes)
{
    qint64 s = seconds;
    if (roundToMinutes) {
        const qint64 rest = s % 60;
        // Half a minute rounds up: 90 leaves a rest of 30 and becomes 120, "2 Minutes".
        s = (s / 60) * 60 + (rest >= 30 ? 60 : 0);
    }
    QString text;
    const auto append = [&text](const QString& part) {
        if (!text.isEmpty())
            text += QStringLiteral(", ");
        text += part;
    };
    // Each unit takes its share and leaves the remainder to the next, so 3661 reads "1 Hour, 1
    // Minute, 1 Second". Units that come to zero are left out.
    if (s >= 86400) {
        append(s < 172800 ? QObject::tr("1 Day") : QObject::tr("%1 Days").arg(s / 86400));
        s %= 86400;
    }
    if (s >= 3600) {
        append(s < 7200 ? QObject::tr("1 Hour") : QObject::tr("%1 Hours").arg(s / 3600));
        s %= 3600;
    }
    if (s >= 60) {
        append(s < 120 ? QObject::tr("1 Minute") : QObject::tr("%1 Minutes").arg(s / 60));
        s %= 60;
    }
    if (s > 0)
        append(s == 1 ? QObject::tr("1 Second") : QObject::tr("%1 Seconds").arg(s));
    // Only a zero or negative duration gets here without text; a full hour also ends with s at 0
    // but already has its words.
    if (s <= 0 && text.isEmpty())
        text = roundToMinutes ? QObject::tr("%1 Minutes").arg(0) : QObject::tr("%1 Seconds").arg(0);
    return text;
}

// Gives the distance without a sign, from calendar days plus time of day: 23:59:59 to 00:00:01 the
// next day is 86400000 + 1000 - 86399000 = 2000.
qint64 Utility::MillisecondsBetween(QDateTime a, QDateTime b)
{
    const qint64 days = a.date().daysTo(b.date());
    const qint64 ta = a.time().msecsSinceStartOfDay();
    const qint64 tb = b.time().msecsSinceStartOfDay();
    if (days == 0)
        return qAbs(ta - tb);
    if (days > 0)
        return days * 86400000 + tb - ta;
    return -days * 86400000 + ta - tb;
}

QString Utility::getDisplayDate(const QDateTime& dateTime)
{
    // Counts calendar days, not spans of 24 hours: at 23:50, a time twenty minutes ahead is
    // already "Tomorrow".
    const qint64 days = QDate::currentDate().daysTo(dateTime.date());
    const QString time = dateTime.toString(QStringLiteral("hh:mm"));
    if (days == 1)
        return QObject::tr("Tomorrow") + QLatin1Char(' ') + time;
    if (days == 0)
        return QObject::tr("Today") + QLatin1Char(' ') + time;
    return dateTime.toString(QStringLiteral("dd/MM hh:mm"));
}

QString Utility::shortenText(const QString& text, int width, QPainter* painter)
{
    const QRect area(0, 0, width, 100);
    const int flags = Qt::AlignLeft | Qt::AlignTop;
    if (painter->boundingRect(area, flags, text).width() <= width)
        return text;
    // Drops one character at a time from the end and measures with the dots included, in the
    // painter's current font. If nothing fits, the dots alone are returned, even when they are
    // wider than the limit.
    for (int k = text.size() - 1; k > 0; --k) {
        const QString candidate = text.left(k) + QStringLiteral("..");
        if (painter->boundingRect(area, flags, candidate).width() <= width)
            return candidate;
    }
    return QStringLiteral("..");
}

QString Utility::entityify(const QString& text)
{
    QString result = text;
    // The ampersand goes first; otherwise those brought in by the next two replacements would be
    // escaped again.
    result.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    result.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    result.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return result;
}

QString Utility::unEntityify(const QString& text)
{
    QString result = text;
    result.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    result.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    result.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    return result;
}

QString Utility::entityifyAttribute(const QString& text)
{
    QString result = entityify(text);
    result.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    return result;
}

bool Utility::validateEmail(const QString& email)
{
    // The whole address has to match, in lower case, with a last part of two to four letters.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[_a-z0-9-]+(\\.[_a-z0-9-]+)*@[a-z0-9-]+(\\.[a-z0-9-]+)*(\\.[a-z]{2,4})")));
    if (email.isEmpty())
        return false;
    return pattern.match(email).hasMatch();
}

bool Utility::validateUsername(const QString& userName) { return !userName.isEmpty(); }

QString Utility::toValidVellumoName(const QString& name)
{
    if (isValidVellumoName(name))
        return name;
    QString result = name;
    // "a/b:c" becomes "a_b_c". Different names can end up equal, as "a/b" and "a:b" do.
    result.replace(QLatin1Char('/'), QLatin1Char('_'));
    result.replace(QLatin1Char(':'), QLatin1Char('_'));
    return result;
}

// Plain character tests: they are called for every listed name, and equal the two patterns above.
bool Utility::isValidVellumoName(const QString& name)
{
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char(':'));
}

bool Utility::isValidOSCharacters(const QString& name)
{
    return isSafeRemoteName(name) && !name.contains(QLatin1Char(':'));
}

QString Utility::getXClientId(const QString& userName)
{
    QSettings settings;
    QString id = settings.value(userName + QStringLiteral("/_xClientId"), QString()).toString();
    if (id.isEmpty()) {
        id = QUuid::createUuid().toString();
        settings.beginGroup(userName);
        // Group and key together form the path read above, so the next call finds the same id.
        settings.setValue(QStringLiteral("_xClientId"), id);
        settings.endGroup();
        settings.sync();
    }
    return id;
}

QPixmap Utility::getPixmap(QString path)
{
    QPixmap pixmap;
    if (!QPixmapCache::find(path, &pixmap)) {
        pixmap.load(path);
        // The path is the key, so a picture changed on disk keeps its old look while the entry
        // stays cached.
        QPixmapCache::insert(path, pixmap);
    }
    return pixmap;
}

QString Utility::generateAtomEntry(const QString& title, const QString& content, const QString& contentType)
{
    // XML content types carry markup by design (the device configuration document); anything else is text.
    const QString type = contentType.trimmed().toLower();
    // Markup content goes in unescaped, so the caller must supply well-formed XML; "text/plain"
    // content is escaped.
    const bool markup = type == QLatin1String("xhtml") || type.endsWith(QLatin1String("/xml"))
        || type.endsWith(QLatin1String("+xml"));
    return QStringLiteral("<atom:entry xmlns:atom=\"http://www.w3.org/2005/Atom\">") + QStringLiteral("<atom:title>")
        + entityify(title) + QStringLiteral("</atom:title>") + QStringLiteral("<atom:content type=\"")
        + entityifyAttribute(contentType) + QStringLiteral("\">") + (markup ? content : entityify(content))
        + QStringLiteral("</atom:content>") + QStringLiteral("</atom:entry>");
}

Utility::ZozEdeda Utility::getWebshareInformationFromUrl(const QString& link)
{
    ZozEdeda share;
    QString url = link;
    QString httpBase = webBaseUrl;
    // Swaps the first five characters, which presumes a base address starting with "https", so
    // plain http links are recognised too.
    httpBase.replace(0, 5, QStringLiteral("http"));
    url.replace(httpBase, webBaseUrl);
    if (!url.startsWith(webBaseUrl, Qt::CaseInsensitive))
        return share;
    // Take off exactly the prefix that was recognised, whatever its letter case.
    const QStringList parts = url.mid(webBaseUrl.size()).split(QLatin1Char('/'));
    // Missing parts read as empty, so short links need no length checks.
    const auto part = [&parts](int i) { return i < parts.size() ? parts.at(i) : QString(); };

    QString user = part(0);
    if (user.startsWith(QLatin1Char('#')))
        user.remove(0, 1);
    QString name;
    QString id;
    if (part(1) == QLatin1String("ws") || part(1) == QLatin1String("webshare")) {
        // After the base, "#u1/ws/42" gives user "u1" with "42" as both name and id; "u1/Photos"
        // gives the name "Photos" and no id.
        name = part(2);
        id = part(2);
    } else {
        name = part(1);
    }
    const QString encodedSpace = QStringLiteral("%20");
    share.sharingUsername = user.replace(encodedSpace, QStringLiteral(" "));
    share.name = name.replace(encodedSpace, QStringLiteral(" "));
    share.id = id.replace(encodedSpace, QStringLiteral(" "));
    return share;
}

QDebug operator<<(QDebug debug, const QDomElement& element)
{
    QString text;
    QTextStream stream(&text);
    element.save(stream, 2);
    stream.flush();
    // Restores the caller's quoting when the function returns, as noquote would otherwise affect
    // later output.
    QDebugStateSaver saver(debug);
    debug.noquote() << text;
    return debug;
}

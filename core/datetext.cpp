#include "core/datetext.h"

#include <QtGlobal>
#include <ctime>

namespace {

const QString serviceFormat = QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'");
const QString localFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// While TZ is unset, glibc checks the zone file again at every local-time conversion: a stat per date read, the
// largest single cost of reading a reply or snapshot with many dates. Naming the same default zone file keeps it
// loaded once; the price is that a zone changed while the client runs is taken at its next start.
void keepLocalZoneLoaded()
{
    if (qEnvironmentVariableIsSet("TZ"))
        return;
    qputenv("TZ", ":/etc/localtime");
    tzset();
}
Q_CONSTRUCTOR_FUNCTION(keepLocalZoneLoaded)

struct Utf16 {
    const QString& text;
    int size() const { return text.size(); }
    ushort at(int i) const { return text.at(i).unicode(); }
};

struct Utf8 {
    const char* text;
    int length;
    int size() const { return length; }
    // Any byte of a multi-byte character is above 0x7F and so neither a digit nor a separator.
    ushort at(int i) const { return static_cast<unsigned char>(text[i]); }
};

template <class Text> bool readDigits(const Text& text, int from, int count, int* value)
{
    int result = 0;
    for (int i = from; i < from + count; ++i) {
        const ushort c = text.at(i);
        if (c < '0' || c > '9')
            return false;
        result = result * 10 + (c - '0');
    }
    *value = result;
    return true;
}

template <class Text> bool splitText(const Text& text, bool serviceForm, QDate* date, QTime* time)
{
    const int length = serviceForm ? 20 : 19;
    const ushort middle = serviceForm ? 'T' : ' ';
    int year, month, day, hour, minute, second;
    if (text.size() != length || text.at(4) != '-' || text.at(7) != '-' || text.at(10) != middle || text.at(13) != ':'
        || text.at(16) != ':' || (serviceForm && text.at(19) != 'Z') || !readDigits(text, 0, 4, &year)
        || !readDigits(text, 5, 2, &month) || !readDigits(text, 8, 2, &day) || !readDigits(text, 11, 2, &hour)
        || !readDigits(text, 14, 2, &minute) || !readDigits(text, 17, 2, &second))
        return false;
    *date = QDate(year, month, day);
    *time = QTime(hour, minute, second);
    return date->isValid() && time->isValid();
}

constexpr qint64 secondsPerDay = 86400;

template <class Text> bool clockOf(const Text& text, qint64* clock)
{
    QDate date;
    QTime time;
    if (!splitText(text, true, &date, &time))
        return false;
    *clock = date.toJulianDay() * secondsPerDay + time.msecsSinceStartOfDay() / 1000;
    return true;
}

void splitClock(qint64 clock, QDate* date, QTime* time)
{
    *date = QDate::fromJulianDay(clock / secondsPerDay);
    *time = QTime::fromMSecsSinceStartOfDay(int(clock % secondsPerDay) * 1000);
}

QDateTime localDateTime(const QString& text, bool serviceForm, const QString& format)
{
    QDate date;
    QTime time;
    if (DateText::split(text, serviceForm, &date, &time)) {
        const QDateTime result(date, time);
        if (result.isValid())
            return result;
    }
    return QDateTime::fromString(text, format);
}

} // namespace

bool DateText::split(const QString& text, bool serviceForm, QDate* date, QTime* time)
{
    return splitText(Utf16 { text }, serviceForm, date, time);
}

bool DateText::serviceClock(const QString& text, qint64* clock) { return clockOf(Utf16 { text }, clock); }

bool DateText::serviceClock(const char* utf8, int length, qint64* clock)
{
    return clockOf(Utf8 { utf8, length }, clock);
}

QDateTime DateText::localFromClock(qint64 clock)
{
    QDate date;
    QTime time;
    splitClock(clock, &date, &time);
    const QDateTime result(date, time);
    if (result.isValid())
        return result;
    // A local time that does not exist: the format parser has the last word, as for the text itself.
    return QDateTime::fromString(QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02dZ", date.year(), date.month(),
                                     date.day(), time.hour(), time.minute(), time.second()),
        serviceFormat);
}

QDateTime DateText::utcFromClock(qint64 clock)
{
    QDate date;
    QTime time;
    splitClock(clock, &date, &time);
    return QDateTime(date, time, Qt::UTC).toLocalTime();
}

QDateTime DateText::fromServiceText(const QString& text) { return localDateTime(text, true, serviceFormat); }

QDateTime DateText::fromLocalText(const QString& text) { return localDateTime(text, false, localFormat); }

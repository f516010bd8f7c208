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

bool readDigits(const QString& text, int from, int count, int* value)
{
    int result = 0;
    for (int i = from; i < from + count; ++i) {
        const ushort c = text.at(i).unicode();
        if (c < '0' || c > '9')
            return false;
        result = result * 10 + (c - '0');
    }
    *value = result;
    return true;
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
    const int length = serviceForm ? 20 : 19;
    const QLatin1Char middle(serviceForm ? 'T' : ' ');
    int year, month, day, hour, minute, second;
    if (text.size() != length || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-')
        || text.at(10) != middle || text.at(13) != QLatin1Char(':') || text.at(16) != QLatin1Char(':')
        || (serviceForm && text.at(19) != QLatin1Char('Z')) || !readDigits(text, 0, 4, &year)
        || !readDigits(text, 5, 2, &month) || !readDigits(text, 8, 2, &day) || !readDigits(text, 11, 2, &hour)
        || !readDigits(text, 14, 2, &minute) || !readDigits(text, 17, 2, &second))
        return false;
    *date = QDate(year, month, day);
    *time = QTime(hour, minute, second);
    return date->isValid() && time->isValid();
}

QDateTime DateText::fromServiceText(const QString& text) { return localDateTime(text, true, serviceFormat); }

QDateTime DateText::fromLocalText(const QString& text) { return localDateTime(text, false, localFormat); }

#ifndef VELLUMO_CORE_DATETEXT_H
#define VELLUMO_CORE_DATETEXT_H

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

// Reads the two fixed date forms without QDateTime's format parser, which builds and checks several local times
// per text and dominated the reading of replies, listings and snapshots with many dates. A text in exactly the
// form is read digit by digit; anything else, and a local time that does not exist, goes to the format parser,
// so every result equals QDateTime::fromString's with the same format.
class DateText {
public:
    // "yyyy-MM-ddTHH:mm:ssZ", the form of service replies, with its clock digits read as local time.
    static QDateTime fromServiceText(const QString& text);
    // "yyyy-MM-dd hh:mm:ss", the form of the database and of the client's own files; local time.
    static QDateTime fromLocalText(const QString& text);
    // The date and time of a text that is exactly in the service form (serviceForm) or the local form; false for
    // anything else, an impossible date or time included.
    static bool split(const QString& text, bool serviceForm, QDate* date, QTime* time);

    // A text exactly in the service form as one number (its clock digits counted as seconds), so that a reader
    // can keep a time it may never use without converting it; false for anything else, as split. The UTF-8 form
    // reads a reply's bytes in place.
    static bool serviceClock(const QString& text, qint64* clock);
    static bool serviceClock(const char* utf8, int length, qint64* clock);
    // What fromServiceText gives for the text of that clock.
    static QDateTime localFromClock(qint64 clock);
    // The clock read as UTC, in local time.
    static QDateTime utcFromClock(qint64 clock);
};

#endif // VELLUMO_CORE_DATETEXT_H

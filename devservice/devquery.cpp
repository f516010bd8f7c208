/*
 * Splits a search expression into field and value in one scan, writing the result only on success,
 * so a failed parse leaves the caller's query untouched.
 */
#include "devservice/devquery.h"

bool DevQuery::parse(const QString& expression, DevQuery* query)
{
    const int colon = expression.indexOf(QLatin1String(":'"));
    if (colon <= 0)
        return false;
    QString value;
    int i = colon + 2;
    for (; i < expression.size(); ++i) {
        const QChar c = expression.at(i);
        if (c == QLatin1Char('\\')) {
            // A backslash as the last character has nothing to escape.
            if (++i == expression.size())
                return false;
            value += expression.at(i);
        } else if (c == QLatin1Char('\'')) {
            break;
        } else {
            value += c;
        }
    }
    // The scan must stop on the last character: a missing apostrophe leaves i at size(), and
    // trailing text leaves it short of size() - 1.
    if (i != expression.size() - 1)
        return false;
    query->field = expression.left(colon);
    query->value = value.isNull() ? QString::fromLatin1("") : value; // "title:''" asks for the empty title
    return true;
}

#ifndef VELLUMO_DEVSERVICE_DEVQUERY_H
#define VELLUMO_DEVSERVICE_DEVQUERY_H

#include <QString>

// A search expression of the service's query language: field + ":'" + value + "'", where a backslash makes the
// next character part of the value (so "\'" is an apostrophe in it). Anything after the closing apostrophe,
// or a missing one, makes the expression malformed.
class DevQuery {
public:
    QString field;
    QString value;

    static bool parse(const QString& expression, DevQuery* query);
};

#endif // VELLUMO_DEVSERVICE_DEVQUERY_H

#ifndef VELLUMO_APP_LOGGING_H
#define VELLUMO_APP_LOGGING_H

#include <QDateTime>
#include <QString>
#include <QtGlobal>

// The process-wide message handler: debug to standard output and to the day's log file only when the setting
// "debug" is "true" or VELLUMO_DEBUG is a non-zero number, warnings and worse to the log file, info nowhere. Safe
// to call from any thread.
void myMessageOutput(QtMsgType type, const QMessageLogContext& context, const QString& message);
// Appends one stamped line for the message to the log file of the current UTC day.
void logHandler(QString message);

// The folder that holds the day files.
QString logFolderPath();
// The clock the lines are stamped with (UTC); nullptr restores the system clock. For tests.
void setLogClock(QDateTime (*clock)());

#endif // VELLUMO_APP_LOGGING_H

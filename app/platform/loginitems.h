#ifndef VELLUMO_APP_PLATFORM_LOGINITEMS_H
#define VELLUMO_APP_PLATFORM_LOGINITEMS_H

#include <QString>

// Starting the program when the user logs in: a desktop entry in the user's autostart folder
// ("autostart/vellumo-sync.desktop" in the configuration location).
class LoginItems {
public:
    // True when the entry exists, is not hidden and starts this executable (by default the running one).
    static bool applicationIsAutostarted(const QString& executable = QString());
    // Writes or removes the entry; writing twice leaves one entry.
    static bool setApplicationAutostart(bool enable, const QString& executable = QString());

    static QString entryPath();
    // The executable as one argument of an Exec line, quoted by the desktop-entry rules where it needs it.
    static QString execValue(const QString& executable);
    // The program an Exec line starts; empty when the line cannot be read.
    static QString programOf(const QString& execValue);
};

#endif // VELLUMO_APP_PLATFORM_LOGINITEMS_H

#ifndef VELLUMO_CORE_CLOUDPROFILE_H
#define VELLUMO_CORE_CLOUDPROFILE_H

#include "core/cloudobject.h"

#include <QByteArray>
#include <QDomElement>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>

class CloudDrive;

// The logged-in account: login properties and drives. Used from the GUI thread, the sync thread and the loader
// thread; every public operation holds the profile's mutex. Call getInstance once before any thread starts.
//
// Drive pointers handed out stay valid until clear(), which only the GUI thread calls, at logout, after the
// sync thread has stopped using the profile.
class CloudProfile : public CloudObject {
public:
    static const QString userid;

    static CloudProfile* getInstance();
    ~CloudProfile() override;

    void parseLoginResponse(QByteArray* bytes);
    void parseDriveInfoResponse(QByteArray* bytes, const QString& sysname);
    static void parseDriveNode(QDomElement* element, CloudDrive* drive);

    QString getProperty(const QString& name) const;
    void setProperty(const QString& name, const QString& text);
    QList<CloudDrive*> getDrives() const;
    CloudDrive* getDriveByName(const QString& sysname) const;
    CloudDrive* getHomeDrive() const;
    void clear();

private:
    CloudProfile();
    CloudDrive* findDrive(const QString& sysname) const;

    static CloudProfile* instance;

    mutable QMutex m_mutex; // guards m_drives and m_properties
    QList<CloudDrive*> m_drives;
    QMap<QString, QString> m_properties;
};

#endif // VELLUMO_CORE_CLOUDPROFILE_H

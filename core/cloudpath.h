#ifndef VELLUMO_CLOUDPATH_H
#define VELLUMO_CLOUDPATH_H

#include <QString>
#include <QStringList>

class CloudFolder;

// A cloud path ("quilm://Documents/Photos") split into drive and path, and the outcome of resolving it.
// The resolved folder belongs to the remote folder cache; deleting the path never deletes it.
class CloudPath {
public:
    explicit CloudPath(const QString& text);

    QString getDriveName() const;
    QString getPath() const;
    int splitPath();
    QStringList getTokens() const;

    void setFolder(CloudFolder* folder);
    CloudFolder* getFolder() const;
    void setType(int value);
    int getType() const;

    QString getParams() const;
    QString getFolderId() const;
    QString getHome() const;

    static bool isSpecialDoc(const QString& name);

private:
    QStringList tokens;
    QString driveName;
    QString path;
    QString params;
    QString folderId;
    QString home;
    CloudFolder* folder = nullptr;
    int type = 0;
};

#endif

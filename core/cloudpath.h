#ifndef VELLUMO_CORE_CLOUDPATH_H
#define VELLUMO_CORE_CLOUDPATH_H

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
    QStringList m_tokens;
    QString m_driveName;
    QString m_path;
    QString m_params;
    QString m_folderId;
    QString m_home;
    CloudFolder* m_folder = nullptr;
    int m_type = 0;
};

#endif // VELLUMO_CORE_CLOUDPATH_H

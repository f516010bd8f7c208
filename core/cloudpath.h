#ifndef VELLUMO_CORE_CLOUDPATH_H
#define VELLUMO_CORE_CLOUDPATH_H

#include <QString>
#include <QStringList>

#include <functional>

class CloudFolder;

// A cloud path ("quilm://Documents/Photos") split into drive and path, and the outcome of resolving it.
// The resolved folder belongs to the remote folder cache; deleting the path never deletes it, and a clear() of the
// cache may free it while the path still names it.
class CloudPath {
public:
    explicit CloudPath(const QString& text);

    QString getDriveName() const;
    QString getPath() const;
    int splitPath();
    QStringList getTokens() const;

    void setFolder(CloudFolder* folder);
    // Only to compare or to hand to readFolder: the folder may have been freed since the resolution.
    CloudFolder* getFolder() const;
    // Runs call(folder) with the folder cache's lock held while the cache still holds the resolved folder; answers
    // whether it ran. call copies what it needs and must not call into the cache.
    bool readFolder(const std::function<void(const CloudFolder*)>& call) const;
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
    // Read while the folder was known to be alive, so that another folder later made at the same address is
    // not taken for it.
    QString m_resolvedId;
    int m_type = 0;
};

#endif // VELLUMO_CORE_CLOUDPATH_H

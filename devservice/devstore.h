#ifndef VELLUMO_DEVSERVICE_DEVSTORE_H
#define VELLUMO_DEVSERVICE_DEVSTORE_H

#include "devservice/devmodel.h"

#include <QJsonObject>
#include <QLockFile>
#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QFile;
class QSqlDatabase;

// Keeps the model in a data folder: records in SQLite ("devservice.db"), document bytes as files under "files/".
// Writes are queued to one writer thread that owns the database connection and commits them in batches.
class DevStore {
public:
    struct Contents {
        QList<DevModel::Account> accounts;
        QList<DevModel::Drive> drives;
        QList<DevModel::Folder> folders;
        QList<DevModel::Document> documents;
        QList<DevModel::Favorite> favorites;
        QList<DevModel::WebShare> webShares;
        QList<DevModel::Invitation> invitations;
        QList<DevModel::LifeStreamEvent> lifeStream;
    };

    explicit DevStore(const QString& folder);
    ~DevStore();

    bool open(Contents* contents, QString* error);
    void flush();

    void saveAccount(const DevModel::Account& a);
    // The account with what it was given, written in one transaction: never an account without its drives.
    void saveAccount(
        const DevModel::Account& a, const QList<DevModel::Drive>& drives, const QList<DevModel::Folder>& folders);
    void saveDrive(const DevModel::Drive& d);
    void saveFolder(const DevModel::Folder& f);
    void saveDocument(const DevModel::Document& d);
    void saveFavorite(const DevModel::Favorite& f);
    void saveWebShare(const DevModel::WebShare& w);
    void saveInvitation(const DevModel::Invitation& i);
    void saveLifeStreamEvent(const DevModel::LifeStreamEvent& e);
    void remove(const QString& kind, const QString& id);

    bool writeStream(const QString& documentId, const QString& streamId, const QByteArray& data);
    QByteArray readStream(const QString& documentId, const QString& streamId) const;
    void removeStreams(const QString& documentId);
    // Large uploads are assembled in a file of their own under "incoming/" and then moved into place, so that
    // the service never holds a whole document in memory; large downloads are read from the stream's file.
    QString newIncomingPath() const;
    bool adoptStream(const QString& documentId, const QString& streamId, const QString& incomingPath);
    std::shared_ptr<QFile> openStream(const QString& documentId, const QString& streamId) const;

private:
    struct Row {
        QString kind;
        QString id;
        QJsonObject data;
    };
    void save(const QString& kind, const QString& id, const QJsonObject& data);
    void saveTogether(const QList<Row>& rows);
    void enqueue(std::function<void(QSqlDatabase&)> job);
    void run();
    QString streamPath(const QString& documentId, const QString& streamId) const;

    QString m_folder;
    QString m_dbPath;
    std::unique_ptr<QLockFile> m_lock;
    std::thread m_writer;
    std::mutex m_mutex; // guards m_jobs, m_busy, m_stop
    std::condition_variable m_cond;
    std::deque<std::function<void(QSqlDatabase&)>> m_jobs;
    bool m_busy = false;
    bool m_stop = false;
};

#endif // VELLUMO_DEVSERVICE_DEVSTORE_H

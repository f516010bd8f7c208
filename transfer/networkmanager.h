#ifndef VELLUMO_TRANSFER_NETWORKMANAGER_H
#define VELLUMO_TRANSFER_NETWORKMANAGER_H

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QObject>
#include <QSslError>
#include <QString>

#include <functional>

class CloudFileInfo;
class QAuthenticator;
class QNetworkAccessManager;
class QNetworkRequest;
class ThrottledDevice;
class VellumoRequest;

// Base of the two transfer managers. Each has its own network manager on the sync thread, keeps the requests
// whose reply is outstanding (or that wait paused for a resume), answers HTTP authentication with the account's
// credentials and holds the upload speed limit for new upload devices.
//
// The managers, their replies and their requests belong to the sync thread. The list operations called from
// another thread (the main window pauses and resumes on connection loss and return) are carried into the sync
// thread and run there in the order they were called.
class NetworkManager : public QObject {
    Q_OBJECT
public:
    explicit NetworkManager(QObject* parent = nullptr);
    ~NetworkManager() override;

    void setHost(const QString& host) { m_host = host; }
    QString getHost() const { return m_host; }
    void setUserAgent(const QString& agent) { m_userAgent = agent.toUtf8(); }
    void setUserInformation(const QString& user, const QString& password);
    void setUploadSpeedLimit(qint64 limit, bool unlimited);
    // A reply that moves no byte for this long is cut and fails as a lost connection (60 s unless a test sets
    // another; 0 waits for ever).
    void setStallTimeout(int ms);
    qint64 getUploadSpeedLimit() const { return m_uploadLimit; }
    bool isUploadUnlimited() const { return m_unlimited; }

    virtual VellumoRequest* createNewRequest(
        const QString& first, const QString& second, const QString& third, CloudFileInfo* info)
        = 0;
    virtual void pauseRequest(VellumoRequest* request) = 0;
    virtual void resumeRequest(VellumoRequest* request) = 0;

    void pauseRequests();
    void resumeRequests();
    void abortRequests();
    void abortRequest(VellumoRequest* request);
    void resetManager();
    VellumoRequest* getRequest(QNetworkReply* reply);
    QList<VellumoRequest*> getRequests() const { return m_requests; }
    QNetworkAccessManager* getNetworkAccessManager() const { return m_manager; }

    QNetworkReply* doGet(const QString& url);
    QNetworkReply* doPost(const QString& url, ThrottledDevice* device);
    QNetworkReply* doPost(const QString& url, ThrottledDevice* device, const QMap<QByteArray, QByteArray>& headers);
    QNetworkReply* soapRequest(const QString& action, const QString& body);
    static QString createEnvelope(const QString& body);
    static QString getSOAPError(QNetworkReply* reply);

signals:
    void authenticateError(bool authenticationFailure);
    void connectionLost();
    void connectionUp();
    void resumeComplete();

protected slots:
    virtual void finished(QNetworkReply* reply) = 0;

protected:
    // What a manager keeps beyond its requests (made ahead of need) goes with them when they are all aborted.
    virtual void dropKept() { }
    virtual void handleErrorOnRequest(VellumoRequest* request, QNetworkReply* reply);
    void resetNetworkAccessManager();
    void applyStallTimeout();
    // Sets the stall timeout on the request; 0 there leaves it to the manager's, if that watches stalls.
    void setCommonHeaders(QNetworkRequest& request) const;
    // True when the caller is on the manager's own thread; otherwise `call` is queued there and false returned.
    bool onOwnThread(const std::function<void()>& call);

    QList<VellumoRequest*> m_requests;
    QByteArray m_userAgent;
    QString m_host;
    QString m_user;
    QString m_password;
    qint64 m_uploadLimit = 20480000;
    bool m_unlimited = true;
    QNetworkAccessManager* m_manager = nullptr;
    int m_stallTimeoutMs = 60000;
    // False where the subclass watches stalls of requests without a timeout of their own.
    bool m_managerTimesStalls = true;

private slots:
    void slotError(QNetworkReply::NetworkError code);
    void authenticate(QNetworkReply* reply, QAuthenticator* authenticator);
    void authenticateProxy(const QNetworkProxy& proxy, QAuthenticator* authenticator);
    void reportSslErrors(QNetworkReply* reply, const QList<QSslError>& errors);
};

#endif // VELLUMO_TRANSFER_NETWORKMANAGER_H

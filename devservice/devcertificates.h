#ifndef VELLUMO_DEVSERVICE_DEVCERTIFICATES_H
#define VELLUMO_DEVSERVICE_DEVCERTIFICATES_H

#include <QByteArray>
#include <QString>

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

// The service's own certificate authority and its server certificate for 127.0.0.1 and "localhost".
// Loaded from a folder when valid there, otherwise made with libcrypto and written to it.
class DevCertificates {
public:
    DevCertificates();
    ~DevCertificates();
    DevCertificates(const DevCertificates&) = delete;
    DevCertificates& operator=(const DevCertificates&) = delete;

    bool prepare(const QString& folder, QString* error);

    X509* serverCertificate() const { return m_serverCert; }
    EVP_PKEY* serverKey() const { return m_serverKey; }
    QString caCertificatePath() const { return m_caPath; }
    QByteArray caCertificatePem() const;

private:
    bool load(const QString& folder);
    bool generateCa(QString* error);
    bool generateServer(QString* error);
    bool save(const QString& folder, QString* error) const;
    void reset();

    X509* m_caCert = nullptr;
    EVP_PKEY* m_caKey = nullptr;
    X509* m_serverCert = nullptr;
    EVP_PKEY* m_serverKey = nullptr;
    QString m_caPath;
};

#endif // VELLUMO_DEVSERVICE_DEVCERTIFICATES_H

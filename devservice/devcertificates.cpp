/*
 * Keeps a certificate authority and a server certificate signed by it as four PEM files in one
 * folder. prepare() drives the rest: it loads the folder, makes a new authority if the stored one
 * fails its checks, then a new server pair if that one does not fit the authority, and saves when
 * something was made. The authority comes first because the server certificate is verified against
 * it and signed with its key. The class owns the four OpenSSL objects until reset() frees them.
 */
#include "devservice/devcertificates.h"

#include <QDir>
#include <QFile>

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace {

const char* caFile = "ca.pem";
const char* caKeyFile = "ca-key.pem";
const char* serverFile = "server.pem";
const char* serverKeyFile = "server-key.pem";

EVP_PKEY* newKey() { return EVP_EC_gen("P-256"); }

// Adds one extension written in OpenSSL's configuration syntax. The context supplies the subject
// and issuer certificates from which key identifiers are derived.
bool addExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        return false;
    // X509_add_ext() stores a copy, so ext is freed whether or not adding it worked; -1 appends it
    // at the end.
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

// A null issuer makes a self-signed authority, otherwise a server certificate results. The caller
// owns it. After a first failure ok skips the later steps, so cert is freed in one place.
X509* newCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, long days)
{
    X509* cert = X509_new();
    if (!cert)
        return nullptr;
    // Versions count from zero, so 2 means X.509 v3, which extensions require.
    bool ok = X509_set_version(cert, 2) == 1;
    unsigned char serial[16];
    ok = ok && RAND_bytes(serial, sizeof serial) == 1;
    serial[0] &= 0x7f; // keep the serial positive
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    ok = ok && bn && BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert));
    BN_free(bn);
    ok = ok && X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    // The product is computed in long: 3650 days give 315,360,000 seconds, which fits even where
    // long has 32 bits.
    ok = ok && X509_gmtime_adj(X509_getm_notAfter(cert), days * 24 * 3600);
    ok = ok && X509_set_pubkey(cert, key) == 1;
    X509_NAME* name = X509_get_subject_name(cert);
    ok = ok
        && X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8,
               reinterpret_cast<const unsigned char*>("Vellumo development service"), -1, -1, 0)
            == 1;
    ok = ok
        && X509_NAME_add_entry_by_txt(
               name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0)
            == 1;
    // The issuer name is copied, so a self-signed certificate needs its subject entries complete
    // before this.
    ok = ok && X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name) == 1;
    X509* signer = issuer ? issuer : cert;
    if (!issuer) {
        ok = ok && addExtension(cert, signer, NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
        ok = ok && addExtension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        ok = ok && addExtension(cert, signer, NID_subject_key_identifier, "hash");
    } else {
        ok = ok && addExtension(cert, signer, NID_basic_constraints, "critical,CA:FALSE");
        ok = ok && addExtension(cert, signer, NID_key_usage, "critical,digitalSignature,keyAgreement");
        ok = ok && addExtension(cert, signer, NID_ext_key_usage, "serverAuth");
        ok = ok && addExtension(cert, signer, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
        ok = ok && addExtension(cert, signer, NID_subject_key_identifier, "hash");
        // This refers to the issuer's subject key identifier, which is why the authority gets one
        // above.
        ok = ok && addExtension(cert, signer, NID_authority_key_identifier, "keyid:always");
    }
    // The signature covers the fields set above, so it comes last. X509_sign() returns the
    // signature's length, hence the test for above zero.
    ok = ok && X509_sign(cert, issuerKey, EVP_sha256()) > 0;
    if (!ok) {
        X509_free(cert);
        return nullptr;
    }
    return cert;
}

X509* readCertificate(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray pem = f.readAll();
    BIO* bio = BIO_new_mem_buf(pem.constData(), pem.size());
    X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return cert;
}

EVP_PKEY* readKey(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray pem = f.readAll();
    BIO* bio = BIO_new_mem_buf(pem.constData(), pem.size());
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return key;
}

QByteArray bioText(BIO* bio)
{
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    // data points into the BIO's own buffer; the deep copy lets callers free the BIO afterwards.
    return QByteArray(data, int(n));
}

QByteArray certificatePem(X509* cert)
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    const QByteArray pem = bioText(bio);
    BIO_free(bio);
    return pem;
}

QByteArray keyPem(EVP_PKEY* key)
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    const QByteArray pem = bioText(bio);
    BIO_free(bio);
    return pem;
}

// For a secret the permissions are narrowed while the file is still empty, before key bytes go in.
bool writeFile(const QString& path, const QByteArray& data, bool secret)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Private keys are readable by their owner only.
    if (secret && !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    return f.write(data) == data.size();
}

// X509_cmp_current_time() returns 0 on error, so an unreadable date counts as expired.
bool stillValid(X509* cert) { return X509_cmp_current_time(X509_get0_notAfter(cert)) > 0; }

} // namespace

DevCertificates::DevCertificates() = default;

DevCertificates::~DevCertificates() { reset(); }

// The free functions accept null, and clearing the pointers lets reset() run repeatedly.
void DevCertificates::reset()
{
    X509_free(m_caCert);
    EVP_PKEY_free(m_caKey);
    X509_free(m_serverCert);
    EVP_PKEY_free(m_serverKey);
    m_caCert = m_serverCert = nullptr;
    m_caKey = m_serverKey = nullptr;
}

QByteArray DevCertificates::caCertificatePem() const { return m_caCert ? certificatePem(m_caCert) : QByteArray(); }

// Assigns over the pointers without freeing them, so reset() must come first. The result judges
// the authority alone: a bad server pair is left for prepare() to replace while the authority
// stays.
bool DevCertificates::load(const QString& folder)
{
    const QDir dir(folder);
    m_caCert = readCertificate(dir.filePath(caFile));
    m_caKey = readKey(dir.filePath(caKeyFile));
    m_serverCert = readCertificate(dir.filePath(serverFile));
    m_serverKey = readKey(dir.filePath(serverKeyFile));
    return m_caCert && m_caKey && stillValid(m_caCert) && X509_check_private_key(m_caCert, m_caKey) == 1;
}

bool DevCertificates::generateCa(QString* error)
{
    m_caKey = newKey();
    m_caCert = m_caKey ? newCertificate(m_caKey, "Vellumo development CA", nullptr, m_caKey, 3650) : nullptr;
    if (!m_caCert) {
        *error = QStringLiteral("cannot make the certificate authority");
        return false;
    }
    return true;
}

bool DevCertificates::generateServer(QString* error)
{
    X509_free(m_serverCert);
    EVP_PKEY_free(m_serverKey);
    m_serverKey = newKey();
    m_serverCert = m_serverKey ? newCertificate(m_serverKey, "localhost", m_caCert, m_caKey, 397) : nullptr;
    if (!m_serverCert) {
        *error = QStringLiteral("cannot make the server certificate");
        return false;
    }
    return true;
}

bool DevCertificates::save(const QString& folder, QString* error) const
{
    const QDir dir(folder);
    if (!writeFile(dir.filePath(caFile), certificatePem(m_caCert), false)
        || !writeFile(dir.filePath(caKeyFile), keyPem(m_caKey), true)
        || !writeFile(dir.filePath(serverFile), certificatePem(m_serverCert), false)
        || !writeFile(dir.filePath(serverKeyFile), keyPem(m_serverKey), true)) {
        *error = QStringLiteral("cannot write the certificates to %1").arg(folder);
        return false;
    }
    return true;
}

bool DevCertificates::prepare(const QString& folder, QString* error)
{
    reset();
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("cannot create %1").arg(folder);
        return false;
    }
    bool changed = false;
    if (!load(folder)) {
        // A failed load can leave some pointers set. Clearing them also drops the old server pair,
        // so a new authority leads to a new server certificate.
        reset();
        if (!generateCa(error))
            return false;
        changed = true;
    }
    EVP_PKEY* caPublic = X509_get0_pubkey(m_caCert);
    // The null tests guard the calls after them. After 397 days, for example, only stillValid() on
    // the server certificate fails: the authority is kept and the server pair alone is made again.
    const bool serverOk = m_serverCert && m_serverKey && stillValid(m_serverCert)
        && X509_verify(m_serverCert, caPublic) == 1 && X509_check_private_key(m_serverCert, m_serverKey) == 1
        && X509_check_ip_asc(m_serverCert, "127.0.0.1", 0) == 1;
    if (!serverOk) {
        if (!generateServer(error))
            return false;
        changed = true;
    }
    if (changed && !save(folder, error))
        return false;
    m_caPath = QDir(folder).filePath(caFile);
    return true;
}

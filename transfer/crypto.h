#ifndef VELLUMO_TRANSFER_CRYPTO_H
#define VELLUMO_TRANSFER_CRYPTO_H

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QWaitCondition>

#include <cstdio>

struct evp_cipher_ctx_st;

// The client-side encryption of ".cse" documents: the plain text cut into 512-byte units, each encrypted on its
// own with AES-256-CBC (PKCS#7 padding) from the same key and IV, derived by EVP_BytesToKey (SHA-1, 5 rounds)
// from the pass phrase and an 8-byte salt. No header or trailer: a full unit becomes 528 bytes.
// Stored documents depend on every detail of this.
class Crypto : public QObject {
    Q_OBJECT
public:
    enum State { ENCRYPT = 0, DECRYPT = 1 };

    static const int plainUnit = 512;
    static const int cipherUnit = 528;

    explicit Crypto(Crypto::State state, QObject* parent = nullptr);
    Crypto(Crypto::State state, char const* passPhrase, char const* inputPath, char const* outputPath,
        bool reportInputChecksum, bool reportOutputChecksum, QObject* parent = nullptr);
    ~Crypto() override;

    // The pass phrase and salt of this build (its settings), unless a test replaced them.
    static QByteArray passPhrase();
    static QByteArray salt();
    static void setKeySettings(const QByteArray& passPhrase, const QByteArray& salt);
    static void resetKeySettings();

    bool initiate_decrypt(QString passPhrase);
    bool initiate_encrypt(QString passPhrase);
    int aes_encrypt_init(unsigned char* passPhrase, int length, unsigned char* salt, evp_cipher_ctx_st* ctx);
    int aes_decrypt_init(unsigned char* passPhrase, int length, unsigned char* salt, evp_cipher_ctx_st* ctx);

    // Streamed decryption, fed chunk by chunk and once more with `last` when the data has ended. Holds back the
    // last 1 to 528 bytes between calls. False for nothing to do, and when a unit failed to decrypt (then
    // hasFailed() is true and `out` holds only what came before it).
    bool decrypt_data(QByteArray& in, QByteArray& out, bool last);
    bool encrypt_data(QByteArray& in, QByteArray& out, bool last);
    bool hasFailed() const { return m_failed; }
    // Drops the held-back bytes and the failure mark: the stream starts again.
    void restartStream();

    // One unit through the context, which is set up again first. Empty on a cipher failure.
    QByteArray aes_encrypt(evp_cipher_ctx_st* ctx, const QByteArray& unit);
    QByteArray aes_decrypt(evp_cipher_ctx_st* ctx, const QByteArray& unit, bool* ok = nullptr);

    // File-level operations: the number of bytes written minus one, -2 on a file error or an abort, -1 (encrypt)
    // when the key cannot be set up.
    int encrypt_file(
        char const* passPhrase, char const* inputPath, char const* outputPath, unsigned long offset, QString* md5);
    int decrypt_file(char const* passPhrase, char const* inputPath, char const* outputPath);

    int pauseCrypt();
    int resumeCrypt();
    int abortCrypt();

public slots:
    void run();

signals:
    void cryptComplete(int size, QString infile, QString outfile, QString checksum, QString cloudchecksum);

private:
    // False when aborted; blocks while paused.
    bool waitUnlessAborted();
    bool setUp(evp_cipher_ctx_st* ctx, bool encrypt, const QByteArray& passPhrase);

    int m_inputCount = -1;
    int m_outputCount = -1;
    bool m_initialised = false;
    evp_cipher_ctx_st* m_encryptContext = nullptr;
    evp_cipher_ctx_st* m_decryptContext = nullptr;
    State m_state;
    bool m_reportInputChecksum = true;
    bool m_reportOutputChecksum = true;
    FILE* m_input = nullptr;
    FILE* m_output = nullptr;
    char const* m_passPhrase = nullptr;
    char const* m_inputPath = nullptr;
    char const* m_outputPath = nullptr;
    bool m_paused = false;
    bool m_aborted = false;
    QWaitCondition m_waitCondition;
    QMutex m_mutex; // guards m_paused and m_aborted
    QByteArray m_storedData;
    bool m_failed = false;
    // Key and IV of each direction's last set-up, so each unit starts from them again.
    unsigned char m_key[2][32] = {};
    unsigned char m_iv[2][16] = {};
};

#endif // VELLUMO_TRANSFER_CRYPTO_H

/*
 * Encrypts and decrypts data in fixed-size units that each start from the same key and IV. There
 * are two ways in: run and the file functions work from path to path, while initiate_decrypt
 * followed by decrypt_data handles a stream in memory. Both go through setUp, which derives the
 * key and IV into the object and has to succeed before any unit is processed. Pausing, resuming
 * and aborting may come from another thread and take effect between units of a file, through flags
 * under the object's mutex. The key settings are shared by all objects and have their own mutex.
 */
#include "transfer/crypto.h"

#include "core/utility.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QMutexLocker>

#include <openssl/evp.h>

#include <cstring>

#ifndef VELLUMO_CSE_PASSPHRASE
#error "VELLUMO_CSE_PASSPHRASE must be set by the build"
#endif
#ifndef VELLUMO_CSE_SALT_FIRST
#error "VELLUMO_CSE_SALT_FIRST and VELLUMO_CSE_SALT_SECOND must be set by the build"
#endif

namespace {

// Guards the three variables below, which the static key functions may reach from several threads.
QMutex keySettingsMutex;
QByteArray overridePassPhrase;
QByteArray overrideSalt;
bool overridden = false;

// The salt's 8 bytes: the two 32-bit settings, each least significant byte first.
QByteArray builtSalt()
{
    const quint32 parts[2] = { quint32(VELLUMO_CSE_SALT_FIRST), quint32(VELLUMO_CSE_SALT_SECOND) };
    QByteArray salt;
    for (quint32 part : parts) {
        // Shifting fixes the order whatever the byte order of the machine: a setting of 0x11223344
        // appends 44 33 22 11.
        for (int i = 0; i < 4; ++i)
            salt.append(char((part >> (8 * i)) & 0xff));
    }
    return salt;
}

// The pass phrase up to its first NUL, as the key derivation takes it.
QByteArray untilNul(const QByteArray& bytes)
{
    // "ab", NUL, "cd" becomes "ab". The file functions take C strings that end at the first NUL
    // anyway, so this makes a QString pass phrase lead to the same key as they do.
    const int nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.left(nul);
}

} // namespace

// Both contexts are allocated whatever the state, so either initiate function can be used on the
// object.
Crypto::Crypto(Crypto::State state, QObject* parent)
    : QObject(parent)
    , m_encryptContext(EVP_CIPHER_CTX_new())
    , m_decryptContext(EVP_CIPHER_CTX_new())
    , m_state(state)
{
}

Crypto::Crypto(Crypto::State state, char const* passPhrase, char const* inputPath, char const* outputPath,
    bool reportInputChecksum, bool reportOutputChecksum, QObject* parent)
    : Crypto(state, parent)
{
    // Only the pointers are kept, so the three strings must stay alive and unchanged until run has
    // finished.
    m_passPhrase = passPhrase;
    m_inputPath = inputPath;
    m_outputPath = outputPath;
    m_reportInputChecksum = reportInputChecksum;
    m_reportOutputChecksum = reportOutputChecksum;
}

Crypto::~Crypto()
{
    if (m_initialised)
        EVP_CIPHER_CTX_reset(m_state == ENCRYPT ? m_encryptContext : m_decryptContext);
    EVP_CIPHER_CTX_free(m_encryptContext);
    EVP_CIPHER_CTX_free(m_decryptContext);
    // The file functions set these pointers to null when they close, which keeps a file from being
    // closed twice here.
    if (m_input)
        fclose(m_input);
    if (m_output)
        fclose(m_output);
}

QByteArray Crypto::passPhrase()
{
    QMutexLocker lock(&keySettingsMutex);
    return overridden ? overridePassPhrase : QByteArray(VELLUMO_CSE_PASSPHRASE);
}

QByteArray Crypto::salt()
{
    QMutexLocker lock(&keySettingsMutex);
    return overridden ? overrideSalt : builtSalt();
}

void Crypto::setKeySettings(const QByteArray& passPhrase, const QByteArray& salt)
{
    QMutexLocker lock(&keySettingsMutex);
    overridePassPhrase = passPhrase;
    // EVP_BytesToKey reads exactly 8 salt bytes, so a shorter salt is filled with zero bytes and a
    // longer one cut: "abc" gains five zeros, and ten bytes lose the last two.
    overrideSalt = salt.leftJustified(8, '\0', true);
    overridden = true;
}

void Crypto::resetKeySettings()
{
    QMutexLocker lock(&keySettingsMutex);
    overridden = false;
}

// The pass phrase comes from the caller but the salt from the current settings. The derived key
// stays in the object, so a later change of settings has no effect until the next set-up.
bool Crypto::setUp(evp_cipher_ctx_st* ctx, bool encrypt, const QByteArray& passPhrase)
{
    QByteArray phrase = untilNul(passPhrase);
    QByteArray saltBytes = salt();
    const int result = encrypt ? aes_encrypt_init(reinterpret_cast<unsigned char*>(phrase.data()), phrase.size(),
                           reinterpret_cast<unsigned char*>(saltBytes.data()), ctx)
                               : aes_decrypt_init(reinterpret_cast<unsigned char*>(phrase.data()), phrase.size(),
                                   reinterpret_cast<unsigned char*>(saltBytes.data()), ctx);
    return result == 0;
}

// Has to succeed before decrypt_data is used. It leaves held-back bytes and the failure mark
// alone; restartStream clears those.
bool Crypto::initiate_decrypt(QString passPhrase)
{
    qDebug() << "Initiating decryption";
    if (!setUp(m_decryptContext, false, passPhrase.toUtf8())) {
        qDebug() << "Couldn't initialize AES cipher";
        return false;
    }
    m_initialised = true;
    return true;
}

bool Crypto::initiate_encrypt(QString passPhrase)
{
    qDebug() << "Initiating encryption";
    if (!setUp(m_encryptContext, true, passPhrase.toUtf8())) {
        qDebug() << "Couldn't initialize AES cipher";
        return false;
    }
    m_initialised = true;
    return true;
}

int Crypto::aes_encrypt_init(unsigned char* passPhrase, int length, unsigned char* salt, evp_cipher_ctx_st* ctx)
{
    // The return value is the derived key length: 32 bytes for AES-256, 0 on failure. Slot 0
    // belongs to encryption and slot 1 to decryption, so setting up one direction does not disturb
    // the other.
    const int size = EVP_BytesToKey(EVP_aes_256_cbc(), EVP_sha1(), salt, passPhrase, length, 5, m_key[0], m_iv[0]);
    if (size != 32) {
        qDebug("Key size is %d bits - should be 256 bits\n", size * 8);
        return -1;
    }
    EVP_CIPHER_CTX_reset(ctx);
    EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, m_key[0], m_iv[0]);
    return 0;
}

int Crypto::aes_decrypt_init(unsigned char* passPhrase, int length, unsigned char* salt, evp_cipher_ctx_st* ctx)
{
    // Digest, round count and salt must match aes_encrypt_init, or the key will not fit what it
    // encrypted.
    const int size = EVP_BytesToKey(EVP_aes_256_cbc(), EVP_sha1(), salt, passPhrase, length, 5, m_key[1], m_iv[1]);
    if (size != 32) {
        qDebug("Key size is %d bits - should be 256 bits\n", size * 8);
        return -1;
    }
    EVP_CIPHER_CTX_reset(ctx);
    EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, m_key[1], m_iv[1]);
    return 0;
}

QByteArray Crypto::aes_encrypt(evp_cipher_ctx_st* ctx, const QByteArray& unit)
{
    // Padding adds 1 to 16 bytes, so 16 more is always enough: 512 bytes become 528, and 5 become
    // 16.
    QByteArray out(unit.size() + 16, Qt::Uninitialized);
    int length = 0;
    int tail = 0;
    // Passing no cipher keeps the one chosen at set-up and reloads only key and IV. Without this a
    // unit would depend on the one before it and could not be decrypted on its own.
    EVP_EncryptInit_ex(ctx, nullptr, nullptr, m_key[0], m_iv[0]);
    // Even an empty unit encrypts to 16 bytes of padding, so an empty result can only mean
    // failure.
    if (EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &length,
            reinterpret_cast<const unsigned char*>(unit.constData()), unit.size())
            != 1
        || EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + length, &tail) != 1)
        return QByteArray();
    out.resize(length + tail);
    return out;
}

QByteArray Crypto::aes_decrypt(evp_cipher_ctx_st* ctx, const QByteArray& unit, bool* ok)
{
    QByteArray out(unit.size() + 16, Qt::Uninitialized);
    int length = 0;
    int tail = 0;
    EVP_DecryptInit_ex(ctx, nullptr, nullptr, m_key[1], m_iv[1]);
    // The final call checks and strips the padding. It fails when the unit's length is not a
    // multiple of 16 or the padding does not fit, as usually happens with a wrong key.
    const bool good = EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &length,
                          reinterpret_cast<const unsigned char*>(unit.constData()), unit.size())
            == 1
        && EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + length, &tail) == 1;
    // A unit of padding alone decrypts to nothing without any error, so callers need this flag to
    // tell that from a failure.
    if (ok)
        *ok = good;
    if (!good)
        return QByteArray();
    out.resize(length + tail);
    return out;
}

// Appends to out and may change in by putting the held-back bytes in front. A first chunk of 1000
// bytes decrypts 528 and holds 472; a next chunk of 100 makes 572, of which 528 are decrypted and
// 44 held.
bool Crypto::decrypt_data(QByteArray& in, QByteArray& out, bool last)
{
    // After a failure further calls are refused until restartStream, so no output follows a gap.
    if (m_failed)
        return false;
    if (!m_storedData.isEmpty()) {
        in.prepend(m_storedData);
        m_storedData.clear();
    }
    if (in.isEmpty())
        return false;
    int offset = 0;
    // The last 1 to 528 bytes wait: only the end of the data says whether they are the final unit.
    while (in.size() - offset > cipherUnit) {
        bool ok = false;
        // fromRawData does not copy; that works because in stays unchanged throughout the loop.
        out += aes_decrypt(m_decryptContext, QByteArray::fromRawData(in.constData() + offset, cipherUnit), &ok);
        if (!ok) {
            qWarning() << "Crypto: a unit failed to decrypt at offset" << offset;
            m_failed = true;
            return false;
        }
        offset += cipherUnit;
    }
    // Never empty here: in had at least one byte, and the loop stops while 1 to 528 remain.
    const QByteArray rest = in.mid(offset);
    if (last) {
        bool ok = false;
        out += aes_decrypt(m_decryptContext, rest, &ok);
        if (!ok) {
            qWarning() << "Crypto: the last unit failed to decrypt";
            m_failed = true;
            return false;
        }
    } else {
        m_storedData = rest;
    }
    return true;
}

bool Crypto::encrypt_data(QByteArray&, QByteArray&, bool) { return false; }

// The key stays valid, and as each unit reloads its IV there is no cipher state to rewind.
void Crypto::restartStream()
{
    m_storedData.clear();
    m_failed = false;
}

bool Crypto::waitUnlessAborted()
{
    QMutexLocker lock(&m_mutex);
    // wait releases the mutex while sleeping, so resumeCrypt and abortCrypt can get in. The loop
    // checks again after each wake-up, and an abort ends the wait even when still paused.
    while (m_paused && !m_aborted)
        m_waitCondition.wait(&m_mutex);
    return !m_aborted;
}

// A file of 600 bytes is cut into 512 and 88, which become 528 and 96, so 624 bytes are written
// and 623 is returned. An empty file writes nothing and returns -1.
int Crypto::encrypt_file(
    char const* passPhrase, char const* inputPath, char const* outputPath, unsigned long offset, QString* md5)
{
    if (!waitUnlessAborted())
        return -2;
    if (!setUp(m_encryptContext, true, QByteArray(passPhrase))) {
        qDebug() << "Couldn't initialize AES cipher";
        return -1;
    }
    m_input = fopen(inputPath, "rb");
    if (!m_input) {
        qDebug() << "Can't open input for reading";
        return -2;
    }
    // Units are cut from this position on, so only a multiple of 512 gives the same units as
    // encrypting the whole file: offset 1024 corresponds to byte 1056 of the full output.
    if (offset > 0) {
        qDebug() << "fdin seek to: " << offset;
        fseek(m_input, long(offset), SEEK_SET);
    }
    m_output = fopen(outputPath, "wb");
    if (!m_output) {
        qDebug() << "Can't open output for writing";
        fclose(m_input);
        m_input = nullptr;
        return -2;
    }
    QCryptographicHash hash(QCryptographicHash::Md5);
    // The MD5 covers the plain text and is meant for the whole file, so with an offset *md5 is
    // left untouched. It is also written only on success.
    const bool hashing = md5 && offset == 0;
    char buffer[plainUnit];
    int rounds = 0;
    auto closeBoth = [this] {
        fclose(m_input);
        fclose(m_output);
        m_input = nullptr;
        m_output = nullptr;
    };
    for (;;) {
        if (!waitUnlessAborted()) {
            closeBoth();
            return -2;
        }
        // A short read gives the shorter last unit. A file of 1024 bytes makes two full units and
        // no empty third one.
        const size_t count = fread(buffer, 1, plainUnit, m_input);
        if (count == 0) {
            qDebug() << "Encryption complete, filesizeplain: " << m_inputCount;
            qDebug() << "Encryption complete, filesizecipher: " << m_outputCount;
            qDebug() << "Encryption complete, rounds: " << rounds;
            closeBoth();
            if (hashing)
                *md5 = QString::fromLatin1(hash.result().toHex());
            return m_outputCount;
        }
        ++rounds;
        m_inputCount += int(count);
        if (hashing)
            hash.addData(buffer, int(count));
        const QByteArray cipher = aes_encrypt(m_encryptContext, QByteArray::fromRawData(buffer, int(count)));
        m_outputCount += cipher.size();
        if (cipher.isEmpty()
            || fwrite(cipher.constData(), 1, size_t(cipher.size()), m_output) != size_t(cipher.size())) {
            qDebug() << "Error writing to output.\n";
            closeBoth();
            return -2;
        }
    }
}

// Unlike encrypt_file, a failed key set-up returns -2 here, so run then emits nothing.
int Crypto::decrypt_file(char const* passPhrase, char const* inputPath, char const* outputPath)
{
    if (!waitUnlessAborted())
        return -2;
    qDebug() << "Generating decrypt key";
    if (!setUp(m_decryptContext, false, QByteArray(passPhrase)))
        return -2;
    qDebug() << "Opening files for decryption";
    m_input = fopen(inputPath, "rb");
    if (!m_input)
        return -2;
    m_output = fopen(outputPath, "wb");
    if (!m_output) {
        fclose(m_input);
        m_input = nullptr;
        return -2;
    }
    auto closeBoth = [this] {
        fclose(m_input);
        fclose(m_output);
        m_input = nullptr;
        m_output = nullptr;
    };
    qDebug() << "Starting decryption";
    char buffer[cipherUnit];
    int rounds = 0;
    for (;;) {
        if (!waitUnlessAborted()) {
            closeBoth();
            return -2;
        }
        const size_t count = fread(buffer, 1, cipherUnit, m_input);
        if (count == 0)
            break;
        ++rounds;
        m_inputCount += int(count);
        bool ok = false;
        const QByteArray plain = aes_decrypt(m_decryptContext, QByteArray::fromRawData(buffer, int(count)), &ok);
        // Stops at the first unit that fails; the plain text written before it remains in the
        // output file.
        if (!ok || fwrite(plain.constData(), 1, size_t(plain.size()), m_output) != size_t(plain.size())) {
            closeBoth();
            return -2;
        }
        m_outputCount += plain.size();
    }
    qDebug() << "Decryption complete, filesizecipher: " << m_inputCount;
    qDebug() << "Decryption complete, filesizeplain: " << m_outputCount;
    qDebug() << "Decryption complete, rounds: " << rounds;
    closeBoth();
    return m_outputCount;
}

// Returns the direction when the call changed something and -1 when already paused or aborted. The
// file loop stops before its next unit, not at once.
int Crypto::pauseCrypt()
{
    QMutexLocker lock(&m_mutex);
    if (m_paused || m_aborted)
        return -1;
    m_paused = true;
    return m_state;
}

int Crypto::resumeCrypt()
{
    QMutexLocker lock(&m_mutex);
    if (!m_paused || m_aborted)
        return -1;
    m_paused = false;
    m_waitCondition.wakeAll();
    return m_state;
}

// Nothing clears this flag, so an aborted object refuses further file work.
int Crypto::abortCrypt()
{
    QMutexLocker lock(&m_mutex);
    m_aborted = true;
    m_waitCondition.wakeAll();
    return m_state;
}

void Crypto::run()
{
    const int result = m_state == DECRYPT ? decrypt_file(m_passPhrase, m_inputPath, m_outputPath)
                                          : encrypt_file(m_passPhrase, m_inputPath, m_outputPath, 0, nullptr);
    if (result == -2)
        return;
    {
        // An abort that arrives after the last unit still suppresses the signal. The lock ends
        // before the emit, because a directly connected slot that calls pauseCrypt or abortCrypt
        // would otherwise deadlock.
        QMutexLocker lock(&m_mutex);
        if (m_aborted)
            return;
    }
    const QString in = QString::fromLocal8Bit(m_inputPath);
    const QString out = QString::fromLocal8Bit(m_outputPath);
    // Both files are closed by now, so the checksums read their complete contents. The first
    // argument is one less than the bytes written.
    emit cryptComplete(result, in, out,
        m_reportInputChecksum ? Utility::calculateNewChecksum(in, -1, nullptr) : QString(),
        m_reportOutputChecksum ? Utility::calculateNewChecksum(out, -1, nullptr) : QString());
}

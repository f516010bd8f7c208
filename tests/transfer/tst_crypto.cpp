#include "tests/common/transferfixture.h"
#include "transfer/crypto.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QByteArray passPhrase = "unit-test-pp1";
const QByteArray salt = QByteArray::fromHex("a1b2c3d4e5f60718");

// EVP_BytesToKey with SHA-1 and 5 rounds, written out here: D_i = SHA1^5(D_(i-1) || pass || salt), key and IV
// taken from D_1 || D_2 || D_3.
void deriveKey(QByteArray* key, QByteArray* iv)
{
    QByteArray material;
    QByteArray previous;
    while (material.size() < 48) {
        QByteArray d = QCryptographicHash::hash(previous + passPhrase + salt, QCryptographicHash::Sha1);
        for (int i = 1; i < 5; ++i)
            d = QCryptographicHash::hash(d, QCryptographicHash::Sha1);
        material += d;
        previous = d;
    }
    *key = material.left(32);
    *iv = material.mid(32, 16);
}

} // namespace

class TestCrypto : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QByteArray encrypt(const QByteArray& plain)
    {
        const QString in = m_dir.filePath(QStringLiteral("in"));
        const QString out = m_dir.filePath(QStringLiteral("out"));
        QFile f(in);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(plain);
        f.close();
        Crypto crypto(Crypto::ENCRYPT);
        QString md5;
        const int written = crypto.encrypt_file(
            passPhrase.constData(), QFile::encodeName(in).constData(), QFile::encodeName(out).constData(), 0, &md5);
        if (written < -1 || md5 != TransferFixture::md5(plain))
            return QByteArray("failed");
        return TransferFixture::readFile(out);
    }

    // Streamed decryption in chunks of `chunk` bytes, then the final call.
    static QByteArray decrypt(const QByteArray& cipher, int chunk, bool* ok)
    {
        Crypto crypto(Crypto::DECRYPT);
        *ok = crypto.initiate_decrypt(QString::fromLatin1(passPhrase));
        QByteArray plain;
        for (int i = 0; i < cipher.size(); i += chunk) {
            QByteArray in = cipher.mid(i, chunk);
            crypto.decrypt_data(in, plain, false);
        }
        QByteArray none;
        crypto.decrypt_data(none, plain, true);
        *ok = *ok && !crypto.hasFailed();
        return plain;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        Crypto::setKeySettings(passPhrase, salt);
    }

    void roundTrip_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("cipherSize");
        QTest::newRow("empty") << 0 << 0;
        QTest::newRow("one unit") << 512 << 528;
        QTest::newRow("one byte more") << 513 << 544;
        QTest::newRow("1000") << 1000 << 1024;
        QTest::newRow("many units") << 5 * 512 + 7 << 5 * 528 + 16;
    }

    // Sizes of the format, and the same plain text back whether the cipher text comes whole or byte by byte.
    void roundTrip()
    {
        QFETCH(int, size);
        QFETCH(int, cipherSize);
        const QByteArray plain = TransferFixture::pattern(size, size);
        const QByteArray cipher = encrypt(plain);
        QCOMPARE(cipher.size(), cipherSize);
        for (int chunk : { 1 << 20, 1, 528, 529, 100 }) {
            bool ok = false;
            QCOMPARE(decrypt(cipher, chunk, &ok), plain);
            QVERIFY(ok);
        }
    }

    // Each 528-byte unit is what the openssl tool makes of the same 512 bytes with the key and IV derived here.
    void unitsMatchTheOpensslTool()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
            QSKIP("no openssl command");
        QByteArray key;
        QByteArray iv;
        deriveKey(&key, &iv);
        const QByteArray plain = TransferFixture::pattern(3 * 512 + 100, 5);
        const QByteArray cipher = encrypt(plain);
        for (int unit = 0; unit * 512 < plain.size(); ++unit) {
            QProcess tool;
            tool.start(QStringLiteral("openssl"),
                { QStringLiteral("enc"), QStringLiteral("-aes-256-cbc"), QStringLiteral("-K"),
                    QString::fromLatin1(key.toHex()), QStringLiteral("-iv"), QString::fromLatin1(iv.toHex()) });
            QVERIFY(tool.waitForStarted());
            tool.write(plain.mid(unit * 512, 512));
            tool.closeWriteChannel();
            QVERIFY(tool.waitForFinished());
            QCOMPARE(tool.readAllStandardOutput(), cipher.mid(unit * 528, 528));
        }
    }

    // 1056 bytes without the end decrypt one unit and hold the other back; the final call gives the rest.
    void holdsBackTheLastUnit()
    {
        const QByteArray plain = TransferFixture::pattern(1024, 2);
        const QByteArray cipher = encrypt(plain);
        QCOMPARE(cipher.size(), 1056);
        Crypto crypto(Crypto::DECRYPT);
        QVERIFY(crypto.initiate_decrypt(QString::fromLatin1(passPhrase)));
        QByteArray in = cipher;
        QByteArray out;
        QVERIFY(crypto.decrypt_data(in, out, false));
        QCOMPARE(out, plain.left(512));
        QByteArray none;
        QVERIFY(crypto.decrypt_data(none, out, true));
        QCOMPARE(out, plain);
        QByteArray stillNone;
        QVERIFY(!crypto.decrypt_data(stillNone, out, true));
    }

    // A damaged unit is reported, and nothing of it reaches the output.
    void damagedUnitIsReported()
    {
        QByteArray cipher = encrypt(TransferFixture::pattern(1500, 3));
        cipher[528 + 527] = char(cipher[528 + 527] ^ 1);
        bool ok = true;
        const QByteArray plain = decrypt(cipher, 4096, &ok);
        QVERIFY(!ok);
        QCOMPARE(plain.size(), 512);
    }

    // The build's own settings are used unless replaced; another salt cannot read the text.
    void keySettingsMatter()
    {
        const QByteArray cipher = encrypt(TransferFixture::pattern(600, 4));
        Crypto::setKeySettings(passPhrase, QByteArray::fromHex("0000000000000001"));
        bool ok = true;
        decrypt(cipher, 4096, &ok);
        Crypto::setKeySettings(passPhrase, salt);
        QVERIFY(!ok);
        Crypto::resetKeySettings();
        QCOMPARE(Crypto::passPhrase().size(), 13);
        QCOMPARE(Crypto::salt().size(), 8);
        Crypto::setKeySettings(passPhrase, salt);
    }
};

QTEST_GUILESS_MAIN(TestCrypto)
#include "tst_crypto.moc"

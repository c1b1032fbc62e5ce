#include "account/CryptoService.h"
#include "common/AppConfig.h"

#include <QtTest>
#include <openssl/evp.h>

namespace {
const QString kKey = QStringLiteral("0123456789abcdef0123456789ABCDEF");

// What the web service sends: base64 of nonce, cipher text and tag.
QByteArray seal(const QByteArray &plain, const QByteArray &key = kKey.toUtf8())
{
    const QByteArray nonce = QByteArray::fromHex("000102030405060708090a0b");
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    QByteArray out(plain.size() + 16, Qt::Uninitialized);
    int len = 0, last = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr);
    EVP_EncryptInit_ex(ctx, nullptr, nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                       reinterpret_cast<const unsigned char *>(nonce.constData()));
    if (!plain.isEmpty())
        EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char *>(out.data()), &len,
                          reinterpret_cast<const unsigned char *>(plain.constData()), int(plain.size()));
    EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char *>(out.data()) + len, &last);
    QByteArray tag(16, Qt::Uninitialized);
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, tag.data());
    EVP_CIPHER_CTX_free(ctx);
    out.resize(len + last);
    return nonce + out + tag;
}

QString b64(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

QByteArray flipped(QByteArray bytes, qsizetype index)
{
    bytes[index] = char(bytes[index] ^ 0x01);
    return bytes;
}
} // namespace

class TestCryptoService : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        AppConfig::setOverride(QStringLiteral("payloadKeyText"), kKey);
        CryptoService::resetForTesting();
    }

    void opensAValidPayload()
    {
        QString error;
        const auto json = CryptoService::decryptPayload(b64(seal(R"({"status":"success","code":"run"})")), &error);
        QVERIFY2(json, qPrintable(error));
        QCOMPARE(json->value("code", std::string()), std::string("run"));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("error");
        const QByteArray good = seal(R"({"a":1})");
        QTest::newRow("27 bytes") << b64(QByteArray(27, 'x')) << "CryptoService: payload too short";
        QTest::newRow("28 bytes: empty text is no JSON") << b64(seal({})) << "CryptoService: invalid JSON";
        QTest::newRow("nonce bit") << b64(flipped(good, 0)) << "CryptoService: authentication failed";
        QTest::newRow("cipher text bit") << b64(flipped(good, 13)) << "CryptoService: authentication failed";
        QTest::newRow("tag bit") << b64(flipped(good, good.size() - 1)) << "CryptoService: authentication failed";
        QTest::newRow("wrong key") << b64(seal(R"({"a":1})", QByteArray(32, 'k')))
                                   << "CryptoService: authentication failed";
        QTest::newRow("json list") << b64(seal("[1,2]")) << "CryptoService: not a JSON object";
        QTest::newRow("bad utf-8") << b64(seal("{\"a\":\"\xc3\x28\"}")) << "CryptoService: invalid UTF-8";
        QTest::newRow("bad base64") << QStringLiteral("AAAA*AAA") << "CryptoService: invalid base64";
        QTest::newRow("non-latin text") << QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAé=")
                                        << "CryptoService: invalid base64";
    }
    void refusals()
    {
        QFETCH(QString, payload);
        QFETCH(QString, error);
        QString got;
        QVERIFY(!CryptoService::decryptPayload(payload, &got));
        QCOMPARE(got, error);
    }

    void keyMustBe32Bytes()
    {
        AppConfig::setOverride(QStringLiteral("payloadKeyText"), QStringLiteral("short"));
        QString error;
        QVERIFY(!CryptoService::decryptPayload(b64(seal("{}")), &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCryptoService)
#include "tst_cryptoservice.moc"

#include "account/CryptoService.h"

#include "common/AppConfig.h"

#include <QStringDecoder>
#include <memory>
#include <openssl/evp.h>

namespace {
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;
constexpr int kKeySize = 32;

std::optional<QByteArray> &key()
{
    static std::optional<QByteArray> s_key;
    return s_key;
}

struct CipherContextFree
{
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// AES-256-GCM with the tag checked; nothing when the tag does not verify.
std::optional<QByteArray> openGcm(const QByteArray &keyBytes, const QByteArray &nonce, const QByteArray &cipherText,
                                  QByteArray tag)
{
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        return std::nullopt;
    const auto *k = reinterpret_cast<const unsigned char *>(keyBytes.constData());
    const auto *iv = reinterpret_cast<const unsigned char *>(nonce.constData());
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1 ||
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, k, iv) != 1)
        return std::nullopt;
    QByteArray plain(cipherText.size() + kTagSize, Qt::Uninitialized);
    int written = 0;
    if (!cipherText.isEmpty() &&
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(plain.data()), &written,
                          reinterpret_cast<const unsigned char *>(cipherText.constData()), int(cipherText.size())) != 1)
        return std::nullopt;
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1)
        return std::nullopt;
    int last = 0;
    if (EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(plain.data()) + written, &last) != 1)
        return std::nullopt;
    plain.resize(written + last);
    return plain;
}
} // namespace

std::optional<OrderedJson> CryptoService::decryptPayload(const QString &payload, QString *error)
{
    auto fail = [error](const char *text) -> std::optional<OrderedJson> {
        if (error)
            *error = QLatin1String(text);
        return std::nullopt;
    };
    if (!key()) {
        const QByteArray k = AppConfig::value(QStringLiteral("payloadKeyText")).toUtf8();
        if (k.size() != kKeySize)
            return fail("CryptoService: the payload key must be 32 bytes");
        key() = k;
    }
    // Characters outside Latin-1 become '?', which no base64 alphabet holds.
    const auto decoded = QByteArray::fromBase64Encoding(payload.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return fail("CryptoService: invalid base64");
    const QByteArray bytes = *decoded;
    if (bytes.size() < kNonceSize + kTagSize)
        return fail("CryptoService: payload too short");
    const std::optional<QByteArray> plain =
        openGcm(*key(), bytes.left(kNonceSize), bytes.mid(kNonceSize, bytes.size() - kNonceSize - kTagSize),
                bytes.right(kTagSize));
    if (!plain)
        return fail("CryptoService: authentication failed");
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(*plain);
    if (utf8.hasError())
        return fail("CryptoService: invalid UTF-8");
    QString parseError;
    bool ok = false;
    OrderedJson json = JsonFile::parse(text.toUtf8(), &parseError, &ok);
    if (!ok)
        return fail("CryptoService: invalid JSON");
    if (!json.is_object())
        return fail("CryptoService: not a JSON object");
    return json;
}

void CryptoService::resetForTesting()
{
    key().reset();
}

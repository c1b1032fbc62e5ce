#pragma once

#include "common/JsonFile.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Opens the encrypted `payload` of a web-service reply: base64 of nonce (12 bytes), cipher text
// and tag (16 bytes), AES-256-GCM under the 32-byte key of the setting `payloadKeyText`.
class CryptoService
{
public:
    // The JSON object inside, or nothing with `error` set ("CryptoService: payload too short", ...).
    static std::optional<OrderedJson> decryptPayload(const QString &payload, QString *error = nullptr);

    // Drops the key made on first use, so the next call reads the setting again (tests).
    static void resetForTesting();
};

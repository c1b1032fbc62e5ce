#pragma once

#include "common/JsonFile.h"

#include <QByteArray>
#include <QString>

// Encrypts a JSON object the way the program's CryptoService opens it: base64 of a random 12-byte
// nonce, the AES-256-GCM cipher text and the 16-byte tag, under a 32-byte key.
class PayloadSealer
{
public:
    // "" when the key is not 32 bytes or the cipher fails.
    static QString seal(const OrderedJson &object, const QByteArray &key);
};

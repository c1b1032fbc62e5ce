#pragma once

#include <QStringDecoder>
#include <string>

// UTF-8 of a JSON string value as text. Unlike QString::fromUtf8 this keeps a leading U+FEFF, so
// a file that starts with a byte-order mark keeps it through the history file.
inline QString textFromUtf8(QByteArrayView utf8)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder(utf8);
}

inline QString textFromJson(const std::string &utf8)
{
    return textFromUtf8(QByteArrayView(utf8.data(), qsizetype(utf8.size())));
}

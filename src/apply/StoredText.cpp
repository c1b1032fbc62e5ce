#include "apply/StoredText.h"

#include "apply/JsonText.h"

#include <QStringEncoder>

StoredText StoredText::fromUtf8(QByteArray utf8)
{
    StoredText text;
    text.m_utf8 = std::move(utf8);
    text.m_isUtf8 = true;
    return text;
}

void StoredText::compact()
{
    if (m_isUtf8 || !m_text.isDetached())
        return;
    QStringEncoder encoder(QStringEncoder::Utf8);
    QByteArray utf8 = encoder(m_text);
    if (encoder.hasError())
        return;
    utf8.squeeze(); // the encoder reserves three bytes a unit
    *this = fromUtf8(std::move(utf8));
}

QString StoredText::toString() const
{
    return m_isUtf8 ? textFromUtf8(m_utf8) : m_text;
}

namespace {
bool continuation(char byte)
{
    return (uchar(byte) & 0xc0) == 0x80;
}
} // namespace

QString StoredText::head(qsizetype units) const
{
    if (!m_isUtf8)
        return m_text.first(std::min(units, m_text.size()));
    qsizetype end = std::min(units, m_utf8.size());
    while (end > 0 && end < m_utf8.size() && continuation(m_utf8[end]))
        --end;
    return textFromUtf8(QByteArrayView(m_utf8).first(end));
}

QString StoredText::tail(qsizetype units) const
{
    if (!m_isUtf8)
        return m_text.last(std::min(units, m_text.size()));
    qsizetype from = m_utf8.size() - std::min(units, m_utf8.size());
    while (from < m_utf8.size() && continuation(m_utf8[from]))
        ++from;
    // Not the text's start: a U+FEFF there is no byte-order mark, and decoding keeps it as well.
    return textFromUtf8(QByteArrayView(m_utf8).sliced(from));
}

void StoredText::appendJson(QByteArray &out, const Utf8Json::Spill &spill) const
{
    if (m_isUtf8)
        Utf8Json::appendUtf8String(out, m_utf8, spill);
    else
        Utf8Json::appendString(out, m_text, spill);
}

bool StoredText::equals(const QString &text) const
{
    if (!m_isUtf8)
        return m_text == text;
    // Every UTF-16 unit takes one to three bytes: most differing texts need no decoding.
    if (m_utf8.size() < text.size() || m_utf8.size() > 3 * text.size())
        return false;
    return textFromUtf8(m_utf8) == text;
}

bool StoredText::operator==(const StoredText &other) const
{
    if (m_isUtf8 && other.m_isUtf8)
        return m_utf8 == other.m_utf8;
    return m_isUtf8 ? equals(other.m_text) : other.equals(m_text);
}

#pragma once

#include "common/Utf8Json.h"

#include <QByteArray>
#include <QString>

// A long text of the history (a file's content, a diff's piece): the text as the program made it,
// or, once read from the history file, the UTF-8 bytes it was stored in, which take half the
// memory of the decoded text for code and are decoded only where a card or an action needs them.
class StoredText
{
public:
    StoredText() = default;
    StoredText(const QString &text) : m_text(text) {}
    StoredText(QString &&text) : m_text(std::move(text)) {}
    // `utf8` must be valid UTF-8, as the JSON library gives a string's value.
    static StoredText fromUtf8(QByteArray utf8);
    // Held as UTF-8 from now on when the text is whole characters (a lone surrogate half has no
    // UTF-8) and nothing else shares it (it would then be held twice).
    void compact();

    // A leading U+FEFF is kept, as the history's texts always kept it.
    QString toString() const;
    operator QString() const { return toString(); }
    bool isEmpty() const { return m_isUtf8 ? m_utf8.isEmpty() : m_text.isEmpty(); }
    // About the text's size: UTF-16 units, or the bytes it is held in.
    qsizetype sizeHint() const { return m_isUtf8 ? m_utf8.size() : m_text.size(); }
    // About the first or last `units` UTF-16 units (or bytes) of the text, whole characters only.
    QString head(qsizetype units) const;
    QString tail(qsizetype units) const;
    // Appends the text as a quoted JSON string, as Utf8Json::appendString writes its decoded form.
    void appendJson(QByteArray &out, const Utf8Json::Spill &spill = {}) const;

    bool operator==(const StoredText &other) const;
    friend bool operator==(const StoredText &a, const QString &b) { return a.equals(b); }
    friend bool operator==(const QString &a, const StoredText &b) { return b.equals(a); }
    friend bool operator!=(const StoredText &a, const QString &b) { return !a.equals(b); }
    friend bool operator!=(const QString &a, const StoredText &b) { return !b.equals(a); }

private:
    bool equals(const QString &text) const;

    QString m_text;
    QByteArray m_utf8;
    bool m_isUtf8 = false;
};

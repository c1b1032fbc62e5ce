#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The English text in the current UI language (see UserPreferences::language). A text without an
// entry comes back unchanged; an entry without a usable translation gives its English text.
QString translate(const QString &english);

// Fills placeholders ("%s", "%d", "%i", "%v", "%e") in one left-to-right pass: inserted values are
// never scanned again, so a path holding "%e" stays as it is.
QString fillPlaceholders(const QString &text, const QList<QPair<QString, QString>> &values);
inline QString fillPlaceholder(const QString &text, const QString &placeholder, const QString &value)
{
    return fillPlaceholders(text, {{placeholder, value}});
}
// Fills each occurrence of one placeholder with the next value, left to right, in one pass (for
// texts that hold "%s" twice).
QString fillInOrder(const QString &text, const QString &placeholder, const QStringList &values);
// A path, file name or number set into a translated sentence. In a right-to-left UI it is isolated
// as left-to-right text (U+2066 … U+2069), so its slashes, brackets and digits keep their order
// and the sentence around it keeps its own; elsewhere it comes back unchanged.
QString leftToRight(const QString &text);

// An error message the core built in English from a fragment and a path ("Cannot write file
// /a/b: Permission denied"), in the UI language: the fragment is looked up as a text of its own
// and the path, isolated, and the system's reason are kept. A message made of no known fragment
// comes back unchanged.
QString translateMessage(const QString &message);

// translate() then fill.
inline QString translateWith(const QString &english, const QList<QPair<QString, QString>> &values)
{
    return fillPlaceholders(translate(english), values);
}

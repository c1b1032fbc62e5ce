#pragma once

#include <QString>
#include <QStringView>

// A text from outside (a prompt, a message, a name) is shown in a label that has room for a few
// lines at most. Laying out a message of megabytes to show two of its lines holds the UI thread
// for seconds, so a label is given only a bounded prefix, cut on a character boundary.
inline constexpr qsizetype kShownTextChars = 4000;

// The first `maxChars` UTF-16 units of `text` (never half of a surrogate pair), with "…" appended
// when something was cut. A shorter text comes back unchanged (and unshared copies are avoided).
QString shownText(const QString &text, qsizetype maxChars = kShownTextChars);
// The same for a view: only the shown prefix is copied, however long the text is.
QString shownText(QStringView text, qsizetype maxChars = kShownTextChars);

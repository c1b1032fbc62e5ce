#include "common/ShownText.h"

QString shownText(const QString &text, qsizetype maxChars)
{
    if (maxChars < 1)
        maxChars = 1;
    if (text.size() <= maxChars)
        return text;
    qsizetype cut = maxChars;
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}

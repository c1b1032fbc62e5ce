#include "common/ShownText.h"

namespace {
qsizetype cutAt(QStringView text, qsizetype maxChars)
{
    qsizetype cut = qMax<qsizetype>(1, maxChars);
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return cut;
}
} // namespace

QString shownText(const QString &text, qsizetype maxChars)
{
    if (text.size() <= qMax<qsizetype>(1, maxChars))
        return text;
    return text.left(cutAt(text, maxChars)) + QChar(0x2026);
}

QString shownText(QStringView text, qsizetype maxChars)
{
    if (text.size() <= qMax<qsizetype>(1, maxChars))
        return text.toString();
    return text.left(cutAt(text, maxChars)).toString() + QChar(0x2026);
}

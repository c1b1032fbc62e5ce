#include "shell/QuoteTable.h"

#include "shell/Translate.h"
#include "texts/UiTextTable.h"

#include <QRegularExpression>

QList<Quote> QuoteTable::quotes()
{
    const QList<UiTextEntry> &rows = UiTextTable::entries();
    QList<Quote> out;
    for (int row = kFirstRow; row + 1 <= kLastRow && row + 1 < rows.size(); row += 2)
        out.append({translate(rows[row].english()), translate(rows[row + 1].english())});
    return out;
}

bool QuoteTable::isShortQuote(const Quote &quote)
{
    static const QRegularExpression stops(QStringLiteral("[.!?]+"));
    int parts = 0;
    for (const QString &part : quote.text.split(stops)) {
        if (!part.trimmed().isEmpty())
            ++parts;
    }
    return parts < 5;
}

QList<Quote> QuoteTable::pickTwoQuotes(const QList<Quote> &table, const std::function<int(int)> &randomIndex)
{
    QList<Quote> candidates;
    for (const Quote &q : table) {
        if (isShortQuote(q))
            candidates.append(q);
    }
    if (candidates.isEmpty())
        return table.mid(0, 2);
    const int n = int(candidates.size());
    const int first = randomIndex(n);
    int second = randomIndex(n);
    while (second == first && n > 1)
        second = randomIndex(n);
    return {candidates[first], candidates[second]};
}

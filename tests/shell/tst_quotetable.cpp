#include "shell/QuoteTable.h"
#include "shell/UserPreferences.h"
#include "texts/UiTextTable.h"

#include <QtTest>

namespace {
UiTextEntry row(const QString &english, const QString &spanish = {})
{
    return UiTextEntry({english, {}, {}, spanish, {}, {}});
}
} // namespace

class TestQuoteTable : public QObject
{
    Q_OBJECT
private slots:
    void readsSayingsAndAuthorsFromTheTextTable()
    {
        QList<UiTextEntry> rows;
        for (int i = 0; i < QuoteTable::kFirstRow; ++i)
            rows.append(row(QStringLiteral("text %1").arg(i)));
        for (int i = 0; i < 115; ++i) {
            rows.append(row(QStringLiteral("Saying %1.").arg(i), QStringLiteral("Dicho %1.").arg(i)));
            // Names repeat; a repeat is still looked up through its first row.
            rows.append(row(QStringLiteral("Author %1").arg(i % 83), QStringLiteral("Autor %1").arg(i % 83)));
        }
        rows.append(row(QStringLiteral("after the block")));
        UiTextTable::setEntriesForTesting(rows);

        UserPreferences::language = LocaleCode::es;
        const QList<Quote> quotes = QuoteTable::quotes();
        UserPreferences::language = LocaleCode::en;
        QCOMPARE(quotes.size(), 115);
        QCOMPARE(quotes.first(), (Quote{QStringLiteral("Dicho 0."), QStringLiteral("Autor 0")}));
        QCOMPARE(quotes.last(), (Quote{QStringLiteral("Dicho 114."), QStringLiteral("Autor 31")}));

        // A table not yet filled that far gives what it has, never reads past its end.
        UiTextTable::setEntriesForTesting(rows.mid(0, QuoteTable::kFirstRow + 3));
        QCOMPARE(QuoteTable::quotes().size(), 1);
    }

    void shortQuotes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isShort");
        QTest::newRow("one sentence") << "Done is better than perfect." << true;
        QTest::newRow("four parts") << "One. Two! Three? Four" << true;
        QTest::newRow("runs of stops count once") << "One... Two?! Three. Four!!!" << true;
        QTest::newRow("five parts") << "One. Two. Three. Four. Five." << false;
        QTest::newRow("blank parts ignored") << "One. . ! Two. Three. ? Four." << true;
        QTest::newRow("chinese full stop is not a stop") << "一。二。三。四。五。" << true;
    }
    void shortQuotes()
    {
        QFETCH(QString, text);
        QFETCH(bool, isShort);
        QCOMPARE(QuoteTable::isShortQuote({text, QStringLiteral("A")}), isShort);
    }

    void picking()
    {
        const Quote a{QStringLiteral("A."), QStringLiteral("x")};
        const Quote b{QStringLiteral("B."), QStringLiteral("y")};
        const Quote longOne{QStringLiteral("1. 2. 3. 4. 5."), QStringLiteral("z")};

        // The second draw is made again while it hits the first.
        QList<int> draws = {0, 0, 0, 1};
        auto scripted = [&draws](int) { return draws.takeFirst(); };
        QCOMPARE(QuoteTable::pickTwoQuotes({longOne, a, b}, scripted), (QList<Quote>{a, b}));
        QVERIFY(draws.isEmpty());

        auto alwaysZero = [](int) { return 0; };
        QCOMPARE(QuoteTable::pickTwoQuotes({longOne, a}, alwaysZero), (QList<Quote>{a, a}));
        QCOMPARE(QuoteTable::pickTwoQuotes({longOne, longOne}, alwaysZero), (QList<Quote>{longOne, longOne}));
        QCOMPARE(QuoteTable::pickTwoQuotes({}, alwaysZero), QList<Quote>());
    }
};

QTEST_GUILESS_MAIN(TestQuoteTable)
#include "tst_quotetable.moc"

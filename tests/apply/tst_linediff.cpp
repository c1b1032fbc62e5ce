/*
 * Checks LineDiff, which diffs two texts line by line and falls back to whole lines when the
 * character diff underneath gives up. A shared checker rebuilds both texts from the result and
 * checks its shape. It is run over edge cases, reproducible random edits and an input with 80000
 * distinct lines. The last test checks that DiffMatchPatch reports a search that hit its deadline
 * and clears that report on the next call.
 */
#include "apply/DiffInfo.h"
#include "apply/DiffMatchPatch.h"
#include "apply/LineDiff.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {
// e.g. (2, "m") gives "m0\nm1\n"; each line is distinct from the others.
QString numberedLines(int count, const QString &stem)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += stem + QString::number(i) + QLatin1Char('\n');
    return text;
}

// Equal and deleted entries give the old text back, equal and inserted ones the new; every entry
// is whole lines; in a changed run the deletion comes first; no two neighbours share an operation.
void checkLineDiff(const Diffs &diffs, const QString &oldText, const QString &newText)
{
    QString rebuiltOld, rebuiltNew;
    for (qsizetype i = 0; i < diffs.size(); ++i) {
        const Diff &d = diffs[i];
        QVERIFY(!d.text.isEmpty());
        if (d.operation != DIFF_INSERT)
            rebuiltOld += d.text;
        if (d.operation != DIFF_DELETE)
            rebuiltNew += d.text;
        // An insertion is checked against the new text and anything else against the old, using
        // the text rebuilt so far.
        const QString &whole = d.operation == DIFF_INSERT ? rebuiltNew : rebuiltOld;
        const QString &source = d.operation == DIFF_INSERT ? newText : oldText;
        // An entry may lack a final line feed only when it reaches the end of its text; e.g. the
        // insertion "a\nb" rebuilds all three characters of "a\nb".
        QVERIFY2(d.text.endsWith(QLatin1Char('\n')) || whole.size() == source.size(), "an entry ends mid-line");
        if (i > 0) {
            // Neighbours never repeat an operation, and an insertion is never followed directly by
            // a deletion.
            QVERIFY(diffs[i - 1].operation != d.operation);
            QVERIFY(!(diffs[i - 1].operation == DIFF_INSERT && d.operation == DIFF_DELETE));
        }
    }
    QCOMPARE(rebuiltOld, oldText);
    QCOMPARE(rebuiltNew, newText);
}
} // namespace

class TestLineDiff : public QObject
{
    Q_OBJECT
private slots:
    void rebuildsBothTexts_data()
    {
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("newText");
        QTest::newRow("both empty") << QString() << QString();
        QTest::newRow("from nothing") << QString() << QStringLiteral("a\nb");
        QTest::newRow("to nothing") << QStringLiteral("a\nb\n") << QString();
        QTest::newRow("last line loses its line feed") << QStringLiteral("a\nb\n") << QStringLiteral("a\nb");
        QTest::newRow("one long line changed")
            << QStringLiteral("x").repeated(5000) << QStringLiteral("y").repeated(5000);
        QTest::newRow("only repeated lines")
            << QStringLiteral("a\nb\n").repeated(300) << QStringLiteral("b\na\na\n").repeated(200);
        // No line in common and no anchor: past the search's bound the stretch is replaced.
        QTest::newRow("beyond the table bound")
            << QStringLiteral("a\n").repeated(3000) << QStringLiteral("b\n").repeated(3000);
        QTest::newRow("moved block") << numberedLines(50, QStringLiteral("m")) + numberedLines(50, QStringLiteral("n"))
                                     << numberedLines(50, QStringLiteral("n")) + numberedLines(50, QStringLiteral("m"));
        // Lines split only at line feeds, so "\r" stays inside a line, and a surrogate pair must
        // never be cut apart.
        QTest::newRow("surrogate pairs and CRLF") << QStringLiteral("😀\r\nb\r\nc") << QStringLiteral("b\r\n😀\r\nc");
    }
    void rebuildsBothTexts()
    {
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        checkLineDiff(LineDiff::diff(oldText, newText), oldText, newText);
    }

    // Mixed unique and repeated lines, edited at random: always a faithful line diff.
    void randomEdits()
    {
        // A fixed seed keeps every round reproducible.
        QRandomGenerator random(12345);
        for (int round = 0; round < 200; ++round) {
            QStringList lines;
            const int count = random.bounded(60);
            for (int i = 0; i < count; ++i)
                lines.append(random.bounded(3) == 0 ? QStringLiteral("same") : QString::number(random.bounded(40)));
            QStringList edited = lines;
            for (int e = random.bounded(8); e > 0; --e) {
                const int at = edited.isEmpty() ? 0 : random.bounded(qsizetype(edited.size()));
                if (random.bounded(2) == 0 && !edited.isEmpty())
                    edited.removeAt(at);
                else
                    edited.insert(at, QStringLiteral("new") + QString::number(random.bounded(5)));
            }
            // Joining with line feeds leaves the last line without one, covering that case in each
            // round.
            const QString oldText = lines.join(QLatin1Char('\n'));
            const QString newText = edited.join(QLatin1Char('\n'));
            checkLineDiff(LineDiff::diff(oldText, newText), oldText, newText);
            // A failed check inside the helper only returns from the helper, so the loop tests for
            // failure itself and names the round to rerun.
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("round ") + QString::number(round)));
        }
    }

    // Far more different lines than the character diff's line mode can number: the changed lines
    // come out as they are, one deletion and one insertion each.
    void manyDistinctLinesShowTheRealChanges()
    {
        const int lines = 80000;
        QString oldText = numberedLines(lines, QStringLiteral("line "));
        QString newText;
        int changed = 0;
        for (int i = 0; i < lines; ++i) {
            if (i % 400 == 7) {
                newText += QStringLiteral("edited ") + QString::number(i) + QLatin1Char('\n');
                ++changed;
            } else {
                newText += QStringLiteral("line ") + QString::number(i) + QLatin1Char('\n');
            }
        }
        const Diffs diffs = LineDiff::diff(oldText, newText);
        checkLineDiff(diffs, oldText, newText);
        // Each changed line is its own deletion and insertion, never merged into a larger block.
        QCOMPARE(countDiffs(diffs), QList<int>({changed, changed}));
        QCOMPARE(diffs[1], (Diff{DIFF_DELETE, QStringLiteral("line 7\n")}));
        QCOMPARE(diffs[2], (Diff{DIFF_INSERT, QStringLiteral("edited 7\n")}));
    }

    // The character diff says when its search gave up, which is when the lines take over.
    void deadlineIsReported()
    {
        DiffMatchPatch dmp;
        // A tiny diff finishes well inside the default time, so no deadline is reported.
        dmp.diff_main(QStringLiteral("abc"), QStringLiteral("abd"));
        QVERIFY(!dmp.deadlineReached());
        // A deadline already a second in the past stops the search at once.
        dmp.diff_main(QStringLiteral("the quick brown fox"), QStringLiteral("a slow red dog naps"), false,
                      DiffMatchPatch::Clock::now() - std::chrono::seconds(1));
        QVERIFY(dmp.deadlineReached());
        dmp.diff_main(QStringLiteral("abc"), QStringLiteral("abd"));
        // The report belongs to the last call only; a finished search clears it.
        QVERIFY(!dmp.deadlineReached());
    }
};

QTEST_GUILESS_MAIN(TestLineDiff)
#include "tst_linediff.moc"

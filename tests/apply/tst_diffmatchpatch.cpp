#include "OracleCases.h"
#include "apply/DiffMatchPatch.h"

#include <QtTest>

class TestDiffMatchPatch : public QObject
{
    Q_OBJECT
private slots:
    // Every case of the committed file equals the reference package's answer, entry for entry.
    void matchesReference()
    {
        const OracleReport report = checkOracleCases(QStringLiteral(ORACLE_GOLDEN_FILE));
        QVERIFY2(report.failures.isEmpty(), qPrintable(report.failures.join(QLatin1Char('\n'))));
        QVERIFY(report.cases > 500);
    }

    // A deadline that has passed makes the bisection give up: the middle becomes one delete and
    // one insert, around the common ends that were trimmed first.
    void passedDeadlineGivesUp()
    {
        DiffMatchPatch dmp;
        const QString a = QStringLiteral("start: the quick brown fox jumps :end");
        const QString b = QStringLiteral("start: a slow red dog naps happily :end");
        const Diffs diffs = dmp.diff_main(a, b, false, DiffMatchPatch::Clock::now() - std::chrono::seconds(1));
        const Diffs expected{{DIFF_EQUAL, QStringLiteral("start: ")},
                             {DIFF_DELETE, QStringLiteral("the quick brown fox jumps")},
                             {DIFF_INSERT, QStringLiteral("a slow red dog naps happily")},
                             {DIFF_EQUAL, QStringLiteral(" :end")}};
        QCOMPARE(diffs, expected);
        // The same texts without a deadline find the common letters.
        QVERIFY(dmp.diff_main(a, b, false, DiffMatchPatch::noDeadline).size() > 4);
    }

    // The clean-up slides an edit over the equality before it onto a long one after it; the long
    // one is grown where it lies, by little or by more than the room kept before it.
    void longEqualitiesTakeWhatSlidesOntoThem_data()
    {
        QTest::addColumn<QString>("slid");
        QTest::newRow("a word") << QStringLiteral("A");
        QTest::newRow("more than the room") << QString(5000, QLatin1Char('A'));
    }
    void longEqualitiesTakeWhatSlidesOntoThem()
    {
        QFETCH(QString, slid);
        const QString tail = QString(2 * 1024 * 1024, QLatin1Char('c')) + QStringLiteral("end");
        const QString before = slid + tail;
        const QString after = slid + QStringLiteral("B") + slid + tail;
        const Diffs diffs = DiffMatchPatch().diff_main(before, after, false, DiffMatchPatch::noDeadline);
        const Diffs expected{{DIFF_INSERT, slid + QStringLiteral("B")}, {DIFF_EQUAL, slid + tail}};
        QVERIFY(diffs == expected);
    }
};

QTEST_GUILESS_MAIN(TestDiffMatchPatch)
#include "tst_diffmatchpatch.moc"

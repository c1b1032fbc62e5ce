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
};

QTEST_GUILESS_MAIN(TestDiffMatchPatch)
#include "tst_diffmatchpatch.moc"

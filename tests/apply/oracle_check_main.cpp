// tavrelune-diff-oracle-check CASES_FILE: compares our diff engine with the reference answers in
// a file written by oracle/generate-cases.js; exits 1 on any difference.
#include "OracleCases.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: tavrelune-diff-oracle-check CASES_FILE\n");
        return 2;
    }
    const OracleReport report = checkOracleCases(args.at(1), 50);
    for (const QString &failure : report.failures)
        std::fprintf(stderr, "DIFFERENT %s\n", qPrintable(failure));
    std::printf("%d cases, %lld different\n", report.cases, qlonglong(report.failures.size()));
    return report.failures.isEmpty() && report.cases > 0 ? 0 : 1;
}

#pragma once

#include <QString>
#include <QStringList>

// Runs the diff cases written by oracle/generate-cases.js through our engine and lists every
// difference from the reference answers ("" ids mean the file itself could not be read).
struct OracleReport
{
    int cases = 0;
    QStringList failures;
};

OracleReport checkOracleCases(const QString &casesFile, int maxFailures = 20);

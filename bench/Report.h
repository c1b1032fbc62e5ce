#pragma once

#include "Measure.h"

#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

// What a subcommand prints: readable lines as it goes, then one JSON line with the same values.
class Report
{
public:
    static constexpr int failed = 1; // the exit code of a failed run
    explicit Report(const QString &command);

    void count(const char *key, qint64 value, const QString &unit = {});
    void number(const char *key, double value, const QString &unit = {});
    void text(const char *key, const QString &value);
    void flag(const char *key, bool value);
    void phase(const char *name, const Sample &sample);
    // A readable line only.
    void note(const QString &line);

    // Prints the JSON line; the exit code for main.
    int finish(bool ok);
    // A failure with its reason, in both forms.
    int fail(const QString &why);

private:
    void line(const QString &text);

    nlohmann::ordered_json m_json;
};

// Byte counts as "123.4 MB".
QString humanBytes(qint64 bytes);

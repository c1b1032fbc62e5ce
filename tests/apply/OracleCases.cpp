#include "OracleCases.h"

#include "apply/DiffMatchPatch.h"
#include "apply/JsonText.h"
#include "common/JsonFile.h"

#include <QFile>

namespace {

QString decodeText(const OrderedJson &value)
{
    if (value.is_string())
        return textFromJson(value.get<std::string>());
    QString text;
    for (const OrderedJson &unit : value)
        text += QChar(char16_t(unit.get<int>()));
    return text;
}

QString describe(const Diffs &diffs)
{
    QStringList parts;
    for (const Diff &d : diffs) {
        QString shown = d.text.left(40);
        shown.replace(QLatin1Char('\n'), QLatin1String("\\n")).replace(QLatin1Char('\r'), QLatin1String("\\r"));
        parts << QStringLiteral("[%1,%2:\"%3\"]").arg(d.operation).arg(d.text.size()).arg(shown);
    }
    return parts.join(QLatin1Char(' ')).left(600);
}

// Expected [op, length] pairs turned back into texts taken from the two sides.
Diffs expand(const OrderedJson &pairs, const QString &a, const QString &b)
{
    Diffs diffs;
    qsizetype pa = 0, pb = 0;
    for (const OrderedJson &pair : pairs) {
        const int op = pair.at(0).get<int>();
        const qsizetype length = pair.at(1).get<qsizetype>();
        if (op == DIFF_INSERT) {
            diffs.append(Diff{op, b.mid(pb, length)});
            pb += length;
        } else {
            diffs.append(Diff{op, a.mid(pa, length)});
            pa += length;
            if (op == DIFF_EQUAL)
                pb += length;
        }
    }
    return diffs;
}

void compare(OracleReport &report, const QString &id, const char *what, const Diffs &actual, const OrderedJson &pairs,
             const QString &a, const QString &b)
{
    const Diffs expected = expand(pairs, a, b);
    if (actual != expected)
        report.failures << id + QLatin1Char(' ') + QLatin1String(what) + QLatin1String("\n  expected ") +
                               describe(expected) + QLatin1String("\n  actual   ") + describe(actual);
}

} // namespace

OracleReport checkOracleCases(const QString &casesFile, int maxFailures)
{
    OracleReport report;
    QFile file(casesFile);
    if (!file.open(QIODevice::ReadOnly)) {
        report.failures << QStringLiteral(" cannot open ") + casesFile;
        return report;
    }
    DiffMatchPatch unlimited;
    unlimited.setDiffTimeout(0);
    DiffMatchPatch halfMatching;
    halfMatching.setDiffTimeout(1e6);
    while (!file.atEnd() && report.failures.size() < maxFailures) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty())
            continue;
        bool ok = false;
        QString error;
        const OrderedJson c = JsonFile::parse(line, &error, &ok);
        if (!ok) {
            report.failures << QStringLiteral(" unreadable line: ") + error;
            continue;
        }
        ++report.cases;
        const QString id = qstr(c.at("id").get<std::string>());
        if (c.at("k") == "diff") {
            const QString a = decodeText(c.at("a"));
            const QString b = decodeText(c.at("b"));
            const DiffMatchPatch *engines[] = {&unlimited, &halfMatching};
            for (int t = 0; t < 2; ++t) {
                Diffs diffs = engines[t]->diff_main(a, b);
                const std::string suffix = std::to_string(t);
                compare(report, id, t ? "diff_main (half-match)" : "diff_main", diffs, c.at("d" + suffix), a, b);
                engines[t]->diff_cleanupSemantic(diffs);
                compare(report, id, t ? "cleanupSemantic (half-match)" : "cleanupSemantic", diffs, c.at("s" + suffix),
                        a, b);
            }
        } else {
            Diffs input;
            QString a, b;
            for (const OrderedJson &entry : c.at("in")) {
                const Diff d{entry.at(0).get<int>(), decodeText(entry.at(1))};
                if (d.operation != DIFF_INSERT)
                    a += d.text;
                if (d.operation != DIFF_DELETE)
                    b += d.text;
                input.append(d);
            }
            Diffs diffs = input;
            unlimited.diff_cleanupMerge(diffs);
            compare(report, id, "cleanupMerge", diffs, c.at("m"), a, b);
            diffs = input;
            unlimited.diff_cleanupSemanticLossless(diffs);
            compare(report, id, "cleanupSemanticLossless", diffs, c.at("l"), a, b);
            diffs = input;
            unlimited.diff_cleanupSemantic(diffs);
            compare(report, id, "cleanupSemantic", diffs, c.at("s"), a, b);
        }
    }
    return report;
}

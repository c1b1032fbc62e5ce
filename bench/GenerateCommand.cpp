#include "BenchCommands.h"
#include "BenchSupport.h"
#include "GenerateData.h"

#include <QDir>
#include <QFileInfo>

using namespace BenchSupport;

namespace {
// "1%" or "0.01".
bool share(const QString &text, double *out)
{
    bool ok = false;
    if (text.endsWith(QLatin1Char('%')))
        *out = text.chopped(1).toDouble(&ok) / 100.0;
    else
        *out = text.toDouble(&ok);
    return ok;
}

template <typename T> bool number(Args &args, const QString &name, T *out, QString *error)
{
    const std::optional<QString> text = args.option(name);
    if (!text)
        return true;
    bool ok = false;
    const double value = text->toDouble(&ok);
    if (!ok || value < 0) {
        *error = name + QStringLiteral(" takes a number");
        return false;
    }
    *out = T(value);
    return true;
}
} // namespace

int BenchCommands::generate(Args &args)
{
    const QStringList all = args.positional();
    const QString kind = all.value(0);
    Report report(QStringLiteral("generate ") + kind);
    Args rest(all.mid(1));
    QString error;
    std::uint64_t seed = 1;
    if (!number(rest, QStringLiteral("--seed"), &seed, &error))
        return report.fail(error);
    Generated made;
    const Measure making;
    if (kind == QLatin1String("tree")) {
        TreeSpec spec;
        spec.seed = seed;
        double mb = double(spec.bytes) / (1024.0 * 1024.0);
        if (!number(rest, QStringLiteral("--files"), &spec.files, &error) ||
            !number(rest, QStringLiteral("--size-mb"), &mb, &error))
            return report.fail(error);
        spec.bytes = qint64(mb * 1024 * 1024);
        const std::optional<QStringList> where = positionals(rest, 1, report);
        if (!where)
            return Report::failed;
        const QString folder = absolutePath((*where)[0]);
        // Never mixed into an existing tree: the measurements would no longer be of this data set.
        if (QFileInfo::exists(folder) && !QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            return report.fail(QStringLiteral("the folder exists and is not empty: ") + folder);
        report.text("folder", folder);
        made = generateTree(folder, spec);
    } else if (kind == QLatin1String("diff-pair")) {
        DiffPairSpec spec;
        spec.seed = seed;
        if (const std::optional<QString> change = rest.option(QStringLiteral("--change"));
            change && !share(*change, &spec.changedShare))
            return report.fail(QStringLiteral("--change takes a share such as 1%"));
        if (!number(rest, QStringLiteral("--lines"), &spec.lines, &error) ||
            !number(rest, QStringLiteral("--distinct"), &spec.distinct, &error))
            return report.fail(error);
        const std::optional<QStringList> paths = positionals(rest, 2, report);
        if (!paths)
            return Report::failed;
        report.text("old", absolutePath((*paths)[0]));
        report.text("new", absolutePath((*paths)[1]));
        made = generateDiffPair(absolutePath((*paths)[0]), absolutePath((*paths)[1]), spec);
        report.count("changed_lines", made.changedLines);
    } else {
        return report.fail(QStringLiteral("usage: generate tree DIR | generate diff-pair OLD NEW"));
    }
    if (!made.error.isEmpty())
        return report.fail(made.error);
    report.count("files", made.files);
    report.count("bytes", made.bytes, QStringLiteral("bytes"));
    report.phase("generate", making.stop());
    return report.finish(true);
}

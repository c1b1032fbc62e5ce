#include "BenchCommands.h"
#include "BenchSupport.h"
#include "apply/DiffInfo.h"
#include "apply/DiffMatchPatch.h"
#include "common/FileText.h"

#include <QCryptographicHash>

using namespace BenchSupport;

namespace {
// The same digest bench/diff-reference.js prints: per entry "op<TAB>length<LF>" and the text as
// UTF-16LE, so equal digests mean equal diffs.
QString digest(const Diffs &diffs)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const Diff &d : diffs) {
        const QByteArray head = QByteArray::number(d.operation) + '\t' + QByteArray::number(d.text.size()) + '\n';
        hash.addData(head);
        QByteArray units;
        units.reserve(d.text.size() * 2);
        for (const QChar c : d.text) {
            units.append(char(c.unicode() & 0xff));
            units.append(char(c.unicode() >> 8));
        }
        hash.addData(units);
    }
    return QString::fromLatin1(hash.result().toHex());
}

void describe(Report &report, const Diffs &diffs)
{
    qint64 insertions = 0, deletions = 0, equalities = 0, insertedChars = 0, deletedChars = 0;
    for (const Diff &d : diffs) {
        if (d.text.isEmpty())
            continue;
        if (d.operation == DIFF_INSERT) {
            ++insertions;
            insertedChars += d.text.size();
        } else if (d.operation == DIFF_DELETE) {
            ++deletions;
            deletedChars += d.text.size();
        } else {
            ++equalities;
        }
    }
    report.count("entries", diffs.size());
    report.count("insertions", insertions);
    report.count("deletions", deletions);
    report.count("equalities", equalities);
    report.count("inserted_chars", insertedChars);
    report.count("deleted_chars", deletedChars);
    report.text("sha256", digest(diffs));
}
} // namespace

int BenchCommands::diff(Args &args)
{
    Report report(QStringLiteral("diff"));
    const std::optional<QString> deadline = args.option(QStringLiteral("--deadline"));
    const std::optional<QStringList> rest = positionals(args, 2, report);
    if (!rest)
        return Report::failed;
    double seconds = 0;
    if (deadline && *deadline != QLatin1String("none")) {
        bool ok = false;
        seconds = deadline->toDouble(&ok);
        if (!ok || seconds <= 0)
            return report.fail(QStringLiteral("--deadline takes seconds above 0 or \"none\""));
    }
    const FileText::ReadResult oldRead = FileText::readFile(absolutePath((*rest)[0]));
    const FileText::ReadResult newRead = FileText::readFile(absolutePath((*rest)[1]));
    if (!oldRead.text || !newRead.text)
        return report.fail(QStringLiteral("cannot read both files as UTF-8 text"));
    const QString &oldText = *oldRead.text;
    const QString &newText = *newRead.text;
    report.count("old_chars", oldText.size());
    report.count("new_chars", newText.size());
    report.count("old_lines", oldText.count(QLatin1Char('\n')));
    report.count("new_lines", newText.count(QLatin1Char('\n')));

    if (!deadline) {
        // What the program runs for every change it records.
        report.text("path", QStringLiteral("computeDiffInfo (1 s deadline)"));
        const Measure whole;
        const DiffInfo info = computeDiffInfo(oldText, newText);
        const Sample done = whole.stop();
        report.phase("compute_diff_info", done);
        describe(report, info.toDiffs());
        return report.finish(true);
    }

    DiffMatchPatch dmp;
    dmp.setDiffTimeout(seconds);
    report.text("path", QStringLiteral("diff_main + diff_cleanupSemantic, deadline ") +
                            (seconds > 0 ? QString::number(seconds) + QStringLiteral(" s") : QStringLiteral("none")));
    const Measure mainPart;
    Diffs diffs = dmp.diff_main(oldText, newText, true);
    const Sample mainDone = mainPart.stop();
    const Measure cleanupPart;
    dmp.diff_cleanupSemantic(diffs);
    const Sample cleanupDone = cleanupPart.stop();
    report.phase("diff_main", mainDone);
    report.phase("cleanup_semantic", cleanupDone);
    report.phase("total", mainDone + cleanupDone);
    describe(report, diffs);
    return report.finish(true);
}

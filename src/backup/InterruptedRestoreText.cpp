#include "backup/InterruptedRestoreText.h"

#include "backup/BackupRestore.h"
#include "shell/Translate.h"

namespace {
// The box lists every path: nothing of what the start did may go unsaid.
constexpr qsizetype kEveryPath = 100000;

QString paths(const QStringList &list)
{
    return BackupRestore::pathList(list, kEveryPath);
}

QString line(const char *text, const QStringList &values)
{
    return fillInOrder(translate(QString::fromUtf8(text)), QStringLiteral("%s"), values);
}
} // namespace

QStringList InterruptedRestoreText::lines(const QList<RestoreSwap::Resumed> &resumed)
{
    QStringList out;
    for (const RestoreSwap::Resumed &one : resumed) {
        if (one.setAside) {
            out.append(line(one.damaged ? "The restore record %s is damaged and was set aside; nothing was moved."
                                        : "The restore record %s is not one this program made and was set aside; "
                                          "nothing was moved.",
                            {paths({one.record})}));
            if (!one.missing.isEmpty())
                out.append(line("These backed-up folders and files are missing: %s.", {paths(one.missing)}));
            if (!one.foundBeside.isEmpty())
                out.append(line("Left beside them: %s.", {paths(one.foundBeside)}));
            continue;
        }
        const QString folders = paths(one.targets);
        if (one.completed)
            out.append(line("The restore of %s was interrupted and has been completed.", {folders}));
        else if (one.restoredBeside.isEmpty())
            out.append(line("The restore of %s was interrupted and has been undone.", {folders}));
        else
            out.append(line("The restore of %s was interrupted.", {folders}));
        for (qsizetype i = 0; i < one.restoredBeside.size(); ++i) {
            const QString copy = paths({one.restoredBeside.at(i)});
            if (one.leftInPlace.value(i).isEmpty())
                out.append(line("The restored copy is kept at %s.", {copy}));
            else
                out.append(line("%s holds work made after the restore was interrupted and was left as it is. The "
                                "restored copy is kept at %s.",
                                {paths({one.leftInPlace.at(i)}), copy}));
        }
        for (const QString &error : one.errors)
            out.append(line("It could not be finished: %s.", {translateMessage(error)}));
        if (!one.replaced.isEmpty())
            out.append(line("It had already replaced %s.", {paths(one.replaced)}));
        if (!one.inTrash.isEmpty())
            out.append(line("What it replaced is in the Trash at %s.", {paths(one.inTrash)}));
        if (!one.keptBeside.isEmpty())
            out.append(line("What it replaced is kept at %s.", {paths(one.keptBeside)}));
    }
    return out;
}

#include "send/ui/EntityOpener.h"

#include "common/LogCategories.h"
#include "shell/Translate.h"
#include "shell/ui/SnackBar.h"
#include "workspace/DefaultAppOpener.h"

#include <QFileInfo>

namespace {
void showFailure(const QString &detail)
{
    showErrorSnackBar(translateWith(QStringLiteral("Failed to open file: %v"), {{QStringLiteral("%v"), detail}}));
}
} // namespace

EntityOpener::Verdict EntityOpener::check(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || info.isRelative() || !info.isFile())
        return Verdict::notFound;
    if (info.isExecutable() || path.endsWith(QStringLiteral(".desktop"), Qt::CaseInsensitive))
        return Verdict::refused;
    return Verdict::open;
}

void EntityOpener::open(const QString &path)
{
    if (path.isEmpty())
        return;
    switch (check(path)) {
    case Verdict::notFound:
        showErrorSnackBar(
            translateWith(QStringLiteral("File not found: %v"), {{QStringLiteral("%v"), leftToRight(path)}}));
        return;
    case Verdict::refused:
        qCWarning(lcSend).noquote() << QStringLiteral("Refused to open a program: ") + path;
        showFailure(path);
        return;
    case Verdict::open:
        break;
    }
    DefaultAppOpener::open(path, [](const QString &message) { showErrorSnackBar(message); });
}

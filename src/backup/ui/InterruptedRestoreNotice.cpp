#include "backup/ui/InterruptedRestoreNotice.h"

#include "backup/RestoreSwap.h"
#include "shell/Translate.h"
#include "shell/UserPreferences.h"

#include <QMessageBox>
#include <QTimer>

void InterruptedRestoreNotice::resumeAtStart(QObject *context)
{
    const QList<RestoreSwap::Resumed> resumed = RestoreSwap::resumeLeftSwaps();
    if (resumed.isEmpty())
        return;
    QTimer::singleShot(0, context, [resumed] {
        // The stored language, whether or not the start-up steps have read the preferences yet.
        UserPreferences::readLanguageOnly();
        QStringList lines;
        for (const RestoreSwap::Resumed &one : resumed) {
            const QString folders = one.targets.join(QStringLiteral(", "));
            lines.append(translateWith(one.completed
                                           ? QStringLiteral("The restore of %s was interrupted and has been completed.")
                                           : QStringLiteral("The restore of %s was interrupted and has been undone."),
                                       {{QStringLiteral("%s"), folders}}));
            if (!one.keptBeside.isEmpty())
                lines.append(translateWith(QStringLiteral("What it replaced is kept at %s."),
                                           {{QStringLiteral("%s"), one.keptBeside.join(QStringLiteral(", "))}}));
        }
        auto *box = new QMessageBox(QMessageBox::Information, QStringLiteral("Tavrelune"),
                                    lines.join(QLatin1Char('\n')), QMessageBox::Ok);
        box->setTextFormat(Qt::PlainText);
        box->setAttribute(Qt::WA_DeleteOnClose);
        if (UserPreferences::language == LocaleCode::ar)
            box->setLayoutDirection(Qt::RightToLeft);
        box->open();
    });
}

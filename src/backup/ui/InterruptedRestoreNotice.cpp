#include "backup/ui/InterruptedRestoreNotice.h"

#include "backup/InterruptedRestoreText.h"
#include "backup/RestoreSwap.h"
#include "shell/QtTranslations.h"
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
        // Shown before the window has loaded anything: Qt's own button text in the language too.
        QtTranslations::use(UserPreferences::language);
        auto *box = new QMessageBox(QMessageBox::Information, QStringLiteral("Tavrelune"),
                                    InterruptedRestoreText::lines(resumed).join(QLatin1Char('\n')), QMessageBox::Ok);
        box->setTextFormat(Qt::PlainText);
        box->setAttribute(Qt::WA_DeleteOnClose);
        if (UserPreferences::language == LocaleCode::ar)
            box->setLayoutDirection(Qt::RightToLeft);
        box->open();
    });
}

#include "app/StartMessages.h"

#include "shell/QtTranslations.h"
#include "shell/Translate.h"
#include "shell/UserPreferences.h"

namespace {
QMessageBox *openMessage(QMessageBox::Icon icon, const QString &text, QWidget *parent)
{
    // These show before the window has loaded anything: Qt's own button texts in the language too.
    QtTranslations::use(UserPreferences::language);
    auto *box = new QMessageBox(icon, QStringLiteral("Tavrelune"), text, QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (UserPreferences::language == LocaleCode::ar)
        box->setLayoutDirection(Qt::RightToLeft);
    box->open();
    return box;
}
} // namespace

QMessageBox *StartMessages::openAlreadyRunning(QWidget *parent)
{
    UserPreferences::readLanguageOnly();
    return openMessage(QMessageBox::Information, translate(QStringLiteral("Tavrelune is already running.")), parent);
}

QMessageBox *StartMessages::openRunningWithoutLock(const QString &reason, QWidget *parent)
{
    UserPreferences::readLanguageOnly();
    return openMessage(
        QMessageBox::Warning,
        fillPlaceholder(translate(QStringLiteral("Tavrelune could not lock its data folder (%s). If another Tavrelune "
                                                 "uses the same folder, changes made in either one may be lost.")),
                        QStringLiteral("%s"), reason),
        parent);
}

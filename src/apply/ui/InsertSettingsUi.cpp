#include "apply/ui/InsertSettingsUi.h"

#include "shell/ui/Navigator.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QGuiApplication>
#include <QPointer>
#include <QToolButton>
#include <QTransform>

namespace InsertSettingsUi {

QToolButton *iconButton(const QString &icon, const QString &tooltip, std::function<void()> onPressed, const char *name)
{
    QToolButton *button = UiKit::compactIconButton(icon, std::move(onPressed), tooltip);
    button->setObjectName(QLatin1String(name));
    return button;
}

QToolButton *toggle(const QString &icon, bool on, const QString &tooltip, std::function<void()> onPressed,
                    const char *name)
{
    const ThemeData &t = Theme::current();
    QToolButton *button =
        UiKit::compactIconButton(icon, std::move(onPressed), tooltip, nullptr, on ? t.primary : t.iconColor);
    button->setObjectName(QLatin1String(name));
    button->setProperty("on", on);
    return button;
}

QToolButton *backButton(QWidget *page)
{
    QPointer<QWidget> guard(page);
    QToolButton *button = iconButton(
        kBackIcon, QString(),
        [guard] {
            if (!guard)
                return;
            if (Navigator *navigator = navigatorOf(guard))
                navigator->remove(guard);
        },
        "pageBack");
    // Points the other way in right-to-left layouts.
    if (QGuiApplication::layoutDirection() == Qt::RightToLeft)
        button->setIcon(QIcon(button->icon().pixmap(button->iconSize()).transformed(QTransform().scale(-1, 1))));
    return button;
}

} // namespace InsertSettingsUi

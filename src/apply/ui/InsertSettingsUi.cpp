#include "apply/ui/InsertSettingsUi.h"

#include "shell/ui/Navigator.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QPointer>
#include <QToolButton>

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
    // Checked reports the state that the colour shows.
    button->setCheckable(true);
    button->setChecked(on);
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
    return button; // the kit turns its arrow right to left
}

} // namespace InsertSettingsUi

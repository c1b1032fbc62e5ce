#include "shell/ui/LiveAppearance.h"

#include "shell/QtTranslations.h"
#include "shell/ui/Theme.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace LiveAppearance {

namespace {

class Follower : public QObject
{
public:
    Follower(QWidget *widget, QEvent::Type type, std::function<void()> apply)
        : QObject(widget), m_type(type), m_apply(std::move(apply))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type)
            m_apply();
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_apply;
};

void save()
{
    // The store logs a failure; the change itself stays in force for this run.
    UserPreferences::save();
}

void sendToAllWidgets(QEvent::Type type)
{
    // Deepest first, so a view that re-draws its own parts does so after the kit's parts have, and
    // the home lays its areas out after they re-applied their sizes.
    // Handlers may create or delete widgets; only those alive now and still alive get the event.
    QList<QPair<int, QPointer<QWidget>>> byDepth;
    for (QWidget *w : QApplication::allWidgets()) {
        int depth = 0;
        for (QWidget *p = w->parentWidget(); p; p = p->parentWidget())
            ++depth;
        byDepth.append({depth, w});
    }
    std::stable_sort(byDepth.begin(), byDepth.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (const auto &[depth, w] : std::as_const(byDepth)) {
        if (!w)
            continue;
        QEvent event(type);
        QCoreApplication::sendEvent(w, &event);
    }
}

} // namespace

QEvent::Type appearanceEvent()
{
    static const auto s_type = QEvent::Type(QEvent::registerEventType());
    return s_type;
}

void applyLayoutDirection()
{
    const Qt::LayoutDirection direction =
        UserPreferences::language == LocaleCode::ar ? Qt::RightToLeft : Qt::LeftToRight;
    if (QGuiApplication::layoutDirection() != direction)
        QGuiApplication::setLayoutDirection(direction);
    QtTranslations::use(UserPreferences::language);
}

void broadcastLanguageChange()
{
    applyLayoutDirection();
    // A widget passes LanguageChange on to its children, so the windows are enough.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        QEvent event(QEvent::LanguageChange);
        QCoreApplication::sendEvent(window, &event);
    }
}

bool setLanguage(LocaleCode code)
{
    if (UserPreferences::language == code)
        return false;
    UserPreferences::language = code;
    save();
    broadcastLanguageChange();
    return true;
}

bool setGradientTheme(GradientTheme theme)
{
    if (UserPreferences::gradientTheme == theme)
        return false;
    UserPreferences::gradientTheme = theme;
    UserPreferences::applyGradientColours();
    // Re-applies the application's style sheet, which re-polishes every widget and so puts back the
    // colours views set for themselves: it comes before the views re-apply theirs.
    Theme::applyScaleAndThemes();
    save();
    sendToAllWidgets(appearanceEvent());
    return true;
}

bool setScaleFactor(double scale)
{
    if (UserPreferences::scaleFactor == scale)
        return false;
    UserPreferences::scaleFactor = scale;
    Theme::applyScaleAndThemes();
    save();
    sendToAllWidgets(appearanceEvent());
    return true;
}

void onLanguageChange(QWidget *widget, std::function<void()> apply)
{
    new Follower(widget, QEvent::LanguageChange, std::move(apply));
}

void onAppearanceChange(QWidget *widget, std::function<void()> apply)
{
    new Follower(widget, appearanceEvent(), std::move(apply));
}

} // namespace LiveAppearance

#include "shell/ui/LiveAppearance.h"

#include "shell/ui/GlobalKeys.h"
#include "shell/ui/HomePage.h"
#include "shell/ui/RootApp.h"
#include "shell/ui/SummaryPanelToggle.h"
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

// Views that the rest of the program reaches through global keys and that lay themselves out
// from the metrics: rebuilt in place, never re-created.
void rebuildKeyedViews(bool relayoutHome)
{
    if (auto *root = GlobalKeys::state<RootApp>(GlobalKeys::rootApp))
        root->rebuild();
    if (auto *home = GlobalKeys::state<HomePage>(GlobalKeys::homePage)) {
        if (relayoutHome && !home->initialising())
            home->relayoutHome();
        else
            home->rebuild();
    }
    if (auto *toggle = GlobalKeys::state<SummaryPanelToggle>(GlobalKeys::summaryToggle))
        toggle->rebuild();
}

void sendToAllWidgets(QEvent::Type type)
{
    // Handlers may create or delete widgets; only those alive now and still alive get the event.
    QList<QPointer<QWidget>> widgets;
    for (QWidget *w : QApplication::allWidgets())
        widgets.append(w);
    for (const QPointer<QWidget> &w : widgets) {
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

void broadcastAppearanceChange()
{
    Theme::applyScaleAndThemes();
    sendToAllWidgets(appearanceEvent());
}

bool setLanguage(LocaleCode code)
{
    if (UserPreferences::language == code)
        return false;
    UserPreferences::language = code;
    save();
    broadcastLanguageChange();
    rebuildKeyedViews(false);
    return true;
}

bool setGradientTheme(GradientTheme theme)
{
    if (UserPreferences::gradientTheme == theme)
        return false;
    UserPreferences::gradientTheme = theme;
    UserPreferences::applyGradientColours();
    broadcastAppearanceChange();
    save();
    rebuildKeyedViews(false);
    return true;
}

bool setScaleFactor(double scale)
{
    if (UserPreferences::scaleFactor == scale)
        return false;
    UserPreferences::scaleFactor = scale;
    broadcastAppearanceChange();
    save();
    // The sidebar and the separators are sized by the scale.
    rebuildKeyedViews(true);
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

#include "shell/ui/WindowPinButton.h"

#include "shell/Translate.h"
#include "shell/WindowPinSettings.h"
#include "shell/ui/GlobalKeys.h"
#include "shell/ui/Spinner.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"
#include "shell/ui/LiveAppearance.h"

#include <QCoreApplication>
#include <QPointer>
#include <QToolButton>
#include <QWindow>
#include <QtConcurrent>

namespace {
const QString kIcon = QStringLiteral("push_pin");
}

WindowPinButton::WindowPinButton(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("windowPinButton"));
    m_button = UiKit::compactIconButton(
        kIcon, [this] { toggleWindowPin([this] { rebuild(); }); }, {}, this);
    const int iconSize = int(Theme::current().iconSize + 0.5);
    m_spinner = new Spinner(this, iconSize);
    fitButton();
    applyWindowPin();
    LiveAppearance::onLanguageChange(this, [this] { rebuild(); });
    // The button has grown or shrunk with the new scale by now; the box follows it.
    LiveAppearance::onAppearanceChange(this, [this] {
        fitButton();
        rebuild();
    });
}

void WindowPinButton::fitButton()
{
    setFixedSize(m_button->size());
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
}

void WindowPinButton::rebuild()
{
    const ThemeData &t = Theme::current();
    m_button->setEnabled(!m_isBusy);
    if (m_isBusy)
        m_button->setIcon(QIcon());
    else
        UiKit::setIconButtonIcon(m_button, kIcon, s_isPinned ? t.primary : t.iconColor);
    m_spinner->setVisible(m_isBusy);
    // Checked reports the state that the colour shows.
    m_button->setCheckable(true);
    m_button->setChecked(s_isPinned);
    UiKit::withStyledTooltip(
        m_button,
        s_isPinned ? translate(QStringLiteral("Unpin Tavrelune")) : translate(QStringLiteral("Pin Tavrelune")), 500);
}

void WindowPinButton::applyWindowPin()
{
    m_isBusy = true;
    rebuild();
    QPointer<WindowPinButton> self(this);
    QtConcurrent::run(&WindowPinSettings::read).then(qApp, [self](WindowPinSettings settings) {
        s_isPinned = settings.isPinned;
        QWidget *inWindow = self ? static_cast<QWidget *>(self.data()) : GlobalKeys::get(GlobalKeys::rootApp);
        if (inWindow)
            setKeepOnTop(inWindow, s_isPinned);
        if (self) {
            self->m_isBusy = false;
            self->rebuild();
        }
    });
}

void WindowPinButton::toggleWindowPin(const std::function<void()> &then)
{
    s_isPinned = !s_isPinned;
    setKeepOnTop(this, s_isPinned);
    WindowPinSettings::save({s_isPinned});
    if (then)
        then();
}

void WindowPinButton::setKeepOnTop(QWidget *anyWidgetInWindow, bool on)
{
    QWidget *window = anyWidgetInWindow->window();
    // Keep the widget's own record in step without telling the window system, so that a native
    // window created later starts with the right flag.
    window->overrideWindowFlags(on ? window->windowFlags() | Qt::WindowStaysOnTopHint
                                   : window->windowFlags() & ~Qt::WindowStaysOnTopHint);
    if (QWindow *handle = window->windowHandle())
        handle->setFlag(Qt::WindowStaysOnTopHint, on);
}

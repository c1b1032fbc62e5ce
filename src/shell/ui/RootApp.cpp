#include "shell/ui/RootApp.h"

#include "shell/StartupServices.h"
#include "shell/Translate.h"
#include "shell/UserPreferences.h"
#include "shell/ui/GlobalKeys.h"
#include "shell/ui/LiveAppearance.h"
#include "shell/ui/Navigator.h"
#include "shell/ui/Pages.h"
#include "shell/ui/SnackBar.h"
#include "shell/ui/Spinner.h"
#include "shell/ui/Theme.h"

#include <QPainter>
#include <QPointer>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

RootApp::RootApp(Pages &pages, StartupServices &startup, QWidget *parent)
    : QWidget(parent), m_pages(pages), m_startup(startup)
{
    setObjectName(QStringLiteral("RootApp"));
    GlobalKeys::set(GlobalKeys::rootApp, this);
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);

    m_loadingPage = new QWidget(this);
    auto *column = new QVBoxLayout(m_loadingPage);
    column->addStretch(1);
    column->addWidget(new Spinner(m_loadingPage), 0, Qt::AlignCenter);
    column->addStretch(1);
    m_stack->addWidget(m_loadingPage);

    // The gradient behind every page is the theme's; the style sheet is the application's own.
    LiveAppearance::onAppearanceChange(this, [this] { update(); });

    // The start-up steps run once the event loop does.
    QTimer::singleShot(0, this, &RootApp::initApp);
}

void RootApp::initApp()
{
    m_startup.createChannel();
    m_startup.loadShortcutSettings();

    QString error;
    UserPreferences::load(&error);
    Theme::applyScaleAndThemes();
    LiveAppearance::applyLayoutDirection();

    if (UserPreferences::isLanguageSelected) {
        QPointer<RootApp> self(this);
        m_startup.checkVersion(this, [self, error](bool needsUpdate) {
            if (self)
                self->finishLoading(needsUpdate, false, error);
        });
    } else {
        finishLoading(false, true, error);
    }
}

QWidget *RootApp::firstPage() const
{
    if (m_showLanguagePage)
        return m_pages.createLanguagePage();
    return m_needsUpdate ? m_pages.createUpdateRequiredPage() : m_pages.createSignInPage();
}

void RootApp::finishLoading(bool needsUpdate, bool showLanguagePage, const QString &error)
{
    if (!m_isLoading)
        return;
    m_isLoading = false;
    m_needsUpdate = needsUpdate;
    m_showLanguagePage = showLanguagePage;

    m_navigator = new Navigator(this);
    m_navigator->setObjectName(QStringLiteral("navigator"));
    GlobalKeys::set(GlobalKeys::navigator, m_navigator);
    m_stack->addWidget(m_navigator);
    m_navigator->push(firstPage());
    m_stack->setCurrentWidget(m_navigator);
    m_loadingPage->deleteLater();
    m_loadingPage = nullptr;

    Theme::applyToApplication();
    update();
    emit loaded();

    // Without a writable data folder the program runs on defaults; say so rather than hang.
    if (!error.isEmpty())
        showErrorSnackBar(translateWith(QStringLiteral("Settings cannot be saved: %e"), {{QStringLiteral("%e"), error}}));
}

void RootApp::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const Rgb a = UserPreferences::gradientStart;
    const Rgb b = UserPreferences::gradientEnd;
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    g.setColorAt(0, QColor(a.r, a.g, a.b));
    g.setColorAt(1, QColor(b.r, b.g, b.b));
    p.fillRect(rect(), g);
}

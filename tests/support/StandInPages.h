#pragma once

#include "shell/HomeLoaders.h"
#include "shell/ui/HomePage.h"
#include "shell/ui/Pages.h"
#include "shell/ui/SettingsPage.h"
#include "shell/ui/Theme.h"
#include "shell/ui/TutorialPage.h"
#include "shell/ui/UiKit.h"

// Pages for tests that reach only some of them: the shell's own pages without the services of the
// rest of the program, and named, tinted blanks for the parts other subsystems draw. Tests
// override what they look at.
struct StandInPages : Pages
{
    static QWidget *blank(const QString &name, QWidget *parent = nullptr)
    {
        auto *widget = new QWidget(parent);
        widget->setObjectName(name);
        return widget;
    }
    static QWidget *tintedPanel(const QString &name, QWidget *parent)
    {
        QWidget *panel = blank(name, parent);
        panel->setAttribute(Qt::WA_StyledBackground);
        panel->setStyleSheet(QStringLiteral("QWidget#") + name + QStringLiteral(" { background: ") +
                             Theme::css(Theme::current().surfaceContainer) + QStringLiteral("; }"));
        return panel;
    }

    QWidget *createLanguagePage() override { return blank(QStringLiteral("Language")); }
    QWidget *createUpdateRequiredPage() override { return blank(QStringLiteral("Update")); }
    // Without sign-in, straight to the home page.
    QWidget *createSignInPage() override { return createHomePage(); }
    QWidget *createTutorialPage() override { return new TutorialPage(*this); }
    QWidget *createHomePage() override { return new HomePage(*this, HomeLoaders()); }
    QWidget *createSettingsPage() override { return new SettingsPage({}); }

    QWidget *createProjectsPanel(QWidget *parent) override
    {
        return tintedPanel(QStringLiteral("projectsStandIn"), parent);
    }
    QWidget *createHistoryPanel(QWidget *parent) override
    {
        return tintedPanel(QStringLiteral("historyStandIn"), parent);
    }
    QWidget *createBrowserArea(QWidget *parent) override
    {
        return tintedPanel(QStringLiteral("browserStandIn"), parent);
    }
    // Inactive, as the home shows it without the backup screens.
    QWidget *createBackupHistoryButton(QWidget *parent) override
    {
        return UiKit::compactIconButton(QStringLiteral("manage_history"), nullptr, {}, parent);
    }

    void openAccountOrSignIn(QWidget *) override {}
    void openShortcutSetupPage(QWidget *, bool) override {}
    void openShortcutTutorialGuide(QWidget *, bool) override {}
    void finishTutorial(QWidget *) override {}
};

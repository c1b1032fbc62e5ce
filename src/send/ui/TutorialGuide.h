#pragma once

#include "send/ShortcutKeySettings.h"
#include "shell/ui/UrlOpener.h"

#include <QWidget>

class Pages;

// How to send project content to the AI with the keys the user has set: one step card per sending
// action whose key is set, and a last card on the file tree's menu. From the settings page it has
// a back arrow; at the end of the new-user path a "Continue" that finishes the walk-through.
class TutorialGuide : public QWidget
{
    Q_OBJECT
public:
    // `pages` finishes the walk-through from the last step's "Continue"; `openUrl` opens the web
    // site's tutorials.
    TutorialGuide(Pages &pages, const ShortcutKeySettings &keys, bool openedFromSettings,
                  UrlOpener openUrl = openInDesktopBrowser, QWidget *parent = nullptr);

    // The web site's tutorials page in the current UI language.
    static QUrl tutorialsPageUrl();

private:
    void openTutorialsPage();

    const UrlOpener m_openUrl;
};

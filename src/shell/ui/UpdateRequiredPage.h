#pragma once

#include "shell/ui/UrlOpener.h"

#include <QWidget>

// Shown when the version check says this build must be updated: the new version's details and a
// button that opens the download address in the browser and closes the program.
class UpdateRequiredPage : public QWidget
{
    Q_OBJECT
public:
    // `openUrl` opens the download address.
    explicit UpdateRequiredPage(UrlOpener openUrl = openInDesktopBrowser, QWidget *parent = nullptr);

    void openDownloadLink();

private:
    const UrlOpener m_openUrl;
};

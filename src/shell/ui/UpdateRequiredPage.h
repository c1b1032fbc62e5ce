#pragma once

#include <QUrl>
#include <QWidget>
#include <functional>

// Shown when the version check says this build must be updated: the new version's details and a
// button that opens the download address in the browser and closes the program.
class UpdateRequiredPage : public QWidget
{
    Q_OBJECT
public:
    explicit UpdateRequiredPage(QWidget *parent = nullptr);

    void openDownloadLink();

    // How the download address is opened (the system browser unless a test sets another).
    using UrlOpener = std::function<bool(const QUrl &)>;
    static void setUrlOpener(UrlOpener opener);
};

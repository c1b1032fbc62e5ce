/*
 * Shows the update-required screen: a quotes panel on the start side and, beside it, a card with
 * an icon, a title, the installed version from the app configuration, the latest version and the
 * message from the current update check, a download button and a note. The constructor reads the
 * check result once to fill the texts. A click on the button reads it again and checks the
 * address. It then hands the address to the injected opener and closes the window when that
 * succeeds, or shows a snack bar when it does not.
 */
#include "shell/ui/UpdateRequiredPage.h"

#include "account/VersionCheck.h"
#include "common/AppConfig.h"
#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/QuotesPanel.h"
#include "shell/ui/SnackBar.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Only web addresses are handed to the desktop: a reply naming a file: or another scheme would
// otherwise open whatever the desktop runs for it.
bool canLaunch(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}
} // namespace

// m_openUrl opens a URL and returns whether it did; the click handler calls it.
UpdateRequiredPage::UpdateRequiredPage(UrlOpener openUrl, QWidget *parent) : QWidget(parent), m_openUrl(std::move(openUrl))
{
    setObjectName(QStringLiteral("UpdateRequiredPage"));
    const ThemeData &t = Theme::current();
    const std::optional<UpdateCheckResult> &result = UpdateCheckResult::current();

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // Stretch 60 here against 40 for the side column splits the width 60/40.
    row->addWidget(new QuotesPanel(this), 60);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    const int inset = UiMetrics::px(16);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(0);
    // Together with the equal stretch at the column's end, this centres the content vertically in
    // the card.
    column->addStretch(1);
    column->addWidget(UiKit::themedIcon(QStringLiteral("system_update"), 64, t.primary), 0, Qt::AlignHCenter);
    column->addSpacing(UiMetrics::px(24));

    UiKit::TextOptions centred;
    centred.alignment = Qt::AlignCenter;
    UiKit::TextOptions title = centred;
    title.font = t.titleMedium;
    column->addWidget(UiKit::themedText(translate(QStringLiteral("New Version Available")), title));
    column->addSpacing(UiMetrics::px(16));
    column->addWidget(
        UiKit::themedText(translateWith(QStringLiteral("Current Version: %s"),
                                        {{QStringLiteral("%s"), AppConfig::value(QStringLiteral("appVersion"))}}),
                          centred));
    column->addSpacing(UiMetrics::px(8));
    UiKit::TextOptions latest = centred;
    latest.color = t.primary;
    // Falls back when there is no check result or it carries no latest version.
    const QString latestVersion = result && result->latestVersion ? *result->latestVersion : QStringLiteral("Unknown");
    QLabel *latestLabel = UiKit::themedText(
        translateWith(QStringLiteral("Latest Version: %s"), {{QStringLiteral("%s"), latestVersion}}), latest);
    latestLabel->setObjectName(QStringLiteral("latestVersion"));
    column->addWidget(latestLabel);
    column->addSpacing(UiMetrics::px(24));
    // The service's own message is shown as sent.
    const QString message = result && result->updateMessage
                                ? *result->updateMessage
                                : translate(QStringLiteral("Please update version to continue."));
    QLabel *messageLabel = UiKit::themedText(message, centred);
    messageLabel->setObjectName(QStringLiteral("updateMessage"));
    column->addWidget(messageLabel);
    column->addSpacing(UiMetrics::px(32));

    QPushButton *download = UiKit::filledButton(translate(QStringLiteral("Download and Close App")));
    download->setObjectName(QStringLiteral("downloadButton"));
    download->setIcon(UiKit::themedIconSet(QStringLiteral("file_download"), {}, t.onPrimary));
    // The padding is scaled by UiMetrics: 16 above and below, 24 at the sides.
    download->setStyleSheet(QStringLiteral("padding: %1px %2px;").arg(UiMetrics::px(16)).arg(UiMetrics::px(24)));
    connect(download, &QPushButton::clicked, this, &UpdateRequiredPage::openDownloadLink);
    column->addWidget(download);
    column->addSpacing(UiMetrics::px(16));
    UiKit::TextOptions note = centred;
    note.font = t.bodySmall;
    note.color = t.outline;
    column->addWidget(
        UiKit::themedText(translate(QStringLiteral("Note: After download finishes, click the downloaded file to "
                                                   "reinstall the app and get the latest version.")),
                          note));
    column->addStretch(1);

    auto *side = new QWidget(this);
    auto *sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(inset, inset, inset, inset);
    // The card adds its own inner margin, so the content sits inside two insets: the side column's
    // and the card's.
    sideLayout->addWidget(UiKit::appCard(content));
    row->addWidget(side, 40);
}

void UpdateRequiredPage::openDownloadLink()
{
    // Read at click time rather than in the constructor, so a result that changed after the page
    // was built is the one used.
    const std::optional<UpdateCheckResult> &result = UpdateCheckResult::current();
    const QString address = result && result->downloadUrl ? *result->downloadUrl : QString();
    // Empty covers three cases: no result, no download URL, or an empty one.
    if (address.isEmpty()) {
        showSnackBar(translate(QStringLiteral("Download URL not available")));
        return;
    }
    // With StrictMode a malformed address gives an invalid URL, which canLaunch then refuses.
    const QUrl url(address, QUrl::StrictMode);
    // Short-circuits, so the opener is never called for a URL that canLaunch refuses.
    const bool opened = canLaunch(url) && m_openUrl(url);
    if (!opened) {
        showSnackBar(translateWith(QStringLiteral("Failed to open download link: %s"),
                                   {{QStringLiteral("%s"), QStringLiteral("Exception: Cannot launch URL")}}));
        return;
    }
    // The program ends with its one window.
    window()->close();
}

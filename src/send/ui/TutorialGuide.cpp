/*
 * Builds the shortcut guide page: a header bar with a back arrow when opened from settings, a link
 * button to the web site's tutorials and, on the new-user path, a "Continue" button, above a
 * scrolling column of step cards. The cards come from tutorialGuideCards for the given keys, and
 * tutorialStepCard turns each into a title, a picture, a text and a divider. The link button opens
 * its page through the injected URL opener, and a failure to open only logs a warning.
 */
#include "send/ui/TutorialGuide.h"

#include "apply/ui/ElidedTextButton.h"

#include "backup/ui/BackupUiKit.h"
#include "common/AppConfig.h"
#include "common/LogCategories.h"
#include "send/TutorialStepCards.h"
#include "send/ui/TutorialPicture.h"
#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/UserPreferences.h"
#include "shell/ui/Pages.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QFrame>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// Each picture is at most this wide and, through kPictureShare, at most three quarters of its
// window's width; in a 1000 px window a picture is at most 750 px wide.
constexpr int kMaxPictureWidth = 1920;
constexpr double kPictureShare = 0.75;

// Builds one card as a column of title, picture, text and divider; the object names set here are
// the names the card and its parts can be looked up by.
QWidget *tutorialStepCard(const TutorialStepCard &card)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("stepCard"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(UiMetrics::px(12));
    UiKit::TextOptions titleStyle;
    titleStyle.font = Theme::current().titleMedium;
    titleStyle.font->setBold(true);
    QLabel *title = UiKit::themedText(card.title, titleStyle);
    title->setObjectName(QStringLiteral("stepTitle"));
    column->addWidget(title);
    column->addWidget(new TutorialPicture(card.picture, kMaxPictureWidth, kPictureShare), 0, Qt::AlignHCenter);
    // A line height of 1.5 needs rich text; the text is ours and the key text is escaped.
    QLabel *text = UiKit::themedText(QString());
    text->setTextFormat(Qt::RichText);
    text->setText(QStringLiteral("<p style=\"line-height:150%\">") + card.text.toHtmlEscaped() +
                  QStringLiteral("</p>"));
    text->setObjectName(QStringLiteral("stepText"));
    // Assistive tools get the plain text instead of the HTML wrapper around it.
    text->setAccessibleName(card.text);
    column->addWidget(text);
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    // The extra 4 px comes on top of the column's 12 px spacing, so the divider sits a little
    // further below the text than the other parts sit from each other.
    column->addSpacing(UiMetrics::px(4));
    column->addWidget(divider);
    return box;
}
} // namespace

TutorialGuide::TutorialGuide(Pages &pages, const ShortcutKeySettings &keys, bool openedFromSettings, UrlOpener openUrl,
                             QWidget *parent)
    : QWidget(parent), m_openUrl(std::move(openUrl))
{
    setObjectName(QStringLiteral("tutorialGuide"));
    // Stays null on the new-user path, where the header has no back arrow.
    QWidget *leading = nullptr;
    if (openedFromSettings) {
        // The kit turns the arrow in a right-to-left window.
        leading = UiKit::closeButton(nullptr, QStringLiteral("arrow_back"));
        leading->setObjectName(QStringLiteral("backButton"));
    }
    UiKit::TextOptions titleStyle;
    titleStyle.font = Theme::current().titleLarge;
    titleStyle.font->setBold(true);
    titleStyle.wrap = false;

    // In a narrow window the long link is cut at its end rather than at both.
    auto *clickGuide = new ElidedTextButton(translate(QStringLiteral("How to Send Content to AI by Clicking Buttons")));
    clickGuide->setObjectName(QStringLiteral("clickGuideButton"));
    connect(clickGuide, &QAbstractButton::clicked, this, &TutorialGuide::openTutorialsPage);
    // The link button always comes first among the header actions; "Continue" is appended after it
    // only when the guide is not opened from settings.
    QList<QWidget *> actions{clickGuide};
    if (!openedFromSettings) {
        auto *next = new QPushButton(translate(QStringLiteral("Continue")));
        next->setObjectName(QStringLiteral("continueButton"));
        next->setFlat(true);
        next->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(Theme::css(Theme::current().primary)));
        // The lambda keeps the address of `pages`, so the Pages object must outlive this widget
        // for the click to be valid.
        connect(next, &QPushButton::clicked, this, [this, walkThrough = &pages] { walkThrough->finishTutorial(this); });
        actions.append(next);
    }
    const QString title = translate(QStringLiteral("How to Use Shortcuts"));
    QWidget *header = UiKit::dialogHeaderBar(leading, UiKit::themedText(title, titleStyle), actions);

    auto *cards = new QWidget;
    auto *column = new QVBoxLayout(cards);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(UiMetrics::px(24));
    // One card per entry that tutorialGuideCards returns for `keys`, in its order; the keys are
    // read only here, so keys changed later show only in a newly built guide.
    for (const TutorialStepCard &card : tutorialGuideCards(keys))
        column->addWidget(tutorialStepCard(card));
    // 40 px below the last card, then a stretch that takes any leftover height so the cards stay
    // at the top when they are shorter than the view.
    column->addSpacing(UiMetrics::px(40));
    column->addStretch(1);
    QScrollArea *scroll = BackupUi::bodyScroll();
    scroll->setObjectName(QStringLiteral("guideScroll"));
    scroll->setWidget(cards);
    UiKit::makeReadingScroll(scroll, title);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(UiKit::dialogFrame(header, scroll));
}

// A site value without a trailing slash gets one, so "x" and "x/" give the same result; with
// locale name "de" both become "x/de/tutorials.html".
QUrl TutorialGuide::tutorialsPageUrl()
{
    QString site = AppConfig::value(QStringLiteral("webSiteUrl"));
    if (!site.endsWith(QLatin1Char('/')))
        site += QLatin1Char('/');
    return QUrl(site + UserPreferences::localeName(UserPreferences::language) + QStringLiteral("/tutorials.html"));
}

void TutorialGuide::openTutorialsPage()
{
    const QUrl url = tutorialsPageUrl();
    // The opener reports whether it could launch the URL; on false the user sees nothing and only
    // the warning below is logged.
    const bool opened = m_openUrl(url);
    if (!opened)
        qCWarning(lcSend).noquote() << QStringLiteral("Could not launch ") + url.toString();
}

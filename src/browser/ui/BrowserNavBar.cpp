#include "browser/ui/BrowserNavBar.h"

#include "browser/UrlInput.h"
#include "browser/ui/UrlEntryDialog.h"
#include "browser/ui/UrlTextController.h"
#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/FlowRowLayout.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"
#include "shell/ui/LiveAppearance.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>
#include <QWebEngineHistory>
#include <QWebEnginePage>

BrowserNavBar::BrowserNavBar(UrlTextController *text, QWebEnginePage *page, bool allowUrlEntry,
                             std::function<void(const QString &)> load, QWidget *parent)
    : QWidget(parent), m_text(text), m_page(page), m_allowUrlEntry(allowUrlEntry), m_load(std::move(load))
{
    auto *row = new FlowRowLayout(this);
    row->setSpacing(0);
    m_back = UiKit::compactIconButton(
        QStringLiteral("arrow_back"),
        [this] {
            if (m_page && m_page->history()->canGoBack())
                m_page->triggerAction(QWebEnginePage::Back);
        },
        translate(QStringLiteral("Go Back")), this);
    m_forward = UiKit::compactIconButton(
        QStringLiteral("arrow_forward"),
        [this] {
            if (m_page && m_page->history()->canGoForward())
                m_page->triggerAction(QWebEnginePage::Forward);
        },
        translate(QStringLiteral("Go Forward")), this);
    m_refresh = UiKit::compactIconButton(
        QStringLiteral("refresh"),
        [this] {
            if (m_page && !m_page->url().isEmpty())
                m_page->triggerAction(QWebEnginePage::Reload);
        },
        translate(QStringLiteral("Refresh Page")), this);
    LiveAppearance::onAppearanceChange(this, [this] { refresh(); });
    row->addWidget(m_back, {});
    row->addWidget(m_forward, {});
    row->addWidget(m_refresh, {});

    m_address = new QLineEdit(this);
    m_address->setObjectName(QStringLiteral("addressBox"));
    m_address->setAccessibleName(translate(QStringLiteral("Address")));
    m_address->setLayoutDirection(Qt::LeftToRight); // an address reads left to right in every language
    m_address->setReadOnly(true);
    m_address->setFocusPolicy(Qt::NoFocus);
    m_address->setCursor(Qt::PointingHandCursor);
    m_address->installEventFilter(this);
    m_address->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The address keeps room for a few characters; below that it takes a row of its own.
    row->addWidget(m_address, {.stretch = 1, .minimumWidth = [](int) { return UiMetrics::px(96); }, .aloneWhenWrapped = true});
    row->setContentsMargins(UiMetrics::px(4), UiMetrics::px(4), 0, UiMetrics::px(4));

    if (m_text) {
        m_address->setText(m_text->text());
        connect(m_text, &UrlTextController::textChanged, this, [this](const QString &t) {
            m_address->setText(t);
            m_address->setCursorPosition(0);
        });
    }
    if (m_page) {
        connect(m_page, &QWebEnginePage::urlChanged, this, &BrowserNavBar::refresh);
        connect(m_page, &QWebEnginePage::loadStarted, this, &BrowserNavBar::refresh);
        connect(m_page, &QWebEnginePage::loadFinished, this, &BrowserNavBar::refresh);
    }
    refresh();
}

void BrowserNavBar::setButton(QToolButton *button, const QString &icon, bool enabled)
{
    QColor colour = Theme::current().iconColor;
    if (!enabled)
        colour.setAlphaF(colour.alphaF() * 0.3);
    const QIcon pictured = UiKit::themedIconSet(icon, {}, colour);
    QIcon both;
    for (const QSize &size : pictured.availableSizes()) {
        both.addPixmap(pictured.pixmap(size), QIcon::Normal);
        both.addPixmap(pictured.pixmap(size), QIcon::Disabled);
    }
    button->setIcon(both.isNull() ? pictured : both);
    button->setProperty("kitIcon", QString()); // drawn here, in either direction
    button->setEnabled(enabled);
}

void BrowserNavBar::refresh()
{
    const bool canBack = m_page && m_page->history()->canGoBack();
    const bool canForward = m_page && m_page->history()->canGoForward();
    const bool hasUrl = m_page && !m_page->url().isEmpty();
    // The kit turns the arrows right to left.
    setButton(m_back, QStringLiteral("arrow_back"), canBack);
    setButton(m_forward, QStringLiteral("arrow_forward"), canForward);
    setButton(m_refresh, QStringLiteral("refresh"), hasUrl);
    const ThemeData &theme = Theme::current();
    m_address->setStyleSheet(
        QStringLiteral("#addressBox { background: %1; color: %2; border: none; border-radius: %3px;"
                       " padding: 0 %4px; }")
            .arg(Theme::css(theme.surfaceContainerHigh), Theme::css(theme.textColor))
            .arg(UiMetrics::px(18))
            .arg(UiMetrics::px(16)));
}

void BrowserNavBar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LayoutDirectionChange)
        refresh();
    if (event->type() == QEvent::LanguageChange) {
        UiKit::withStyledTooltip(m_back, translate(QStringLiteral("Go Back")));
        UiKit::withStyledTooltip(m_forward, translate(QStringLiteral("Go Forward")));
        UiKit::withStyledTooltip(m_refresh, translate(QStringLiteral("Refresh Page")));
        m_address->setAccessibleName(translate(QStringLiteral("Address")));
    }
    QWidget::changeEvent(event);
}

bool BrowserNavBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_address && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        openUrlEntryDialog();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void BrowserNavBar::openUrlEntryDialog()
{
    // One overlay at a time: a second Ctrl+L goes back to it, keeping what was typed there.
    if (UrlEntryDialog *open = window() ? UrlEntryDialog::shownOver(window()) : nullptr) {
        open->field()->setFocus(Qt::ShortcutFocusReason);
        open->field()->selectAll();
        return;
    }
    if (m_page && m_text && !m_page->url().isEmpty())
        m_text->setText(m_page->url().toString());
    if (!isVisible() || !window())
        return;
    auto *dialog = new UrlEntryDialog(window(), m_text, [self = QPointer<BrowserNavBar>(this)](const QString &t) {
        if (self)
            self->submitUrlEntry(t);
    });
    dialog->open();
}

void BrowserNavBar::submitUrlEntry(const QString &text)
{
    // A popup's address can be looked at but not changed.
    if (m_allowUrlEntry && m_load)
        m_load(normalizeUrlInput(text));
}

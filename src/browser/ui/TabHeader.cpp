/*
 * Draws one tab header and keeps it in step with the tab's state in BrowserTabModel, which is
 * looked up by id on each use. refresh() reads that state and updates the status ring, the title
 * or pinned label, the close button, and the accessible names and selection. It then starts a fade
 * towards full or half opacity, and applyOpacity() applies each animated value to the ring, the
 * title and the close icon. The icon comes from the AI service list, from a favicon loaded
 * asynchronously through FaviconLoader, or from the default tab icon; the load bookkeeping lives
 * in the shared header state. The tab menu, opened by a right click or the Menu key, sends its
 * choices back to the model.
 */
#include "browser/ui/TabHeader.h"

#include "browser/AiPlatforms.h"
#include "browser/BrowserTabModel.h"
#include "browser/ui/BrowserTabManager.h"
#include "browser/ui/FaviconLoader.h"
#include "browser/ui/LabelDialog.h"
#include "browser/ui/PageIcons.h"
#include "browser/ui/WebViewPage.h"
#include "common/LogCategories.h"
#include "common/ShownText.h"
#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/LiveAppearance.h"
#include "shell/ui/MaterialIcon.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QToolButton>
#include <QVariantAnimation>

namespace {

// The tab's menu: a rounded card without a border. The corners are cut with a mask, which
// needs no compositor (a translucent window shows black corners without one).
class RoundedMenu : public QMenu
{
public:
    RoundedMenu(int radius, QWidget *parent) : QMenu(parent), m_radius(radius)
    {
        // Frameless and without a drop shadow, so only the masked rounded card shows.
        setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        // The mask is rebuilt on every resize because the menu's final size is known only after
        // its items are laid out. The path is flattened to a polygon for QRegion, so the corners
        // are stepped rather than antialiased.
        QMenu::resizeEvent(event);
        QPainterPath outline;
        outline.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(event->size())), m_radius, m_radius);
        setMask(QRegion(outline.toFillPolygon().toPolygon()));
    }

private:
    int m_radius;
};

} // namespace

// The page icon in a circle whose border tells the answering state.
class StatusRing : public QWidget
{
public:
    using QWidget::QWidget;
    // The widget is the icon plus 4 px on each side; a 12 px icon gives a 20 px square.
    void set(const QPixmap &icon, double iconSize, const QColor &ring)
    {
        m_icon = icon;
        m_iconSize = iconSize;
        m_ring = ring;
        const int side = qRound(iconSize) + 8;
        setFixedSize(side, side);
        update();
    }
    QColor ring() const { return m_ring; }
    void setOpacity(double opacity)
    {
        m_opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setOpacity(m_opacity);
        p.setRenderHint(QPainter::Antialiasing);
        // A fully transparent ring, the idle colour, draws no border and leaves only the filled
        // circle.
        p.setPen(m_ring.alpha() == 0 ? Qt::NoPen : QPen(m_ring, 2));
        p.setBrush(Theme::current().surfaceContainerHigh);
        // Inset by 1 px so the 2 px pen, which is centred on the outline, stays inside the widget.
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        // The icon is centred and drawn at m_iconSize whatever the pixmap's own pixel size, so a
        // pixmap made for a higher device pixel ratio still fills the logical size.
        const QRectF target((width() - m_iconSize) / 2, (height() - m_iconSize) / 2, m_iconSize, m_iconSize);
        p.drawPixmap(target, m_icon, QRectF(m_icon.rect()));
    }

private:
    QPixmap m_icon;
    double m_iconSize = 14;
    QColor m_ring = Qt::transparent;
    double m_opacity = 1.0;
};

TabHeader::TabHeader(int id, BrowserTabModel *model, BrowserTabManager *manager, QWidget *parent)
    : QWidget(parent), m_id(id), m_model(model), m_manager(manager)
{
    setObjectName(QStringLiteral("tabHeader"));
    setAttribute(Qt::WA_TranslucentBackground);
    // A stop of its own, pinned tabs too: arrows, Enter and the Menu key work on it (see TabStrip).
    setFocusPolicy(Qt::TabFocus);
    // Mirrors whether the tab is active; refresh() compares against it so that a change event is
    // sent only when the value flips.
    setProperty("accessibleSelected", false);
    UiKit::setAccessibleRole(this, QAccessible::PageTab);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(UiMetrics::px(6), 0, UiMetrics::px(2), 0);
    row->setSpacing(0);
    m_ring = new StatusRing(this);
    row->addWidget(m_ring);
    m_gap = new QWidget(this);
    m_gap->setFixedWidth(UiMetrics::px(6));
    row->addWidget(m_gap);
    UiKit::TextOptions options;
    options.elide = true;
    options.wrap = false;
    m_title = UiKit::themedText(QString(), options, this);
    // The title is capped at 200 unscaled pixels and elided beyond that.
    m_title->setMaximumWidth(200);
    row->addWidget(m_title);
    // The model pointer is guarded, so a click after the model is gone does nothing.
    m_close = UiKit::compactIconButton(
        QStringLiteral("close"),
        [this] {
            if (m_model)
                m_model->closeTab(m_id);
        },
        QString(), this);
    row->addWidget(m_close);

    // A 300 ms fade whose values go through applyOpacity() frame by frame.
    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(300);
    connect(m_fade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { applyOpacity(value.toDouble()); });
    // The placeholder title is the program's own text.
    LiveAppearance::onLanguageChange(this, [this] { refresh(); });
    // Runs last, once the ring, the gap, the title and the close button all exist.
    refresh();
}

// Idle falls through to a fully transparent colour, which StatusRing draws without a pen.
QColor TabHeader::statusRingColour(AnsweringStatus status)
{
    switch (status) {
    case AnsweringStatus::answering:
        return QColor(255, 152, 0);
    case AnsweringStatus::answered:
        return QColor(76, 175, 80);
    case AnsweringStatus::idle:
        break;
    }
    return QColor(0, 0, 0, 0);
}

void TabHeader::refresh()
{
    qCDebug(lcBrowser).noquote() << QStringLiteral("tab id is ") + QString::number(m_id);
    // Nothing changes when the model is gone or no longer knows this id.
    TabHeaderState *state = m_model ? m_model->tabHeaderStateById(m_id) : nullptr;
    if (!state)
        return;
    const ThemeData &theme = Theme::current();
    // Two pixels below the body font, at least 1: a 14 px body gives 12 px icons and a 20 px ring.
    const double iconSize = std::max(1, theme.bodyMedium.pixelSize() - 2);
    resolveHeaderIcon(iconSize);
    m_ring->set(m_icon, iconSize, statusRingColour(state->answeringStatus));

    // Three cases: an unpinned tab shows its title or "New Tab"; the active pinned tab with a
    // label shows the label; any other pinned tab shows only its icon, with the gap and the title
    // hidden.
    const bool showLabel = state->pinned && state->isActive && !state->label.isEmpty();
    m_gap->setVisible(!state->pinned || showLabel);
    QString text;
    if (!state->pinned)
        text = state->title.isEmpty() ? translate(QStringLiteral("New Tab")) : ::shownText(state->title);
    else if (showLabel)
        text = ::shownText(state->label);
    m_title->setText(text);
    m_title->setVisible(!text.isEmpty());
    m_title->setFont(theme.bodyMedium);
    m_closeAlphaStep = -1; // the theme may have changed the colours
    // Applies the current opacity again so the title and icon take the theme's present colours.
    applyOpacity(m_shownOpacity);
    UiKit::withStyledTooltip(m_title, text);
    m_close->setVisible(!state->pinned);
    // The accessible name is never empty: the shown text, else the raw title, else "New Tab", so
    // an icon-only pinned tab still has a name. Names are set only when they change.
    const QString name = !text.isEmpty()           ? text
                         : !state->title.isEmpty() ? state->title
                                                   : translate(QStringLiteral("New Tab"));
    if (accessibleName() != name)
        setAccessibleName(name);
    // Each close button says which tab it closes.
    const QString closeName = translateWith(QStringLiteral("Close Tab: %s"), {{QStringLiteral("%s"), name}});
    if (m_close->accessibleName() != closeName)
        m_close->setAccessibleName(closeName);
    // When the active state flips, a state-change event carrying only the selected flag is sent.
    if (property("accessibleSelected").toBool() != state->isActive) {
        setProperty("accessibleSelected", state->isActive);
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }

    // Active tabs fade to 1.0 and others to 0.5. The fade starts from the opacity drawn now, so a
    // flip in the middle of a fade turns back without a jump; a refresh with the same target
    // leaves a running fade alone.
    const double opacity = state->isActive ? 1.0 : 0.5;
    if (opacity != m_targetOpacity) {
        m_targetOpacity = opacity;
        m_fade->stop();
        m_fade->setStartValue(m_shownOpacity);
        m_fade->setEndValue(opacity);
        m_fade->start();
    }
}

void TabHeader::applyOpacity(double opacity)
{
    // Stored so that the next fade starts from the value actually drawn.
    m_shownOpacity = opacity;
    const ThemeData &theme = Theme::current();
    m_ring->setOpacity(opacity);
    QPalette palette = m_title->palette();
    QColor text = theme.textColor;
    // The theme's own alpha is multiplied: an opaque text colour at opacity 0.5 gets alpha 0.5.
    text.setAlphaF(float(text.alphaF() * opacity));
    palette.setColor(QPalette::WindowText, text);
    m_title->setPalette(palette);
    // The icon is drawn again only when its opacity has moved by a step.
    const int step = qRound(opacity * 20);
    if (step != m_closeAlphaStep) {
        m_closeAlphaStep = step;
        QColor icon = theme.iconColor;
        icon.setAlphaF(float(icon.alphaF() * step / 20.0));
        UiKit::setIconButtonIcon(m_close, QStringLiteral("close"), icon);
    }
}

QString TabHeader::shownText() const
{
    // Visibility is judged relative to the header, so the answer holds even while the header
    // itself is hidden.
    return m_title->isVisibleTo(this) ? m_title->text() : QString();
}

bool TabHeader::hasCloseButton() const
{
    return m_close->isVisibleTo(this);
}

QColor TabHeader::ringColour() const
{
    return m_ring->ring();
}

void TabHeader::resolveHeaderIcon(double size)
{
    // Order of choice: the icon of a known AI service address, then the page's favicon, then the
    // default tab icon.
    TabHeaderState *state = m_model->tabHeaderStateById(m_id);
    if (const std::optional<AiPlatform> service = AiPlatforms::serviceFor(state->url);
        service && !state->url.isEmpty()) {
        m_icon = PageIcons::aiServiceIcon(service->startUrl, size, devicePixelRatioF());
        return;
    }
    if (state->faviconUrl && !state->faviconUrl->isEmpty()) {
        // A load starts only for a favicon address other than the last one requested and only when
        // none is running. Both facts are written to the shared state before the call, so a
        // refresh() during the load does not start it again.
        if (state->faviconUrl != state->loadedFaviconUrl && !state->isLoadingFavicon) {
            const QString faviconUrl = *state->faviconUrl;
            state->isLoadingFavicon = true;
            state->loadedFaviconUrl = faviconUrl;
            FaviconLoader::load(
                m_manager ? m_manager->services().pageIcons : nullptr, faviconUrl, size, this,
                [this, faviconUrl](const QPixmap &icon) {
                    TabHeaderState *now = m_model ? m_model->tabHeaderStateById(m_id) : nullptr;
                    // A page that moved on to another icon meanwhile keeps the newer one.
                    if (!now || now->faviconUrl != faviconUrl)
                        return;
                    m_icon = icon;
                    // Redraws with the new icon; the address now matches loadedFaviconUrl, so no
                    // second load starts.
                    refresh();
                },
                devicePixelRatioF());
        }
        // While the load runs, a header with no icon yet shows the default one; an earlier icon is
        // kept.
        if (m_icon.isNull())
            m_icon = PageIcons::defaultTabIcon(size, devicePixelRatioF());
        return;
    }
    m_icon = PageIcons::defaultTabIcon(size, devicePixelRatioF());
}

bool TabHeader::event(QEvent *event)
{
    // The base class handles the event first, and its result is returned unchanged.
    const bool handled = QWidget::event(event);
    // On a screen of another ratio the icon is drawn again for it, a page's own icon too.
    if (event->type() == QEvent::ScreenChangeInternal && !m_icon.isNull() &&
        !qFuzzyCompare(m_icon.devicePixelRatio(), devicePixelRatioF())) {
        // Clearing the load record makes the following refresh() fetch the favicon again at the
        // new ratio.
        if (TabHeaderState *state = m_model ? m_model->tabHeaderStateById(m_id) : nullptr) {
            state->loadedFaviconUrl.reset();
            state->isLoadingFavicon = false;
        }
        refresh();
    }
    return handled;
}

void TabHeader::contextMenuEvent(QContextMenuEvent *event)
{
    // From the Menu key: below the header rather than where the mouse happens to be.
    if (event->reason() == QContextMenuEvent::Keyboard)
        showTabContextMenu(mapToGlobal(QPoint(0, height())));
    else
        showTabContextMenu(event->globalPos());
}

QMenu *TabHeader::showTabContextMenu(const QPoint &globalPos)
{
    TabHeaderState *state = m_model ? m_model->tabHeaderStateById(m_id) : nullptr;
    if (!state)
        return nullptr;
    const ThemeData &theme = Theme::current();
    // Parented to the header and deleted on close; the pointer is returned, or nullptr when the
    // tab's state is gone.
    auto *menu = new RoundedMenu(UiMetrics::px(16), this);
    menu->setObjectName(QStringLiteral("tabMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setFont(theme.bodySmall);
    // %3 is the 8 px vertical and left padding, %4 the 16 px right item padding and %5 the 48 px
    // minimum item height.
    menu->setStyleSheet(QStringLiteral("QMenu { background: %1; color: %2; border: none; padding: %3px 0; }"
                                       "QMenu::item { padding: 0 %4px 0 %3px; min-height: %5px; }"
                                       "QMenu::item:selected { background: %6; }"
                                       "QMenu::icon { padding-left: %3px; }")
                            .arg(Theme::css(theme.dialogBackground), Theme::css(theme.textColor),
                                 QString::number(UiMetrics::px(8)), QString::number(UiMetrics::px(16)),
                                 QString::number(UiMetrics::px(48)), Theme::css(theme.highlight)));
    const int iconPx = qRound(theme.iconSize);
    // Each action's slot captures its choice by value and goes through handleTabMenuChoice(),
    // which reads the state again.
    auto add = [&](MenuChoice choice, const QString &icon, const QString &text) {
        QAction *action = menu->addAction(MaterialIcon::icon(icon, iconPx, theme.iconColor), text);
        connect(action, &QAction::triggered, this, [this, choice] { handleTabMenuChoice(choice); });
    };
    add(MenuChoice::close, QStringLiteral("close"), translate(QStringLiteral("Close Tab")));
    add(MenuChoice::closeOthers, QStringLiteral("clear_all"),
        state->pinned ? translate(QStringLiteral("Close All Pinned Tabs"))
                      : translate(QStringLiteral("Close All Unpinned Tabs")));
    add(MenuChoice::showGPT, QStringLiteral("apps"), translate(QStringLiteral("Show Available GPT")));
    add(MenuChoice::pin, QStringLiteral("push_pin"),
        state->pinned ? translate(QStringLiteral("Unpin")) : translate(QStringLiteral("Pin")));
    // Label appears only on pinned tabs, the only ones whose label refresh() shows.
    if (state->pinned)
        add(MenuChoice::label, QStringLiteral("label"), translate(QStringLiteral("Label")));
    // As wide as its widest text may get (the longer name of the start page among them).
    const QFontMetrics small(theme.bodySmall);
    int widest = 0;
    for (const QString &text : {translate(QStringLiteral("Close Tab")),
                                state->pinned ? translate(QStringLiteral("Close All Pinned Tabs"))
                                              : translate(QStringLiteral("Close All Unpinned Tabs")),
                                translate(QStringLiteral("Show Available LLM Platforms")),
                                state->pinned ? translate(QStringLiteral("Unpin")) : translate(QStringLiteral("Pin")),
                                translate(QStringLiteral("Label"))})
        widest = qMax(widest, small.horizontalAdvance(text));
    // Example: a 150 px widest text and 24 px icons give a maximum width of 270 px, leaving room
    // for the icon and the paddings.
    menu->setMaximumWidth(widest + 5 * iconPx);
    // popup() does not block, so the menu is returned while it is still open.
    menu->popup(globalPos);
    return menu;
}

void TabHeader::handleTabMenuChoice(MenuChoice choice)
{
    // The state is looked up again because the tab may have closed while the menu was open.
    TabHeaderState *state = m_model ? m_model->tabHeaderStateById(m_id) : nullptr;
    if (!state)
        return;
    switch (choice) {
    case MenuChoice::close:
        m_model->closeTab(m_id);
        return;
    case MenuChoice::closeOthers:
        m_model->closeOtherTabs(m_id, state->pinned);
        return;
    case MenuChoice::showGPT:
        m_model->openStartPageTab();
        return;
    case MenuChoice::pin: {
        // Without a web view for the tab, both pinning and unpinning are skipped; pinning stores
        // the page's current address.
        WebViewPage *web = m_manager ? m_manager->webViewStateOfTab(m_id) : nullptr;
        if (!web)
            return;
        if (state->pinned)
            m_model->unpinTab(m_id);
        else
            m_model->pinTab(m_id, web->currentUrl());
        return;
    }
    case MenuChoice::label:
        showLabelDialog();
        return;
    }
}

void TabHeader::showLabelDialog()
{
    TabHeaderState *state = m_model ? m_model->tabHeaderStateById(m_id) : nullptr;
    if (!state)
        return;
    // The dialog is parented to the window, and open() returns at once. The saved handler holds a
    // guarded model pointer and the id, so a model destroyed before saving is skipped.
    auto *dialog = new LabelDialog(state->label, window());
    QPointer<BrowserTabModel> model = m_model;
    const int id = m_id;
    connect(dialog, &LabelDialog::saved, this, [model, id](const QString &text) {
        if (model)
            model->saveTabLabel(id, text);
    });
    dialog->open();
}

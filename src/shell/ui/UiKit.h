#pragma once

#include <QAccessible>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QToolButton>
#include <functional>
#include <optional>

// Shared building blocks of every screen, sized by UiMetrics and coloured by the current theme.
class QMenu;
class QScrollArea;

namespace UiKit {

struct TextOptions
{
    std::optional<QFont> font;   // default: the theme's medium body style
    std::optional<QColor> color; // default: the theme's text colour
    int maxLines = 0;            // 0: no limit
    bool wrap = true;
    bool elide = false;        // one line with an ellipsis
    bool wrapAnywhere = false; // wraps inside a word too long for a line, too
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

// A label in the theme's text style. Text is always shown as plain text (never HTML), since much
// of it comes from outside (paths, prompts, server messages).
QLabel *themedText(const QString &text, const TextOptions &options = {}, QWidget *parent = nullptr);

// A Material icon by name in the theme's icon size and colour unless given.
QLabel *themedIcon(const QString &name, std::optional<double> size = {}, std::optional<QColor> color = {},
                   QWidget *parent = nullptr);
QIcon themedIconSet(const QString &name, std::optional<double> size = {}, std::optional<QColor> color = {});

// A compact icon button; no action makes it disabled. A tooltip, when given, is the styled one.
QToolButton *compactIconButton(const QString &iconName, std::function<void()> onPressed, const QString &tooltip = {},
                               QWidget *parent = nullptr, std::optional<QColor> color = {});

// Redraws a compact icon button's icon in place (a button that reflects a state).
void setIconButtonIcon(QToolButton *button, const QString &iconName, std::optional<QColor> color = {});

// Names a control for a screen reader in a few words; its tooltip, however long, becomes the
// control's description.
void setShortName(QWidget *widget, const QString &name);
// The name of a control that acts on one entry of a list: what it does and which entry
// ("Delete: Mine"), so that the list's controls do not all read alike. Only the entry's start is
// kept, or a path's end.
QString entryName(const QString &action, const QString &entry, bool isPath = false);

// Shows `message` as the app's tooltip on `widget`, after `waitMs` (or the platform's default wait).
void withStyledTooltip(QWidget *widget, const QString &message, std::optional<int> waitMs = {});
// The message that `widget` shows as its tooltip, "" when none.
QString styledTooltipMessage(const QWidget *widget);

// A page: header on top, a 2-unit gap, then the content filling the rest (inset 16 unless
// `noInset`).
QWidget *dialogFrame(QWidget *header, QWidget *content, bool noInset = false, QWidget *parent = nullptr);

// The header row of a page: leading element, gap, title, and actions pushed to the row's end. When
// they do not fit in one row, the actions move below the title (which wraps if it must).
QWidget *dialogHeaderBar(QWidget *leading, QWidget *title, const QList<QWidget *> &actions = {},
                         QWidget *parent = nullptr);

// A rounded card with an inner margin of 16; a light shadow only in light mode when elevated.
QWidget *appCard(QWidget *child, bool elevated = true, std::optional<QColor> background = {},
                 QWidget *parent = nullptr);

// Buttons in the theme's filled and outlined styles.
QPushButton *filledButton(const QString &text, QWidget *parent = nullptr);
QPushButton *outlinedButton(const QString &text, QWidget *parent = nullptr);
// The label a button draws at its current width; a filled or outlined button too narrow for its
// label shows the label's start and an ellipsis.
QString shownLabel(const QPushButton *button);

// A back arrow / close button that removes the top page.
QToolButton *closeButton(QWidget *parent = nullptr, const QString &iconName = QStringLiteral("close"));

// A page's title in bold.
QLabel *pageTitle(const QString &text);
// A bold heading inside a page or dialog.
QLabel *heading(const QString &text);
// The label above a text field.
QLabel *fieldLabel(const QString &text);
// Plain text (paths, prompts and labels come from outside), wrapped to the width it gets.
QLabel *valueText(const QString &text);
// valueText for paths: laid out left to right in every language, at the window's start side.
QLabel *pathText(const QString &path);

// The scrolling body of a page, and its contents replaced on a rebuild (keeping the scroll offset).
QScrollArea *bodyScroll();
void replaceBody(QScrollArea *scroll, QWidget *body);
// A body of text to read with no control inside: it is a named stop and scrolls by keys.
void makeReadingScroll(QScrollArea *scroll, const QString &name);

// What a custom painted widget is to a screen reader (a tab, a tab list, a dialog). Where the
// widget has a bool property "accessibleSelected", it is reported as selectable and selected; with
// "accessibleExpanded" (setAccessibleExpanded), as expandable and expanded or collapsed.
void setAccessibleRole(QWidget *widget, QAccessible::Role role);
// What the kit tells a screen reader, installed with the application's theme: besides the roles
// above, a toggle of one of the program's own checkable buttons clicks it, as the program acts on
// clicks.
void installAccessibleKit();
void setAccessibleExpanded(QWidget *widget, bool expanded);

// Where focus is inside a container that a rebuild replaces: the focused control's place among
// the container's focus stops and what tells it apart (object name and text).
struct FocusSpot
{
    int index = -1; // -1: focus was not inside
    QString key;
};
FocusSpot focusSpotIn(const QWidget *container);
// The controls inside `area` that Tab reaches, in the order it reaches them.
QList<QWidget *> focusStopsIn(const QWidget *area);
// The first control inside `area` that Tab reaches, or null.
QWidget *firstFocusStop(const QWidget *area);
// A screen made of regions (the home: sidebar, projects, browser, history) decides where Tab goes
// when it would leave one: `decide` gets the focused control and the one the focus chain would
// reach, and returns true when it moved the keys itself.
using RegionTab = std::function<bool(QWidget *from, QWidget *chainNext, bool next)>;
void setRegionTab(QWidget *screen, RegionTab decide);
// Asks the region screen above `from`, if any; false leaves the move to the caller.
bool tabAcrossRegions(QWidget *from, QWidget *chainNext, bool next);
// The control Tab (or Shift+Tab) reaches from `from` along the window's focus chain, or null.
QWidget *chainFocusStop(QWidget *from, bool next);
// Where a page starts when it appears: the control marked with markStartFocus (a page whose first
// stop would act at once, such as signing out, starts on the safe one), else its first stop.
void markStartFocus(QWidget *control);
QWidget *startFocusOf(const QWidget *page);
// Puts focus on the same control inside the replacement, else on the one that took its place, else
// on the last stop; nothing when focus was not inside.
void restoreFocus(const FocusSpot &spot, QWidget *container);

// The one look of the program's context menus. Opaque and square: a desktop without a compositor
// would draw a rounded translucent window with dark corners.
void styleMenu(QMenu *menu);

} // namespace UiKit

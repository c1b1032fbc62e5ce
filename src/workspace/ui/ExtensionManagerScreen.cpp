/*
 * Lets the user edit two lists of file extensions, an allowed one and a banned one, and choose
 * which of them is in force. The page works on its own copies: m_allowed, m_banned and m_mode are
 * read from ExtensionFilter at start and after a restore, changed only on the page by the chips,
 * the add dialog and the mode switch, and written back to the filter and its file only on Save.
 * Every change redraws both lists through rebuild, which replaces the whole lists box, and the
 * list not in force is drawn faded and takes no input. Leaving with edits that differ from the
 * filter asks first.
 */
#include "workspace/ui/ExtensionManagerScreen.h"

#include "backup/ui/BackupDialog.h"
#include "backup/ui/BackupUiKit.h"
#include "send/ui/ChipFlowLayout.h"
#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/LiveAppearance.h"
#include "shell/ui/SnackBar.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"
#include "workspace/ExtensionFilter.h"
#include "workspace/ui/WorkspaceScreenKit.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <algorithm>

namespace {

// A control's name for a screen reader, in the current language.
void nameControl(QWidget *control, const char *text)
{
    // The name is translated each time the lambda runs, and it runs again on each language change,
    // so the name follows the language.
    const auto apply = [control, text] { control->setAccessibleName(translate(QString::fromLatin1(text))); };
    apply();
    LiveAppearance::onLanguageChange(control, apply);
}

// These two entries are kept as typed and are not cut at a dot. As the add dialog's help text
// says, * stands for every extension and # for a file name without a dot.
const QString kAll = QStringLiteral("*");
const QString kNoDot = QStringLiteral("#");

QStringList sortedChips(QStringList list)
{
    // Uses stable_sort with the filter's own comparison, so entries that comparison treats as
    // equal keep their order.
    std::stable_sort(list.begin(), list.end(), ExtensionFilter::compareExtensionEntries);
    return list;
}

QWidget *extensionChip(const QString &entry, bool highlighted, std::function<void()> onRemove)
{
    const ThemeData &t = Theme::current();
    // A highlighted chip, one equal to the search text, uses the primary colours; the others use
    // the raised surface colours.
    const QColor background = highlighted ? t.primary : t.surfaceContainerHigh;
    const QColor foreground = highlighted ? t.onPrimary : t.textColor;
    auto *chip = new QFrame;
    chip->setObjectName(QStringLiteral("extensionChip"));
    chip->setProperty("entry", entry);
    chip->setProperty("highlighted", highlighted);
    // The selector matches only this frame's object name, so the background and rounding apply to
    // the chip itself and not to its label or button.
    chip->setStyleSheet(QStringLiteral("QFrame#extensionChip { background: %1; border-radius: %2px; }")
                            .arg(Theme::css(background), QString::number(UiMetrics::px(20))));
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(UiMetrics::px(12), UiMetrics::px(4), UiMetrics::px(6), UiMetrics::px(4));
    row->setSpacing(UiMetrics::px(4));
    UiKit::TextOptions style;
    style.font = t.bodyMedium;
    // * and # are shown in bold to set them apart from ordinary extensions.
    style.font->setBold(entry == kAll || entry == kNoDot);
    style.color = foreground;
    style.wrap = false;
    row->addWidget(UiKit::themedText(entry, style));
    QToolButton *close =
        UiKit::compactIconButton(QStringLiteral("close"), std::move(onRemove), {}, nullptr, foreground);
    close->setObjectName(QStringLiteral("removeChip"));
    // A hundred chips: each delete button says which entry it deletes.
    const auto name = [close, entry] {
        close->setAccessibleName(translateWith(QStringLiteral("Delete %s"), {{QStringLiteral("%s"), entry}}));
    };
    name();
    LiveAppearance::onLanguageChange(close, name);
    close->setIconSize(QSize(UiMetrics::px(14), UiMetrics::px(14)));
    // The delete button is held to 22 scaled pixels with a 14-pixel icon, so it fits inside the
    // rounded chip.
    close->setFixedSize(UiMetrics::px(22), UiMetrics::px(22));
    row->addWidget(close);
    return chip;
}

} // namespace

ExtensionManagerScreen::ExtensionManagerScreen(QWidget *parent)
    : QWidget(parent), m_searchField(new QLineEdit), m_modeLabel(nullptr), m_modeSwitch(new QCheckBox), m_lists(nullptr)
{
    setObjectName(QStringLiteral("extensionManagerScreen"));
    const ThemeData &t = Theme::current();
    QToolButton *restore = UiKit::compactIconButton(
        QStringLiteral("settings_backup_restore"), [this] { restoreDefaults(); },
        translate(QStringLiteral("Restore Defaults")));
    restore->setObjectName(QStringLiteral("restoreDefaultsButton"));
    QToolButton *save = UiKit::compactIconButton(QStringLiteral("save"), [this] { saveExtensionManager(); });
    save->setObjectName(QStringLiteral("saveButton"));
    nameControl(save, "Save");
    QWidget *header = UiKit::dialogHeaderBar(
        WorkspaceScreenKit::backButton([this] { confirmLeaveExtensionManager(); }),
        WorkspaceScreenKit::pageTitle(translate(QStringLiteral("Extension Manager")), false), {restore, save});

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(UiMetrics::px(8));

    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(UiKit::themedIcon(QStringLiteral("search")));
    m_searchField->setObjectName(QStringLiteral("searchField"));
    m_searchField->setPlaceholderText(translate(QStringLiteral("Search to highlight...")));
    nameControl(m_searchField, "Search"); // the placeholder is gone once typing starts
    // Each keystroke trims the text and redraws both lists. The highlight needs the whole entry,
    // so typing "t" highlights no "ts" chip until "ts" is typed.
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_search = text.trimmed();
        rebuild();
    });
    searchRow->addWidget(m_searchField, 1);
    column->addLayout(searchRow);

    auto *modeRow = new QHBoxLayout;
    UiKit::TextOptions bold;
    bold.font = t.bodyLarge;
    bold.font->setBold(true);
    bold.wrap = false;
    m_modeLabel = UiKit::themedText(QString(), bold);
    m_modeLabel->setObjectName(QStringLiteral("modeLabel"));
    modeRow->addWidget(m_modeLabel);
    m_modeSwitch->setObjectName(QStringLiteral("modeSwitch"));
    m_modeSwitch->setAccessibleName(translate(QStringLiteral("Switch between Allow and Ban modes")));
    UiKit::withStyledTooltip(m_modeSwitch, translate(QStringLiteral("Switch between Allow and Ban modes")));
    // Checked means Only Allow. The toggled signal reaches setMode, which does nothing when the
    // mode is unchanged.
    connect(m_modeSwitch, &QCheckBox::toggled, this, [this](bool on) {
        setMode(on ? ScrollToFileExtensionMode::onlyAllow : ScrollToFileExtensionMode::onlyBan);
    });
    modeRow->addWidget(m_modeSwitch);
    modeRow->addStretch(1);
    column->addLayout(modeRow);

    m_lists = new QVBoxLayout;
    m_lists->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_lists);
    column->addStretch(1);

    QScrollArea *scroll = BackupUi::bodyScroll();
    scroll->setWidget(body);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(UiKit::dialogFrame(header, scroll));

    // This call comes last because rebuild writes to m_modeLabel, m_modeSwitch and m_lists, which
    // must all exist by then.
    reloadExtensionManagerState();
}

void ExtensionManagerScreen::reloadExtensionManagerState()
{
    // These are copies taken from the filter and sorted as chips; the page changes only them until
    // Save.
    m_allowed = sortedChips(ExtensionFilter::sortedAllowedExtensions());
    m_banned = sortedChips(ExtensionFilter::sortedBannedExtensions());
    m_mode = ExtensionFilter::mode();
    rebuild();
}

bool ExtensionManagerScreen::hasUnsavedExtensionChanges() const
{
    const QString comma = QStringLiteral(",");
    // Compares the joined texts, so a change of order counts as a change, just as a changed entry
    // does. Entries added on this page never hold a comma, because withAddedEntries splits on
    // commas.
    return m_allowed.join(comma) != ExtensionFilter::sortedAllowedExtensions().join(comma) ||
           m_banned.join(comma) != ExtensionFilter::sortedBannedExtensions().join(comma) ||
           m_mode != ExtensionFilter::mode();
}

void ExtensionManagerScreen::saveExtensionManager()
{
    const QString comma = QStringLiteral(",");
    // The live settings from before the page's edits, kept so that a failed write can put the
    // filter back.
    const ExtensionSettings stored = ExtensionFilter::liveSettings();
    ExtensionFilter::setAllowedExtensionsFromText(m_allowed.join(comma));
    ExtensionFilter::setBannedExtensionsFromText(m_banned.join(comma));
    ExtensionFilter::setMode(m_mode);
    QString error;
    if (!ExtensionFilter::saveExtensionSettings(&error)) {
        // The filter stays as the file holds it; the page keeps the edits, still unsaved.
        ExtensionFilter::apply(stored);
        showErrorSnackBar(ExtensionFilter::saveFailedMessage(error));
        return;
    }
    showSuccessSnackBar(translate(QStringLiteral("Settings saved")));
    // The page closes only after a successful write; a failed one leaves it open with the edits.
    closePage();
}

void ExtensionManagerScreen::restoreDefaults()
{
    QString error;
    // Restores the filter's defaults directly, without the page's Save. The page then reloads from
    // the filter whether the write worked or not, which drops any unsaved edits.
    if (!ExtensionFilter::restoreDefaultExtensionSettings(&error))
        showErrorSnackBar(ExtensionFilter::saveFailedMessage(error));
    reloadExtensionManagerState();
}

void ExtensionManagerScreen::setMode(ScrollToFileExtensionMode mode)
{
    // When the mode is unchanged, nothing is redrawn.
    if (m_mode == mode)
        return;
    m_mode = mode;
    rebuild();
}

void ExtensionManagerScreen::removeEntry(bool allowedList, const QString &entry)
{
    // Only the list in use takes input.
    if (allowedList != (m_mode == ScrollToFileExtensionMode::onlyAllow))
        return;
    QStringList &list = allowedList ? m_allowed : m_banned;
    // The index is taken before the removal. The chip that follows moves into that place, so the
    // index then points at the next chip.
    const int at = int(list.indexOf(entry));
    QWidget *focus = QApplication::focusWidget();
    // Whether focus is on a chip is checked before rebuild, because rebuild hides the box that
    // holds it and replaces it.
    const bool focusOnChip = focus && m_listsBox && m_listsBox->isAncestorOf(focus);
    list.removeAll(entry);
    rebuild();
    if (!focusOnChip)
        return;
    // The keys go on to the chip now in its place (or the one before it when it was the last),
    // else to the list's add button, never back to the page's start.
    QWidget *box = m_listsBox->findChild<QWidget *>(allowedList ? QStringLiteral("allowedList")
                                                                : QStringLiteral("bannedList"));
    // The search runs in the new lists box, because rebuild has set m_listsBox to it.
    const QList<QToolButton *> removers = box->findChildren<QToolButton *>(QStringLiteral("removeChip"));
    QWidget *next = removers.isEmpty() ? box->findChild<QToolButton *>(QStringLiteral("addExtensionButton"))
                                       : removers.at(std::clamp(at, 0, int(removers.size()) - 1));
    if (next)
        next->setFocus(Qt::OtherFocusReason);
}

QStringList ExtensionManagerScreen::withAddedEntries(QStringList list, const QString &text)
{
    // Entries are separated by commas, and blanks between commas are skipped.
    for (const QString &raw : text.split(QLatin1Char(','))) {
        QString part = raw.trimmed();
        if (part.isEmpty())
            continue;
        // Any other entry keeps only what follows its last dot and is then lower-cased. Examples:
        // "Notes.MD" becomes "md", ".ts" becomes "ts" and "a.tar.gz" becomes "gz".
        if (part != kAll && part != kNoDot) {
            const qsizetype dot = part.lastIndexOf(QLatin1Char('.'));
            if (dot >= 0)
                part = part.mid(dot + 1);
        }
        part = part.toLower();
        // Entries already in the list, or added earlier from the same text, are skipped, so "ts,
        // TS" adds only one chip.
        if (!list.contains(part))
            list.append(part);
    }
    return sortedChips(list);
}

void ExtensionManagerScreen::addEntries(bool allowedList, const QString &text)
{
    QStringList &list = allowedList ? m_allowed : m_banned;
    // The whole list is replaced by the merged and sorted one, then both lists are redrawn.
    list = withAddedEntries(list, text);
    rebuild();
}

BackupDialog *ExtensionManagerScreen::showAddExtensionDialog(bool allowedList)
{
    const ThemeData &t = Theme::current();
    auto *dialog =
        new BackupDialog(this, translate(allowedList ? QStringLiteral("Add Allowed") : QStringLiteral("Add Banned")));
    dialog->setObjectName(QStringLiteral("addExtensionDialog"));
    auto *field = new QLineEdit(dialog);
    field->setObjectName(QStringLiteral("extensionField"));
    field->setPlaceholderText(translate(QStringLiteral("For example: ts, md, *, #")));
    field->setMinimumWidth(UiMetrics::px(280));
    dialog->content()->addWidget(field);
    UiKit::TextOptions help;
    help.font = Theme::font(UiMetrics::px(11));
    help.color = t.outline;
    dialog->content()->addWidget(UiKit::themedText(
        translate(QStringLiteral("* means every extension, # a file name without a dot; separate several entries "
                                 "with commas.")),
        help, dialog));
    dialog->addCloseButton(translate(QStringLiteral("Cancel")));
    QPointer<ExtensionManagerScreen> self(this);
    // The text is read before the dialog closes. The QPointer check keeps a press that comes after
    // the page is destroyed from reaching it.
    dialog->addButton(translate(QStringLiteral("Add")), BackupDialog::ButtonKind::emphasised,
                      [self, dialog, field, allowedList] {
                          const QString text = field->text();
                          dialog->close();
                          if (self)
                              self->addEntries(allowedList, text);
                      });
    dialog->open();
    field->setFocus();
    return dialog;
}

void ExtensionManagerScreen::confirmLeaveExtensionManager()
{
    // With nothing to lose, the page closes at once and no dialog is shown.
    if (!hasUnsavedExtensionChanges()) {
        closePage();
        return;
    }
    auto *dialog = new BackupDialog(this, translate(QStringLiteral("Unsaved Changes")));
    dialog->setObjectName(QStringLiteral("unsavedChangesDialog"));
    dialog->content()->addWidget(UiKit::themedText(translate(QStringLiteral("Leave without saving?")), {}, dialog));
    QPushButton *cancel = dialog->addCloseButton(translate(QStringLiteral("Cancel")));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    QPointer<ExtensionManagerScreen> self(this);
    QPushButton *discard =
        dialog->addButton(translate(QStringLiteral("Discard")), BackupDialog::ButtonKind::plain, [self, dialog] {
            dialog->close();
            if (self)
                self->closePage();
        });
    discard->setObjectName(QStringLiteral("discardButton"));
    QPushButton *save =
        dialog->addButton(translate(QStringLiteral("Save")), BackupDialog::ButtonKind::emphasised, [self, dialog] {
            dialog->close();
            if (self)
                self->saveExtensionManager();
        });
    save->setObjectName(QStringLiteral("saveButton"));
    QFont boldFont = save->font();
    boldFont.setBold(true);
    save->setFont(boldFont);
    cancel->setDefault(true); // Enter neither drops nor writes anything
    cancel->setFocus();
    dialog->open();
}

void ExtensionManagerScreen::closePage()
{
    // Only while the page is still on its navigator.
    Navigator *nav = navigatorOf(this);
    if (nav && nav->indexOf(this) >= 0)
        nav->remove(this);
}

QWidget *ExtensionManagerScreen::buildList(bool allowedList)
{
    const ThemeData &t = Theme::current();
    // A list is in force when it matches the mode: the allowed list under Only Allow, the banned
    // list under Only Ban.
    const bool active = allowedList == (m_mode == ScrollToFileExtensionMode::onlyAllow);
    auto *box = new QWidget;
    box->setObjectName(allowedList ? QStringLiteral("allowedList") : QStringLiteral("bannedList"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, UiMetrics::px(24), 0, 0);
    column->setSpacing(UiMetrics::px(8));

    auto *titleRow = new QHBoxLayout;
    UiKit::TextOptions title;
    title.font = t.bodyLarge;
    title.font->setBold(true);
    title.wrap = false;
    if (!active)
        title.color = t.outline;
    titleRow->addWidget(UiKit::themedText(
        translate(allowedList ? QStringLiteral("Allowed List") : QStringLiteral("Banned List")), title));
    // Only the list in force gets an add button, so entries can be added to that list alone.
    if (active) {
        QToolButton *add = UiKit::compactIconButton(QStringLiteral("add"),
                                                    [this, allowedList] { showAddExtensionDialog(allowedList); });
        add->setObjectName(QStringLiteral("addExtensionButton"));
        nameControl(add, "Add");
        titleRow->addWidget(add);
    }
    titleRow->addStretch(1);
    column->addLayout(titleRow);

    auto *chips = new QWidget;
    chips->setObjectName(QStringLiteral("chips"));
    auto *flow = new ChipFlowLayout(chips, UiMetrics::px(8));
    for (const QString &entry : allowedList ? m_allowed : m_banned) {
        // The match is exact and ignores case; it is not a substring match. The search "TS"
        // highlights "ts" but not "tsx".
        const bool highlighted = !m_search.isEmpty() && entry.compare(m_search, Qt::CaseInsensitive) == 0;
        flow->addWidget(
            extensionChip(entry, highlighted, [this, allowedList, entry] { removeEntry(allowedList, entry); }));
    }
    // The list not in force is drawn at 30% opacity and disabled, so its chips' delete buttons
    // take no presses; removeEntry also checks the mode.
    if (!active) {
        auto *faded = new QGraphicsOpacityEffect(chips);
        faded->setOpacity(0.3);
        chips->setGraphicsEffect(faded);
        chips->setEnabled(false); // ignores every input
    }
    column->addWidget(chips);
    return box;
}

void ExtensionManagerScreen::rebuild()
{
    const bool allow = m_mode == ScrollToFileExtensionMode::onlyAllow;
    m_modeLabel->setText(translate(allow ? QStringLiteral("Mode: Only Allow") : QStringLiteral("Mode: Only Ban")));
    {
        // Signals are blocked so that setting the switch to match m_mode does not come back
        // through toggled into setMode.
        const QSignalBlocker block(m_modeSwitch);
        m_modeSwitch->setChecked(allow);
    }
    // The old lists may hold the chip whose press led here: they go once that press is handled.
    if (m_listsBox) {
        // The old box is hidden at once so it disappears now; deleteLater frees it only after
        // control returns to the event loop.
        m_listsBox->hide();
        m_listsBox->deleteLater();
    }
    // Both lists are made again from m_allowed and m_banned each time, and nothing from the old
    // box is reused.
    m_listsBox = new QWidget;
    auto *column = new QVBoxLayout(m_listsBox);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildList(true));
    column->addWidget(buildList(false));
    m_lists->addWidget(m_listsBox);
}

/*
 * Shows the stored workspaces as a lazily built column of cards sorted by label, and turns each
 * press on a card into a change to the store's shared list followed by a save. A change does not
 * redraw at once: it calls m_rebuild->schedule(). rebuild then compares m_shown with the freshly
 * sorted list, moves, adds or drops only the cards that differ, and remakes those whose stateOf
 * text no longer matches. Focus wanted after a rename or delete is recorded by focusAfterRebuild
 * and applied at the end of that rebuild. Leaving hands m_chosen to the callback given at
 * construction.
 */
#include "workspace/ui/EditWorkspacesScreen.h"

#include "backup/ui/BackupDialog.h"
#include "backup/ui/BackupUiKit.h"
#include "backup/ui/DeferredCall.h"
#include "common/PathRules.h"
#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/HomeMessageDialog.h"
#include "shell/ui/LazyCardColumn.h"
#include "shell/ui/LiveAppearance.h"
#include "shell/ui/Navigator.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"
#include "workspace/WorkspaceStore.h"
#include "workspace/ui/WorkspaceScreenKit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace {

// A control's name for a screen reader, in the current language; a tile's controls say which
// workspace they act on.
void nameControl(QWidget *control, const char *text, const QString &entry = {})
{
    // The text is translated inside the lambda, so each run gives the current words. A tile's
    // controls join the action with the workspace's label, so a long list still reads as distinct
    // names.
    const auto apply = [control, text, entry] {
        const QString action = translate(QString::fromLatin1(text));
        control->setAccessibleName(entry.isEmpty() ? action : UiKit::entryName(action, entry));
    };
    apply();
    // The same lambda runs again on language changes, so the name follows the language without the
    // tile being rebuilt.
    LiveAppearance::onLanguageChange(control, apply);
}

// A linear search of the store's list by datetimeID, where the first match wins. nullptr means the
// workspace is gone, and every caller then does nothing.
WorkspacePtr findWorkspace(const QString &id)
{
    for (const WorkspacePtr &w : WorkspaceStore::userWorkspaces()) {
        if (w->datetimeID == id)
            return w;
    }
    return nullptr;
}

} // namespace

// The column is made by the direct rebuild call at the end. Every later change goes through
// m_rebuild->schedule() instead of calling rebuild directly.
EditWorkspacesScreen::EditWorkspacesScreen(std::function<void(WorkspacePtr)> onLeft, QWidget *parent)
    : QWidget(parent), m_onLeft(std::move(onLeft)), m_scroll(BackupUi::bodyScroll()),
      m_rebuild(new DeferredCall(this, [this] { rebuild(); }))
{
    setObjectName(QStringLiteral("editWorkspacesScreen"));
    QToolButton *add = UiKit::compactIconButton(QStringLiteral("add"), [this] { addWorkspace(); });
    add->setObjectName(QStringLiteral("addWorkspaceButton"));
    nameControl(add, "Add");
    QWidget *header = UiKit::dialogHeaderBar(
        WorkspaceScreenKit::backButton([this] { goBack(); }),
        WorkspaceScreenKit::pageTitle(translate(QStringLiteral("Edit Workspaces")), true), {add});
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(UiKit::dialogFrame(header, m_scroll, true));
    // This first rebuild finds no column yet, so it creates one holding every sorted workspace.
    rebuild();
}

QList<WorkspacePtr> EditWorkspacesScreen::sortedWorkspaces()
{
    // This is a copy of the list of shared pointers, so sorting never reorders the store's own
    // list. stable_sort keeps two workspaces with the same label in store order, so rebuild does
    // not see them swap. Example: labels "b" and "C" sort as "C", "b", because 'C' is 0x43 and 'b'
    // is 0x62.
    QList<WorkspacePtr> sorted = WorkspaceStore::userWorkspaces();
    // QString's operator< compares UTF-16 code units: upper case before lower case.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const WorkspacePtr &a, const WorkspacePtr &b) { return a->label < b->label; });
    return sorted;
}

void EditWorkspacesScreen::addWorkspace()
{
    // A new workspace starts inactive, with the fixed untranslated label "New Workspace" and no
    // paths. Its id comes from Workspace::newDatetimeId, and every tile, open state and focus
    // request keys on that id.
    auto w = std::make_shared<Workspace>();
    w->datetimeID = Workspace::newDatetimeId();
    w->userCurrentlyUsingThisOne = false;
    w->label = QStringLiteral("New Workspace");
    WorkspaceStore::userWorkspaces().append(w);
    // The save comes before the rebuild is scheduled, so the cards follow whatever the store's
    // list holds after the save.
    WorkspaceScreenKit::saveWorkspaces();
    m_rebuild->schedule();
}

void EditWorkspacesScreen::activateWorkspace(const QString &id)
{
    // m_chosen is what goBack reports. Every workspace's flag is rewritten, so only workspaces
    // with this id end up active; if none match, m_chosen keeps its old value.
    const WorkspacePtr chosenBefore = m_chosen;
    for (const WorkspacePtr &w : WorkspaceStore::userWorkspaces()) {
        w->userCurrentlyUsingThisOne = w->datetimeID == id;
        if (w->userCurrentlyUsingThisOne)
            m_chosen = w;
    }
    // If the save fails, m_chosen goes back to its old value, so leaving the screen does not
    // report a workspace the file never took as active.
    if (!WorkspaceScreenKit::saveWorkspaces())
        m_chosen = chosenBefore; // still the stored active workspace
    m_rebuild->schedule();
}

BackupDialog *EditWorkspacesScreen::openRenameDialog(const QString &id, const QString &label)
{
    auto *dialog = new BackupDialog(this, translate(QStringLiteral("Edit Workspace Name")));
    dialog->setObjectName(QStringLiteral("renameWorkspaceDialog"));
    QLabel *nameLabel = BackupUi::fieldLabel(translate(QStringLiteral("Workspace Name")));
    dialog->content()->addWidget(nameLabel);
    auto *field = new QLineEdit(label, dialog);
    field->setObjectName(QStringLiteral("workspaceNameField"));
    nameLabel->setBuddy(field);
    field->setAccessibleName(nameLabel->text());
    field->setMinimumWidth(UiMetrics::px(280));
    dialog->content()->addWidget(field);
    dialog->addCloseButton(translate(QStringLiteral("Cancel")));
    // QPointer becomes null once the screen is destroyed, so a Save pressed after that only closes
    // the dialog.
    QPointer<EditWorkspacesScreen> self(this);
    dialog->addButton(translate(QStringLiteral("Save")), BackupDialog::ButtonKind::emphasised,
                      [self, dialog, field, id] {
                          const QString text = field->text();
                          dialog->close();
                          if (self)
                              self->renameWorkspace(id, text);
                      });
    // The current label comes in fully selected, so typing replaces it.
    field->selectAll();
    field->setFocus();
    dialog->open();
    return dialog;
}

void EditWorkspacesScreen::renameWorkspace(const QString &id, const QString &text)
{
    // Spaces at either end are dropped. A name made only of spaces leaves the workspace unchanged
    // and schedules no rebuild.
    const QString label = text.trimmed();
    if (label.isEmpty())
        return;
    const WorkspacePtr w = findWorkspace(id);
    if (!w)
        return;
    w->label = label;
    // Renaming the active workspace also makes it the chosen one, so goBack reports it even when
    // it was never activated here.
    if (w->userCurrentlyUsingThisOne)
        m_chosen = w;
    WorkspaceScreenKit::saveWorkspaces();
    // The tile may move to its new place in the list: the keys follow it.
    focusAfterRebuild(id, "renameButton");
    m_rebuild->schedule();
}

BackupDialog *EditWorkspacesScreen::requestDelete(const QString &id)
{
    const WorkspacePtr w = findWorkspace(id);
    if (!w)
        return nullptr;
    // The active workspace cannot be deleted: a message explains this and nullptr is returned, as
    // for an unknown id. Callers therefore get a dialog only while a confirmation is asked.
    if (w->userCurrentlyUsingThisOne) {
        showMessageDialog(this, translate(QStringLiteral("Cannot Delete Workspace")),
                          translate(QStringLiteral("You cannot delete the active workspace. Please switch to another "
                                                   "workspace before deleting this one.")));
        return nullptr;
    }
    auto *dialog = new BackupDialog(this, translate(QStringLiteral("Confirm Delete Workspace")));
    dialog->setObjectName(QStringLiteral("confirmDeleteWorkspace"));
    dialog->content()->addWidget(UiKit::themedText(translate(QStringLiteral("Are you sure?")), {}, dialog));
    QPushButton *cancel = dialog->addCloseButton(translate(QStringLiteral("Cancel")));
    QPointer<EditWorkspacesScreen> self(this);
    // The workspace is deleted before the dialog closes. The screen pointer is checked because the
    // screen may already be destroyed when Delete is pressed.
    dialog->addButton(translate(QStringLiteral("Delete")), BackupDialog::ButtonKind::destructive, [self, dialog, id] {
        if (self)
            self->deleteWorkspace(id);
        dialog->close();
    });
    cancel->setDefault(true); // Enter keeps the workspace
    cancel->setFocus();
    dialog->open();
    return dialog;
}

void EditWorkspacesScreen::deleteWorkspace(const QString &id)
{
    // The keys go on to the next tile's delete button, or the one before at the end.
    const auto at =
        std::find_if(m_shown.cbegin(), m_shown.cend(), [&](const WorkspacePtr &w) { return w->datetimeID == id; });
    if (at != m_shown.cend()) {
        // Example: with tiles A, B, C shown, deleting B aims at C and deleting C aims at B.
        // Deleting A when it is the only tile gives an empty id; rebuild cannot find that id, so
        // focus goes to the add button.
        const auto next = at + 1 != m_shown.cend() ? at + 1 : (at != m_shown.cbegin() ? at - 1 : m_shown.cend());
        focusAfterRebuild(next != m_shown.cend() ? (*next)->datetimeID : QString(), "deleteButton");
    }
    // Every workspace with this id is removed from the store's list. m_shown still holds it until
    // rebuild drops its card.
    WorkspaceStore::userWorkspaces().removeIf([&](const WorkspacePtr &w) { return w->datetimeID == id; });
    m_rebuild->schedule();
    WorkspaceScreenKit::saveWorkspaces();
}

void EditWorkspacesScreen::goBack()
{
    // The keys go back to what opened the screen before the chosen workspace is loaded, which
    // builds that control again.
    if (Navigator *nav = navigatorOf(this))
        nav->remove(this);
    // m_chosen is null unless a workspace was activated, or the active one renamed, while the
    // screen was open.
    if (m_onLeft)
        m_onLeft(m_chosen);
}

void EditWorkspacesScreen::setExpanded(const QString &id, bool expanded)
{
    // The set is keyed by id, so a tile stays open when it is rebuilt or moves to a new place.
    if (expanded)
        m_expanded.insert(id);
    else
        m_expanded.remove(id);
    m_rebuild->schedule();
}

QWidget *EditWorkspacesScreen::buildTile(const WorkspacePtr &w)
{
    const ThemeData &t = Theme::current();
    auto *tile = new QWidget;
    tile->setObjectName(QStringLiteral("workspaceTile"));
    tile->setProperty("workspaceId", w->datetimeID);
    auto *column = new QVBoxLayout(tile);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(UiMetrics::px(8));

    auto *row = new QHBoxLayout;
    row->setSpacing(UiMetrics::px(4));
    const QString id = w->datetimeID;
    // Only workspaces with imported folder paths can open. An id left in m_expanded for a
    // workspace without paths still builds closed.
    const bool canExpand = !w->importedProjectFolderPaths.isEmpty();
    const bool expanded = canExpand && isExpanded(id);
    QToolButton *expand =
        UiKit::compactIconButton(expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                 [this, id, expanded] { setExpanded(id, !expanded); });
    expand->setObjectName(QStringLiteral("expandButton"));
    nameControl(expand, "Show paths", w->label);
    expand->setCheckable(true);
    expand->setChecked(expanded);
    row->addWidget(expand);
    // Nothing to show: no arrow to press, but its place is kept so the labels line up.
    if (!canExpand) {
        QSizePolicy keep = expand->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        expand->setSizePolicy(keep);
        expand->hide();
    }
    UiKit::TextOptions labelStyle;
    labelStyle.font = t.bodyLarge;
    labelStyle.elide = true;
    QLabel *label = UiKit::themedText(w->label, labelStyle);
    label->setObjectName(QStringLiteral("workspaceLabel"));
    label->setMinimumWidth(UiMetrics::px(40));
    row->addWidget(label, 1);

    QToolButton *activate = UiKit::compactIconButton(
        QStringLiteral("check_circle"), [this, id] { activateWorkspace(id); }, {}, nullptr,
        w->userCurrentlyUsingThisOne ? std::optional<QColor>(t.primary) : std::nullopt);
    activate->setObjectName(QStringLiteral("activateButton"));
    activate->setProperty("active", w->userCurrentlyUsingThisOne);
    nameControl(activate, "Use", w->label);
    activate->setCheckable(true);
    activate->setChecked(w->userCurrentlyUsingThisOne);
    QToolButton *rename =
        UiKit::compactIconButton(QStringLiteral("edit"), [this, id, w] { openRenameDialog(id, w->label); });
    rename->setObjectName(QStringLiteral("renameButton"));
    nameControl(rename, "Edit", w->label);
    QToolButton *remove = UiKit::compactIconButton(QStringLiteral("delete"), [this, id] { requestDelete(id); });
    remove->setObjectName(QStringLiteral("deleteButton"));
    nameControl(remove, "Delete", w->label);
    row->addWidget(activate);
    row->addWidget(rename);
    row->addWidget(remove);
    column->addLayout(row);

    if (expanded) {
        UiKit::TextOptions pathStyle;
        pathStyle.font = t.bodySmall;
        pathStyle.color = t.outline;
        // Each path shows its last part from PathRules::baseName above the full path, in a small
        // outline-coloured font and indented by 40 scaled pixels.
        for (const QString &path : w->importedProjectFolderPaths) {
            auto *entry = new QVBoxLayout;
            entry->setContentsMargins(UiMetrics::px(40), 0, 0, 0);
            entry->setSpacing(0);
            entry->addWidget(UiKit::themedText(PathRules::baseName(path), {}));
            entry->addWidget(UiKit::themedText(path, pathStyle));
            column->addLayout(entry);
        }
    }
    QWidget *card = UiKit::appCard(tile, false);
    // The card keeps the text it was built from. rebuild compares that text with a fresh stateOf
    // to tell whether this card must be made again.
    card->setProperty("state", stateOf(w));
    return card;
}

QString EditWorkspacesScreen::stateOf(const WorkspacePtr &w) const
{
    const QString id = w->datetimeID;
    // The label, then 'a' for active or '-', then 'e' for open or '-', then the paths, one per
    // line. Example: an active, closed workspace labelled Home with one path /x/y gives
    // "Home\na-\n/x/y".
    return w->label + QLatin1Char('\n') + (w->userCurrentlyUsingThisOne ? QLatin1Char('a') : QLatin1Char('-')) +
           (isExpanded(id) ? QLatin1Char('e') : QLatin1Char('-')) + QLatin1Char('\n') +
           w->importedProjectFolderPaths.join(QLatin1Char('\n'));
}

void EditWorkspacesScreen::focusAfterRebuild(const QString &id, const char *control)
{
    // Only one request is kept: a later call replaces an earlier one that no rebuild has used yet.
    m_focusId = id;
    m_focusControl = control;
}

void EditWorkspacesScreen::rebuild()
{
    const QList<WorkspacePtr> sorted = sortedWorkspaces();
    // On the first call, from the constructor, the column starts with every sorted workspace and
    // builds each card from m_shown by its index.
    if (!m_column) {
        m_shown = sorted;
        m_column = new LazyCardColumn(
            m_scroll, [this](int index) { return buildTile(m_shown.at(index)); }, int(m_shown.size()));
        m_column->setObjectName(QStringLiteral("workspacesBody"));
        const int gap = UiMetrics::px(UiMetrics::size16);
        m_column->setMargins(gap);
        m_column->setSpacing(gap);
        m_column->takeScrollKeysFrom(this);
        BackupUi::replaceBody(m_scroll, m_column);
        return;
    }
    // Tiles that went, came or moved; a rename moves one tile, never the ones between.
    QSet<const Workspace *> now;
    for (const WorkspacePtr &w : sorted)
        now.insert(w.get());
    int i = 0;
    // Walks both lists by position. A shown card is dropped when it lies past the end of the
    // sorted list, when its workspace left the store, or when the next shown card is the one
    // wanted here. Example: shown A, B, C, with A renamed to sort last, gives sorted B, C, A. A is
    // dropped at 0, B and C match, and A is inserted at 2.
    while (i < sorted.size() || i < m_shown.size()) {
        if (i >= sorted.size() ||
            (i < m_shown.size() && m_shown[i] != sorted[i] &&
             (!now.contains(m_shown[i].get()) || (i + 1 < m_shown.size() && m_shown[i + 1] == sorted[i])))) {
            m_shown.removeAt(i);
            m_column->removeAt(i);
            continue;
        }
        // The same workspace is in the same place, so its card stays as it is.
        if (i < m_shown.size() && m_shown[i] == sorted[i]) {
            ++i;
            continue;
        }
        // The wanted workspace appears further down, so its card is taken out there and inserted
        // here. Example: shown A, B, C, with C renamed to sort first, gives sorted C, A, B. C is
        // removed from 2 and inserted at 0, and A and B are not touched.
        if (const qsizetype from = m_shown.indexOf(sorted[i], i + 1); from >= 0) {
            m_shown.removeAt(from);
            m_column->removeAt(int(from));
        }
        m_shown.insert(i, sorted[i]);
        m_column->insertAt(i);
        ++i;
    }
    // Tiles whose workspace changed (made active or not, renamed in place, opened or closed).
    for (int j = 0; j < m_shown.size(); ++j) {
        // cardAt gives null for a card not built yet. Such a card is built later from m_shown,
        // which already holds the current workspace, so only built cards are compared.
        if (QWidget *tile = m_column->cardAt(j); tile && tile->property("state").toString() != stateOf(m_shown[j]))
            m_column->rebuildCard(j);
    }
    if (m_focusControl) {
        // std::exchange clears the request, so it is used once even when its target is not found.
        const char *control = std::exchange(m_focusControl, nullptr);
        const QString id = std::exchange(m_focusId, QString());
        const auto at =
            std::find_if(m_shown.cbegin(), m_shown.cend(), [&](const WorkspacePtr &w) { return w->datetimeID == id; });
        QWidget *target = nullptr;
        if (at != m_shown.cend()) {
            // The card is fetched through showEntry by its position in m_shown. A null card, or
            // one without the named control, falls back to the add button, as an empty or missing
            // id does.
            if (QWidget *tile = m_column->showEntry(int(at - m_shown.cbegin())))
                target = tile->findChild<QToolButton *>(QString::fromLatin1(control));
        }
        if (!target)
            target = findChild<QToolButton *>(QStringLiteral("addWorkspaceButton"));
        if (target)
            target->setFocus(Qt::OtherFocusReason);
    }
}

#include "apply/ui/InsertSettingsDialog.h"

#include "apply/InsertPermission.h"
#include "apply/InsertSettingsStore.h"
#include "apply/ui/AllowedPathSetCard.h"
#include "apply/ui/AllowedPathsEditorDialog.h"
#include "apply/ui/InsertPermissionButton.h"
#include "apply/ui/InsertSettingsUi.h"
#include "backup/ui/BackupDialog.h"
#include "backup/ui/BackupUiKit.h"
#include "common/JsonFile.h"
#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/HomeMessageDialog.h"
#include "shell/ui/LazyCardColumn.h"
#include "shell/ui/Navigator.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

InsertSettingsDialog::InsertSettingsDialog(InsertPermissionButton *button, PathPickers pickers, QWidget *parent)
    : QWidget(parent), m_button(button), m_pickers(std::move(pickers)), m_tabId(button->tabId()),
      m_selection(button->selectedPathId())
{
    setObjectName(QStringLiteral("insertSettingsDialog"));
    QToolButton *add = InsertSettingsUi::iconButton(
        InsertSettingsUi::kAddIcon, translate(QStringLiteral("Add New Path")), [this] { openEditor(std::nullopt); },
        "addNewPath");
    // The table has no entry for this one: it reads the same in every language.
    QToolButton *explain = InsertSettingsUi::iconButton(
        InsertSettingsUi::kExplainIcon,
        translate(QStringLiteral(
            "When an AI provides a path and code in its response, and auto-insert mode is enabled, the AI will "
            "automatically insert the file into the specified path. However, the AI might also suggest modifying "
            "files you don't want to change. These settings allow you to define which destinations can be "
            "updated.")),
        [] {}, "insertSettingsHelp");
    UiKit::setShortName(explain, translate(QStringLiteral("Help")));
    QWidget *header =
        UiKit::dialogHeaderBar(InsertSettingsUi::backButton(this),
                               BackupUi::pageTitle(translate(QStringLiteral("Insert Settings"))), {add, explain});
    m_scroll = BackupUi::bodyScroll();
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(UiKit::dialogFrame(header, m_scroll));
    rebuild();
}

QList<AllowedPathSetCard *> InsertSettingsDialog::cards() const
{
    QList<AllowedPathSetCard *> out;
    if (m_column) {
        for (QWidget *card : m_column->builtCards()) {
            if (auto *set = card->findChild<AllowedPathSetCard *>())
                out.append(set);
        }
    }
    return out;
}

void InsertSettingsDialog::scheduleRebuild()
{
    // Never inside the press of a button that the rebuild replaces.
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QTimer::singleShot(0, this, [this] {
        m_rebuildPending = false;
        rebuild();
    });
}

void InsertSettingsDialog::selectInsertPermission(qint64 choice)
{
    // The tab went away with its button: nothing is left to choose for.
    if (!m_button)
        return;
    m_button->selectInsertPermission(choice);
    m_selection = m_button->selectedPathId();
    scheduleRebuild();
}

void InsertSettingsDialog::toggleDefaultAllowedPath(qint64 choice)
{
    InsertPermission::toggleDefaultAllowedPath(choice);
    scheduleRebuild();
}

void InsertSettingsDialog::requestDelete(const AllowedPathSet &set)
{
    const InsertSettings *settings = InsertSettingsStore::insertSettings();
    const AllowedPathSet *current = settings ? settings->find(set.id) : nullptr;
    if (InsertPermission::isUsedByOtherTab(current ? *current : set, m_tabId)) {
        showMessageDialog(
            this, translate(QStringLiteral("Cannot Delete")),
            translate(QStringLiteral("This path cannot be deleted because it is being used by another browser tab.")));
        return;
    }
    QPointer<InsertSettingsDialog> self(this);
    const qint64 id = set.id;
    BackupDialog::confirm(this, translate(QStringLiteral("Confirm Delete")), translate(QStringLiteral("Are you sure?")),
                          translate(QStringLiteral("Delete")), BackupDialog::ButtonKind::destructive,
                          [self, id](BackupDialog *dialog) {
                              if (self)
                                  self->deleteAllowedPathSet(id);
                              dialog->close();
                          });
}

void InsertSettingsDialog::deleteAllowedPathSet(qint64 setId)
{
    if (m_button) {
        m_button->deleteAllowedPathSet(setId);
        m_selection = m_button->selectedPathId();
    } else {
        TabInsertPermission gone{m_tabId, m_selection};
        InsertPermission::deleteAllowedPathSet(gone, setId);
        m_selection = gone.selectedPathId;
    }
    scheduleRebuild();
}

void InsertSettingsDialog::openEditor(std::optional<qint64> setId)
{
    Navigator *navigator = navigatorOf(this);
    const InsertSettings *settings = InsertSettingsStore::insertSettings();
    if (!navigator || !settings)
        return;
    std::optional<AllowedPathSet> edited;
    if (setId) {
        const AllowedPathSet *set = settings->find(*setId);
        if (!set)
            return;
        edited = *set;
    }
    QPointer<InsertSettingsDialog> self(this);
    navigator->push(new AllowedPathsEditorDialog(
        edited,
        [self] {
            if (self)
                self->takeSettings();
        },
        m_pickers));
}

void InsertSettingsDialog::takeSettings()
{
    if (const InsertSettings *settings = InsertSettingsStore::insertSettings())
        InsertSettingsStore::applyInsertSettings(*settings);
    scheduleRebuild();
}

bool InsertSettingsDialog::isExpanded(qint64 setId) const
{
    return m_expanded.value(setId, false);
}

void InsertSettingsDialog::setExpanded(qint64 setId, bool expanded)
{
    m_expanded.insert(setId, expanded);
}

void InsertSettingsDialog::rebuild()
{
    const InsertSettings *settings = InsertSettingsStore::insertSettings();
    if (m_button)
        m_selection = m_button->selectedPathId();
    QList<qint64> ids{InsertSettings::aiProvidedPathId};
    if (settings) {
        for (const AllowedPathSet &set : settings->allowedPaths) {
            ids.append(set.id);
            // A card opens at first for the set in use; after that it keeps what the user chose.
            if (!m_expanded.contains(set.id))
                m_expanded.insert(set.id, m_selection == set.id);
        }
    }
    if (m_column && ids == m_shownIds) {
        for (int i = 0; i < ids.size(); ++i) {
            if (QWidget *card = m_column->cardAt(i); card && card->property("state").toByteArray() != stateOf(i))
                m_column->rebuildCard(i);
        }
        return;
    }
    m_shownIds = ids;
    auto *column = new LazyCardColumn(
        m_scroll, [this](int index) { return makeCard(index); }, int(ids.size()));
    column->setObjectName(QStringLiteral("insertSettingsBody"));
    column->setSpacing(UiMetrics::px(12));
    column->takeScrollKeysFrom(this);
    m_column = column;
    BackupUi::replaceBody(m_scroll, column);
}

QByteArray InsertSettingsDialog::stateOf(int index) const
{
    const InsertSettings *settings = InsertSettingsStore::insertSettings();
    const qint64 id = m_shownIds.value(index, -1);
    const bool isDefault = settings && settings->defaultAllowedPathId == id;
    QByteArray state = QByteArray(isDefault ? "d" : "-") + (m_selection == id ? "u" : "-");
    if (index > 0) {
        const AllowedPathSet *set = settings ? settings->find(id) : nullptr;
        state += set ? JsonFile::dump(set->toJson()) : QByteArray();
    }
    return state;
}

QWidget *InsertSettingsDialog::makeCard(int index)
{
    const InsertSettings *settings = InsertSettingsStore::insertSettings();
    QWidget *card = nullptr;
    if (index == 0) {
        const bool aiDefault = settings && settings->defaultAllowedPathId == InsertSettings::aiProvidedPathId;
        const bool aiInUse = m_selection == InsertSettings::aiProvidedPathId;
        auto *aiRow = new QWidget;
        aiRow->setObjectName(QStringLiteral("aiProvidedPathRow"));
        auto *aiLine = new QHBoxLayout(aiRow);
        aiLine->setContentsMargins(0, 0, 0, 0);
        auto *texts = new QVBoxLayout;
        texts->addWidget(BackupUi::heading(translate(QStringLiteral("AI Provided Path"))));
        texts->addWidget(UiKit::themedText(translate(QStringLiteral(
            "If AI provided path destination, assume you allow AI to modify the files in the destination."))));
        aiLine->addLayout(texts, 1);
        QToolButton *aiDefaultToggle = InsertSettingsUi::toggle(
            InsertSettingsUi::kDefaultIcon, aiDefault,
            aiDefault ? translate(QStringLiteral("Cancel default"))
                      : translate(QStringLiteral("Auto-Insert Mode will be enabled on app startup, and each new "
                                                 "browser tab will use this setting.")),
            [this] { toggleDefaultAllowedPath(InsertSettings::aiProvidedPathId); }, "defaultToggle");
        QToolButton *aiUseToggle = InsertSettingsUi::toggle(
            InsertSettingsUi::kUseIcon, aiInUse,
            aiInUse ? translate(QStringLiteral("In Use")) : translate(QStringLiteral("Use")),
            [this] { selectInsertPermission(InsertSettings::aiProvidedPathId); }, "useToggle");
        // Named for their row, as the sets' buttons are; the long tooltip is the description.
        const QString aiTitle = translate(QStringLiteral("AI Provided Path"));
        UiKit::setShortName(aiDefaultToggle, UiKit::entryName(translate(QStringLiteral("Set as default")), aiTitle));
        UiKit::setShortName(aiUseToggle, UiKit::entryName(translate(QStringLiteral("Use")), aiTitle));
        aiLine->addWidget(aiDefaultToggle);
        aiLine->addWidget(aiUseToggle);
        card = UiKit::appCard(aiRow);
    } else if (const AllowedPathSet *set = settings ? settings->find(m_shownIds.value(index, -1)) : nullptr) {
        card = UiKit::appCard(new AllowedPathSetCard(*set, this));
    } else {
        return new QWidget; // the list changed; the rebuild that follows shows it
    }
    card->setProperty("state", stateOf(index));
    return card;
}

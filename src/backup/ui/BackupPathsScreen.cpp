#include "backup/ui/BackupPathsScreen.h"

#include "backup/BackupPathStore.h"
#include "backup/BackupStore.h"
#include "backup/ui/BackupPathEditorDialog.h"
#include "backup/ui/BackupPathTile.h"
#include "backup/ui/BackupUiKit.h"
#include "backup/ui/DeferredCall.h"
#include "common/JsonFile.h"
#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/LazyCardColumn.h"
#include "shell/ui/Navigator.h"
#include "shell/ui/Spinner.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

BackupPathsScreen::BackupPathsScreen(BackupStore &store, BackupCreator &creator, qint64 tabId, OptionId currentOptionId,
                                     std::function<void(OptionId)> onCurrentOptionChanged, PathPickers pickers,
                                     QWidget *parent)
    : QWidget(parent), m_store(store), m_creator(creator), m_tabId(tabId), m_currentOptionId(currentOptionId),
      m_openedWith(currentOptionId), m_onCurrentOptionChanged(std::move(onCurrentOptionChanged)),
      m_pickers(std::move(pickers)), m_rebuild(new DeferredCall(this, [this] { rebuild(); }))
{
    setObjectName(QStringLiteral("backupPathsScreen"));
    QToolButton *info = UiKit::compactIconButton(
        QStringLiteral("info_outline"), [] {},
        translate(QStringLiteral("To help you easily roll back to a previous version, please select the folders or "
                                 "files you want to back up. Once the AI responds, Tavrelune will automatically back "
                                 "them up. You can restore them later from the Backup History Screen.")));
    UiKit::setShortName(info, translate(QStringLiteral("Help")));
    QToolButton *add = UiKit::compactIconButton(
        QStringLiteral("add"), [this] { openEditor(std::nullopt); }, translate(QStringLiteral("Add New Path")));
    add->setObjectName(QStringLiteral("addNewPath"));
    QWidget *header =
        UiKit::dialogHeaderBar(UiKit::closeButton(nullptr, QStringLiteral("arrow_back")),
                               BackupUi::pageTitle(translate(QStringLiteral("Backup Paths"))), {info, add});
    m_scroll = BackupUi::bodyScroll();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(UiKit::dialogFrame(header, m_scroll));

    // The tiles follow the running backups: a spinner in place of Manual Backup.
    connect(&store, &BackupStore::processingBackupOptionIdsChanged, m_rebuild, &DeferredCall::schedule);
    reload();
    rebuild();
}

void BackupPathsScreen::reload()
{
    QString error;
    if (BackupPathStore::backupPathSettings() || BackupPathStore::loadBackupPathSettings(&error)) {
        m_loaded = true;
        m_error.clear();
    } else {
        m_error = error;
    }
}

void BackupPathsScreen::saveAndReload()
{
    if (!BackupPathStore::saveBackupPathSettings())
        return;
    reload();
    m_rebuild->schedule();
}

void BackupPathsScreen::onCurrentOption(OptionId id)
{
    m_currentOptionId = id == m_currentOptionId ? std::nullopt : id;
    if (m_onCurrentOptionChanged)
        m_onCurrentOptionChanged(m_currentOptionId);
    m_rebuild->schedule();
}

void BackupPathsScreen::openEditor(std::optional<qint64> optionId)
{
    Navigator *navigator = appNavigator();
    const BackupPathSettings *settings = BackupPathStore::backupPathSettings();
    if (!navigator)
        return;
    std::optional<BackupPathOption> edited;
    if (optionId && settings && settings->option(*optionId))
        edited = *settings->option(*optionId);
    QPointer<BackupPathsScreen> screen(this);
    navigator->push(new BackupPathEditorDialog(
        edited,
        [screen] {
            if (screen)
                screen->saveAndReload();
        },
        m_pickers));
}

bool BackupPathsScreen::isExpanded(qint64 optionId) const
{
    // The option in use when the screen opened starts open; after that a card keeps what the user
    // chose, so "Use" on a card does not also open or close it.
    return m_expanded.value(optionId, m_openedWith == optionId);
}

void BackupPathsScreen::setExpanded(qint64 optionId, bool expanded)
{
    m_expanded.insert(optionId, expanded);
}

void BackupPathsScreen::rebuild()
{
    const BackupPathSettings *settings = BackupPathStore::backupPathSettings();
    QWidget *body = nullptr;
    if (!m_error.isEmpty()) {
        body = BackupUi::centred(
            {UiKit::themedText(translateWith(QStringLiteral("Error: %s"), {{QStringLiteral("%s"), m_error}}))});
    } else if (!m_loaded || !settings) {
        body = BackupUi::centred({new Spinner});
    } else if (settings->options.isEmpty()) {
        UiKit::TextOptions centredText;
        centredText.alignment = Qt::AlignCenter;
        QLabel *empty = UiKit::themedText(translate(QStringLiteral("You did not add any backup paths")), centredText);
        empty->setObjectName(QStringLiteral("noPathsText"));
        empty->setWordWrap(true); // a narrow screen wraps it rather than cutting it
        body =
            BackupUi::centred({UiKit::themedIcon(QStringLiteral("folder_open"), 2 * Theme::current().iconSize), empty});
    } else {
        QList<qint64> ids;
        for (const BackupPathOption &option : settings->options)
            ids.append(option.id);
        if (m_column && ids == m_shownIds) {
            for (int i = 0; i < ids.size(); ++i) {
                if (QWidget *tile = m_column->cardAt(i); tile && tile->property("state").toByteArray() != stateOf(i))
                    m_column->rebuildCard(i);
            }
            return;
        }
        m_shownIds = ids;
        auto *column = new LazyCardColumn(
            m_scroll, [this](int index) { return makeTile(index); }, int(ids.size()));
        column->setSpacing(UiMetrics::px(12));
        column->takeScrollKeysFrom(this);
        body = column;
    }
    m_column = qobject_cast<LazyCardColumn *>(body);
    if (!m_column)
        m_shownIds.clear();
    body->setObjectName(QStringLiteral("pathsBody"));
    BackupUi::replaceBody(m_scroll, body);
}

QByteArray BackupPathsScreen::stateOf(int index) const
{
    const BackupPathSettings *settings = BackupPathStore::backupPathSettings();
    if (!settings || index < 0 || index >= settings->options.size())
        return {};
    const BackupPathOption &option = settings->options.at(index);
    // What a tile shows: its option, whether it is the default or the tab's, whether it or any
    // backup runs.
    return JsonFile::dump(option.toJson()) + (settings->defaultOptionId == option.id ? "d" : "-") +
           (m_currentOptionId == option.id ? "c" : "-") +
           (m_store.processingBackupOptionIds().contains(option.id) ? "r" : "-") +
           (m_store.isAnyBackupRunning() ? "a" : "-");
}

QWidget *BackupPathsScreen::makeTile(int index)
{
    const BackupPathSettings *settings = BackupPathStore::backupPathSettings();
    if (!settings || index >= settings->options.size())
        return new QWidget; // the list changed; the rebuild that follows shows it
    QWidget *tile = UiKit::appCard(new BackupPathTile(settings->options.at(index), this, m_store, m_creator));
    tile->setProperty("state", stateOf(index));
    return tile;
}

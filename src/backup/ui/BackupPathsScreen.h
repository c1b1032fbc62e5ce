#pragma once

#include "shell/ui/PathPickers.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class BackupCreator;
class BackupStore;
class DeferredCall;
class LazyCardColumn;
class QScrollArea;

// Where the user keeps the backup path options: add, edit and delete them, pick the default for new
// tabs, bind or unbind the tab that opened the screen, and start a manual backup.
class BackupPathsScreen : public QWidget
{
    Q_OBJECT
public:
    using OptionId = std::optional<qint64>;

    // `onCurrentOptionChanged` hands the tab's new option to its Create Backup button; the tiles
    // show `store`'s running backups and start manual ones with `creator`; `pickers` are handed to
    // the path editors it opens.
    BackupPathsScreen(BackupStore &store, BackupCreator &creator, qint64 tabId, OptionId currentOptionId,
                      std::function<void(OptionId)> onCurrentOptionChanged, PathPickers pickers,
                      QWidget *parent = nullptr);

    qint64 tabId() const { return m_tabId; }
    OptionId currentOptionId() const { return m_currentOptionId; }
    QString errorText() const { return m_error; }

    // Every change ends here: save, reload and show it. A failed save is logged and stops before
    // the reload, so the screen keeps showing the change it holds in memory. Only the tiles whose
    // option or marks changed are built again, and only those in view are built at all.
    void saveAndReload();
    // The option of a tile became (or stopped being) the tab's option.
    void onCurrentOption(OptionId id);
    void openEditor(std::optional<qint64> optionId);
    bool isExpanded(qint64 optionId) const;
    void setExpanded(qint64 optionId, bool expanded);

private:
    void reload();
    void rebuild();
    QWidget *makeTile(int index);
    QByteArray stateOf(int index) const;

    BackupStore &m_store;
    BackupCreator &m_creator;
    qint64 m_tabId;
    OptionId m_currentOptionId;
    const OptionId m_openedWith;
    std::function<void(OptionId)> m_onCurrentOptionChanged;
    const PathPickers m_pickers;
    bool m_loaded = false;
    QString m_error;
    QHash<qint64, bool> m_expanded;
    QScrollArea *m_scroll = nullptr;
    DeferredCall *m_rebuild;
    QPointer<LazyCardColumn> m_column;
    QList<qint64> m_shownIds;
};

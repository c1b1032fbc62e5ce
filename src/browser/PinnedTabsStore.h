#pragma once

#include "browser/PinnedTab.h"

#include <QList>
#include <QString>

// The pinned tabs of every run: the process-wide list and "pinned_tabs.json". Each change updates
// the list first and then rewrites the whole file, so callers that do not look at the result see
// the change at once.
class PinnedTabsStore
{
public:
    static constexpr const char *kFileName = "pinned_tabs.json";

    static const QList<PinnedTab> &pinnedTabs();

    // The file's path; creates the folder, and the file holding an empty list when it is missing.
    // "" with `error` set when the data folder is unavailable.
    static QString pinnedTabsFile(QString *error = nullptr);

    // Reads the file into the list. From a damaged file every record that reads whole is kept: the
    // file as it was is kept beside itself first and then written again with them. Records with
    // an id below 1 or an id already seen are skipped.
    static void loadPinnedTabs();
    static bool savePinnedTabs(const QList<PinnedTab> &tabs, QString *error = nullptr);

    static bool isPinnedTab(int id);
    static void pinTab(int id, const QString &url, const QString &label);
    static void unpinTab(int id);
    static void unpinAllExcept(int id);
    static void updatePinnedTab(int id, const PinnedTab &record);
    static void reorderPinnedTabs(const QList<int> &ids);

    // Tests start from an empty list.
    static void resetForTesting();

private:
    static QList<PinnedTab> &list();
    // Saves the list; a failure prints by default, a success is a debug line.
    static void saveAndLog(const QString &saved, const QString &failed);
};

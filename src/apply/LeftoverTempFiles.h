#pragma once

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// Temporary files that a write cut short by a crash left behind, removed at the next start. Only
// files whose names can be nothing but the writer's own are touched: the writer's pattern, and the
// ".NAME.tavrelune-XXXX" of earlier versions. Places are the data folder (stores and the history
// are written through the same writer) and the user folders answers are written to: the project
// folders of every stored workspace and the allowed paths of the insert settings.
class LeftoverTempFiles
{
public:
    struct Place
    {
        QString folder;
        bool beneath = true; // also the folders below it (a single allowed file: only its folder)
    };

    // Read from the stored files as they are, changing nothing; the data folder first.
    static QList<Place> places();
    // Walks each place without following links, at most `entryBudget` entries per place (a huge
    // tree is swept in part rather than for long), and removes the leftovers found; their paths
    // come back.
    static QStringList removeIn(const QList<Place> &places, int entryBudget = 200000);
    // Once at start, while this program holds the data folder: the places are read here, the
    // sweep runs on the pool.
    static QFuture<QStringList> removeAtStart();

    static bool isLeftoverName(QStringView fileName);
};

#pragma once

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// Temporary files that a write cut short by a crash left behind, removed at the next start. Only
// what can be nothing but the writer's own is touched: regular files (never a link) named by the
// writer's exact pattern and older than this run. Places are the data folder (stores and the
// history are written through the same writer) and the user folders answers are written to: the
// project folders of every stored workspace and the allowed paths of the insert settings.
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
    // tree is swept in part rather than for long), and removes the leftovers modified before
    // `beforeNs` (nanoseconds since the epoch; 0: now); their paths come back.
    static QStringList removeIn(const QList<Place> &places, int entryBudget = 200000, qint64 beforeNs = 0);
    // Once at start, while this program holds the data folder: the places are read here, the
    // sweep runs on the pool.
    static QFuture<QStringList> removeAtStart();

    static bool isLeftoverName(QStringView fileName);
};

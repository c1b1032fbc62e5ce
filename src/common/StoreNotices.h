#pragma once

#include <QList>
#include <QObject>
#include <QString>

// A stored file a start could not use as it stood, told to the user once.
struct StoreNotice
{
    enum class Kind {
        partial,    // read in part: the whole records were kept
        unreadable, // nothing in it could be used
        notRegular, // a pipe, a device or a folder in its place: not opened
        tooLarge,   // past any size the program writes: not read
    };
    QString file;
    Kind kind = Kind::unreadable;
    int leftOut = 0;      // records left out, for a partial read
    bool atLeast = false; // the damage may have hidden more records than counted
    QString copy;         // where the file as it was is kept; "" when it is left as it is
};

// What the stores could not use, gathered from any thread, each file once per run; the window
// takes the notices when `reported` says there are new ones.
class StoreNotices : public QObject
{
    Q_OBJECT
public:
    static StoreNotices &instance();

    static void report(const StoreNotice &notice);
    // The notices not taken yet, in the order they came.
    static QList<StoreNotice> take();
    // Every notice of this run, taken or not (for tests).
    static QList<StoreNotice> all();
    static void resetForTesting();

signals:
    // Sent on the thread of the instance (the UI thread) after new notices came.
    void reported();

private:
    StoreNotices() = default;
};

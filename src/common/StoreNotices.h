#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>

// A stored file a start could not use as it stood, told to the user once.
struct StoreNotice
{
    enum class Kind {
        partial,    // read in part: the whole records were kept
        unreadable, // nothing in it could be used
        notRegular, // a pipe, a device or a folder in its place: not opened
        tooLarge,   // past any size its store writes: not read
    };
    QString file;
    Kind kind = Kind::unreadable;
    int leftOut = 0;      // records left out, for a partial read
    bool atLeast = false; // the damage may have taken records: how many is not known
    QString copy;         // where the file as it was is kept; "" when it is left as it is
};

// What the stores could not use, gathered from any thread, each file once per run; the window
// takes the notices when `reported` says there are new ones. The program makes one at its start
// and hands it to the stores' file reader (`JsonFile::tellNoticesTo`).
class StoreNotices : public QObject
{
    Q_OBJECT
public:
    // Lives on the thread that makes it (the UI thread), where `reported` comes.
    explicit StoreNotices(QObject *parent = nullptr);

    // From any thread.
    void report(const StoreNotice &notice);
    // The notices not taken yet, in the order they came.
    QList<StoreNotice> take();
    // Every notice of this run, taken or not.
    QList<StoreNotice> all() const;

signals:
    // Sent on the thread of this object after new notices came.
    void reported();

private:
    mutable QMutex m_lock;
    QList<StoreNotice> m_all;
    qsizetype m_taken = 0;
    QSet<QString> m_files;
};

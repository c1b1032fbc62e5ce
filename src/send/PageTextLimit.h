#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// The longest text one paste can carry: the web engine's longest string, in UTF-16 units. A
// longer one makes the page throw "Invalid string length" with nothing pasted, so it is refused
// before anything is read.
class PageTextLimit
{
public:
    // Measured on the engine we ship with: 2^29 - 24 units is the longest string it builds.
    static constexpr qint64 kEngineMaxUnits = (qint64(1) << 29) - 24;

    static qint64 maxUnits();
    // 0 puts the engine's limit back.
    static void setMaxUnitsForTesting(qint64 units);

    // Whether the files at these native paths, with `wordingUnits` of text around each and
    // `extraUnits` besides, make a text a page can hold: -1 when they do, else the files' size in
    // bytes. Their sizes settle it where they can (a byte is at most one unit); otherwise their
    // units are counted from a small buffer as they are read, never holding a file, and stop once
    // the limit is passed. A file that is not UTF-8 counts for nothing: it is left out of a send.
    static qint64 refusedBytes(const QList<QByteArray> &files, qint64 wordingUnits, qint64 extraUnits = 0);

    // The UTF-16 units of valid UTF-8.
    static qint64 unitsOfUtf8(QByteArrayView utf8);

    // What the user is told when the text of `what` (a path, or the selection) is refused.
    static QString fileMessage(const QString &path, qint64 bytes);
    static QString selectionMessage(qint64 units);
};

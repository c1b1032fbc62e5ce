/*
 * Decides whether a paste would pass the page's longest string before any file is read, and words
 * the refusal shown to the user. `refusedBytes` first bounds the total with file sizes from stat,
 * since a byte is at most one UTF-16 unit; only when that bound passes the limit does it stream
 * each file through `unitsOf`, which checks UTF-8 and counts units in a 1 MiB buffer.
 * `unitsOfUtf8` counts the same for bytes already in memory. `s_maxUnits` is shared by all of
 * them, and 0 there means the engine's limit.
 */
#include "send/PageTextLimit.h"

#include "common/LogCategories.h"
#include "shell/Translate.h"

#include <QFile>
#include <QLocale>
#include <atomic>
#include <qplatformdefs.h>

namespace {
std::atomic<qint64> s_maxUnits{0};

// UTF-16 units of a file's UTF-8, counted until they pass `above`; 0 for a file that cannot be
// read or is not UTF-8.
qint64 unitsOf(const QByteArray &nativePath, qint64 above)
{
    QFile file(QFile::decodeName(nativePath));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    QByteArray buffer(1024 * 1024, Qt::Uninitialized);
    qint64 units = 0;
    // Set by a lead byte to 1, 2 or 3; while it is above zero, each byte must be a continuation
    // byte (10xxxxxx), or the file counts as not UTF-8.
    int need = 0; // continuation bytes still due
    for (;;) {
        const qint64 got = file.read(buffer.data(), buffer.size());
        if (got < 0)
            return 0;
        if (got == 0)
            break;
        const auto *p = reinterpret_cast<const uchar *>(buffer.constData());
        for (qint64 i = 0; i < got; ++i) {
            const uchar b = p[i];
            if (need > 0) {
                if ((b & 0xc0) != 0x80)
                    return 0;
                --need;
                continue;
            }
            if (b < 0x80) {
                ++units;
            } else if (b >= 0xc2 && b <= 0xdf) {
                ++units;
                need = 1;
            } else if (b >= 0xe0 && b <= 0xef) {
                ++units;
                need = 2;
            } else if (b >= 0xf0 && b <= 0xf4) {
                units += 2; // a pair of halves
                need = 3;
            } else {
                return 0;
            }
        }
        // Checked only after a whole buffer, so the count returned can run past `above` by up to
        // one buffer's worth.
        if (units > above)
            return units;
    }
    // A file ending partway through a character counts for 0.
    return need == 0 ? units : 0;
}
} // namespace

qint64 PageTextLimit::maxUnits()
{
    const qint64 set = s_maxUnits.load();
    return set > 0 ? set : kEngineMaxUnits;
}

void PageTextLimit::setMaxUnitsForTesting(qint64 units)
{
    s_maxUnits.store(units);
}

qint64 PageTextLimit::refusedBytes(const QList<QByteArray> &files, qint64 wordingUnits, qint64 extraUnits)
{
    const qint64 limit = maxUnits();
    qint64 bytes = 0;
    qint64 bound = extraUnits;
    for (const QByteArray &file : files) {
        QT_STATBUF st;
        // A file that cannot be stat'd adds 0 to the bound.
        const qint64 size = QT_STAT(file.constData(), &st) == 0 ? qint64(st.st_size) : 0;
        bytes += size;
        // The path's bytes and the wording count against each file. Example: limit 100, one
        // 150-byte file, wording 10, path 20 gives a bound of 180, so its units are counted.
        bound += size + wordingUnits + file.size();
    }
    if (bound <= limit)
        return -1;
    qint64 units = extraUnits;
    for (const QByteArray &file : files) {
        // Passing `limit - units` lets the count stop in the file that passes the limit.
        units += wordingUnits + file.size() + unitsOf(file, limit - units);
        if (units > limit) {
            qCWarning(lcSend).noquote() << QStringLiteral("A text of more than ") + QString::number(limit) +
                                               QStringLiteral(" characters cannot be pasted; refused before reading");
            return bytes;
        }
    }
    return -1;
}

qint64 PageTextLimit::unitsOfUtf8(QByteArrayView utf8)
{
    qint64 units = 0;
    for (const char c : utf8) {
        const auto b = uchar(c);
        // Every byte except a continuation byte starts a character; a four-byte lead adds one more
        // unit. Example: C3 A9 counts 1, and F0 9F 98 80 counts 2.
        units += (b & 0xc0) != 0x80; // each character's first byte
        units += b >= 0xf0;          // a pair of halves
    }
    return units;
}

QString PageTextLimit::fileMessage(const QString &path, qint64 bytes)
{
    return translateWith(QStringLiteral("%v is too big to send (%s): a chat page holds at most %m characters"),
                         {{QStringLiteral("%v"), leftToRight(path)},
                          {QStringLiteral("%s"), leftToRight(QLocale().formattedDataSize(bytes))},
                          {QStringLiteral("%m"), leftToRight(QLocale().toString(maxUnits()))}});
}

QString PageTextLimit::selectionMessage(qint64 units)
{
    return translateWith(
        QStringLiteral("The selection is too big to send (%n characters): a chat page holds at most %m characters"),
        {{QStringLiteral("%n"), leftToRight(QLocale().toString(units))},
         {QStringLiteral("%m"), leftToRight(QLocale().toString(maxUnits()))}});
}

#include "send/FolderContents.h"

#include "common/FileText.h"
#include "common/LogCategories.h"
#include "common/Utf8Json.h"
#include "send/ContentTexts.h"
#include "send/DirectoryListing.h"
#include "send/FolderStructure.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QtConcurrent>
#include <algorithm>
#include <limits>
#include <numeric>
#include <qplatformdefs.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {
using Entered = QSet<DirectoryListing::Identity>;

// `dir` is clean (no "//", "." or trailing "/"), so each entry's path is one concatenation.
void collect(const QByteArray &dir, const DirectoryListing::Listing &listing, Entered &entered,
             QList<QByteArray> &files)
{
    const QByteArray prefix = dir == "/" ? dir : dir + '/';
    for (const DirectoryListing::Entry &entry : listing.entries) {
        if (entry.kind == DirectoryListing::Kind::file) {
            files.append(prefix + entry.rawName);
            continue;
        }
        if (entry.kind != DirectoryListing::Kind::folder)
            continue;
        const QByteArray path = prefix + entry.rawName;
        const std::optional<DirectoryListing::Listing> sub = DirectoryListing::list(path);
        if (!sub) {
            qCWarning(lcSend).noquote() << QStringLiteral("Error listing directory contents: ") +
                                               QFile::decodeName(path);
            continue;
        }
        // Each real folder once: a link to one already walked, or to one above the walk, would
        // walk it again (or for ever).
        if (entered.contains(sub->identity))
            continue;
        entered.insert(sub->identity);
        collect(path, *sub, entered, files);
    }
}

QByteArray utf8Of(const QString &text, bool escaped)
{
    if (!escaped)
        return text.toUtf8();
    QString literal;
    ContentTexts::appendJsonEscaped(literal, text);
    return literal.toUtf8(); // all ASCII where the text was not
}

// A text this big lives in its own mapping, which may be advised freely.
constexpr qsizetype kBigText = 64 * 1024 * 1024;

// Touching fresh memory page by page is slow, on virtual machines most of all: a big text's
// buffer is asked for in huge pages, and each stretch is made present in one call before it is
// written. Advice only; where it is not taken the append is the same.
void adviseBig(QByteArray &text, qsizetype from, qsizetype length, int advice)
{
    if (text.capacity() < kBigText)
        return;
    const auto page = quintptr(::sysconf(_SC_PAGESIZE));
    const auto start = quintptr(text.data() + from) & ~(page - 1);
    const auto end = quintptr(text.data() + from + length);
    if (end > start)
        ::madvise(reinterpret_cast<void *>(start), size_t(end - start), advice);
}

// Grows the buffer in place (a big one is remapped, never copied) before appending: appending
// alone would copy the whole text into a new buffer at every growth.
void appendGrowing(QByteArray &text, const QByteArray &part)
{
    const qsizetype needed = text.size() + part.size();
    if (text.capacity() < needed) {
        text.reserve(std::max(needed, text.capacity() * 2));
        adviseBig(text, text.size(), text.capacity() - text.size(), MADV_HUGEPAGE);
    }
#ifdef MADV_POPULATE_WRITE
    adviseBig(text, text.size(), part.size(), MADV_POPULATE_WRITE);
#endif
    text.append(part);
}

struct Block
{
    QList<QByteArray> parts; // none when the file is left out
    QString error;
    FileText::Failure failure = FileText::Failure::none;
};

// Each reading thread keeps one buffer for the files it reads; one kept after a big file would
// hold its memory long after the send.
constexpr qsizetype kKeptBufferBytes = 1024 * 1024;

// The block of one file's bytes, in parts.
Block blockOf(QByteArray &buffer, const QString &path, const QByteArray &tail, bool escaped, qsizetype partBytes)
{
    Block block;
    // A name's line breaks, controls and bidi marks would break or disguise its block's heading:
    // it is written as the structure text writes it.
    QByteArray part = utf8Of(ContentTexts::fileBlockHead(FolderStructure::shownName(path)), escaped);
    part.reserve(part.size() + std::min(buffer.size(), partBytes) * (escaped ? 17 : 16) / 16 + tail.size() + 16);
    // A big file goes in pieces cut between characters: a lead byte never ends a piece.
    const char *p = buffer.constData();
    const char *const end = p + buffer.size();
    bool valid = true;
    while (valid && p < end) {
        const char *cut = end - p > partBytes ? p + partBytes : end;
        for (int back = 0; back < 3 && cut < end && cut > p && (uchar(*cut) & 0xc0) == 0x80; ++back)
            --cut;
        const QByteArrayView piece(p, cut - p);
        valid = escaped ? Utf8Json::appendEscaped(part, piece, Utf8Json::LineSeparators::escaped)
                        : Utf8Json::appendValid(part, piece);
        p = cut;
        if (valid && part.size() >= partBytes && p < end)
            block.parts.append(std::exchange(part, QByteArray()));
    }
    if (buffer.capacity() > kKeptBufferBytes)
        buffer = QByteArray();
    if (!valid) {
        block.parts.clear();
        block.failure = FileText::Failure::invalidText;
        block.error = QStringLiteral("Invalid UTF-8");
        return block;
    }
    part += tail;
    block.parts.append(std::move(part));
    return block;
}

Block readBlock(const QByteArray &nativePath, const QByteArray &tail, bool escaped, qsizetype partBytes)
{
    thread_local QByteArray buffer;
    Block block;
    if (!FileText::readRegularFileBytes(nativePath, buffer, &block.error, &block.failure))
        return block;
    try {
        return blockOf(buffer, QFile::decodeName(nativePath), tail, escaped, partBytes);
    } catch (const std::bad_alloc &) {
        buffer = QByteArray();
        block.failure = FileText::Failure::outOfMemory;
        block.error = QStringLiteral("Not enough memory");
        return block;
    }
}

QString blocksFailure(const FileText::Stop &stop)
{
    return QStringLiteral("The send stopped at ") + stop.path + QStringLiteral(": ") + stop.reason;
}
} // namespace

QList<QByteArray> FolderContents::nativeRegularFilesUnder(const QString &folder, bool *ok)
{
    QList<QByteArray> files;
    const QByteArray native = QFile::encodeName(QDir(folder).path());
    const std::optional<DirectoryListing::Listing> listing = DirectoryListing::list(native);
    *ok = listing.has_value();
    if (!listing) {
        qCWarning(lcSend).noquote() << QStringLiteral("Error listing directory contents: ") + folder;
        return files;
    }
    Entered entered = DirectoryListing::enclosingFolders(native);
    entered.insert(listing->identity);
    collect(native, *listing, entered, files);
    return files;
}

QStringList FolderContents::regularFilesUnder(const QString &folder, bool *ok)
{
    const QList<QByteArray> native = nativeRegularFilesUnder(folder, ok);
    QStringList files;
    files.reserve(native.size());
    for (const QByteArray &path : native)
        files.append(QFile::decodeName(path));
    return files;
}

FileText::Stop FolderContents::blocks(const QString &folder, const QString &label, bool escaped, qsizetype partBytes,
                                      const Sink &sink)
{
    bool ok = false;
    return blocks(nativeRegularFilesUnder(folder, &ok), label, escaped, partBytes, sink);
}

FileText::Stop FolderContents::blocks(const QList<QByteArray> &files, const QString &label, bool escaped,
                                      qsizetype partBytes, const Sink &sink)
{
    const QByteArray tail = utf8Of(ContentTexts::fileBlockTail(label), escaped);
    partBytes = std::max<qsizetype>(partBytes, 1);
    QByteArray current;
    // Files are read a bounded batch at a time, so memory holds one batch besides the part being
    // filled, never the whole text twice.
    constexpr qsizetype batchSize = 256;
    for (qsizetype start = 0; start < files.size(); start += batchSize) {
        const QList<Block> read = QtConcurrent::blockingMapped(
            files.mid(start, batchSize),
            [&tail, escaped, partBytes](const QByteArray &path) { return readBlock(path, tail, escaped, partBytes); });
        for (qsizetype i = 0; i < read.size(); ++i) {
            const QString path = QFile::decodeName(files[start + i]);
            if (FileText::stopsSend(read[i].failure)) {
                const FileText::Stop stop{read[i].failure, path, read[i].error};
                qCWarning(lcSend).noquote() << blocksFailure(stop);
                return stop;
            }
            if (read[i].parts.isEmpty()) {
                qCWarning(lcSend).noquote()
                    << QStringLiteral("Error reading file ") + path + QStringLiteral(": ") + read[i].error;
                continue;
            }
            try {
                for (const QByteArray &part : read[i].parts) {
                    if (current.isEmpty() && part.size() >= partBytes) {
                        if (!sink(part))
                            return {};
                        continue;
                    }
                    if (current.isEmpty())
                        current.reserve(std::min(partBytes, std::numeric_limits<qsizetype>::max() / 2) + 64 * 1024);
                    appendGrowing(current, part);
                    if (current.size() >= partBytes && !sink(std::exchange(current, QByteArray())))
                        return {};
                }
            } catch (const std::bad_alloc &) {
                const FileText::Stop stop{FileText::Failure::outOfMemory, path, QStringLiteral("Not enough memory")};
                qCWarning(lcSend).noquote() << blocksFailure(stop);
                return stop;
            }
        }
    }
    try {
        if (!current.isEmpty())
            sink(std::move(current));
    } catch (const std::bad_alloc &) {
        const FileText::Stop stop{FileText::Failure::outOfMemory, QFile::decodeName(files.constLast()),
                                  QStringLiteral("Not enough memory")};
        qCWarning(lcSend).noquote() << blocksFailure(stop);
        return stop;
    }
    return {};
}

QByteArray FolderContents::utf8Text(const QString &folder, const QString &label, FileText::Stop *stop)
{
    bool ok = false;
    const QList<QByteArray> files = nativeRegularFilesUnder(folder, &ok);
    // One buffer of the text's size as the files stand now (their bytes and their blocks'
    // wording), so it never moves while it fills; it grows only for files that grew meanwhile.
    const qsizetype wording = utf8Of(ContentTexts::fileBlock(QString(), QString(), label), false).size();
    const QList<qsizetype> sizes = QtConcurrent::blockingMapped(files, [wording](const QByteArray &name) {
        QT_STATBUF st;
        return wording + name.size() + (QT_STAT(name.constData(), &st) == 0 ? qsizetype(st.st_size) : 0);
    });
    QByteArray text;
    FileText::Stop stopped;
    try {
        const qsizetype estimate = std::accumulate(sizes.cbegin(), sizes.cend(), qsizetype(0));
        if (estimate > 0) {
            text.reserve(estimate);
            adviseBig(text, 0, text.capacity(), MADV_HUGEPAGE);
        }
    } catch (const std::bad_alloc &) {
        text = QByteArray(); // grown as the files come instead
    }
    stopped = blocks(files, label, false, 4 * 1024 * 1024, [&text](QByteArray part) {
        appendGrowing(text, part);
        return true;
    });
    if (stopped)
        text = QByteArray();
    if (stop)
        *stop = stopped;
    return text;
}

QString FolderContents::text(const QString &folder, const QString &label)
{
    return QString::fromUtf8(utf8Text(folder, label));
}

QString FolderContents::pasteScript(const QString &folder, const QString &label, bool appendToEnd)
{
    QByteArray script = ContentTexts::pasteScriptOpening().toUtf8();
    blocks(folder, label, true, 4 * 1024 * 1024, [&script](QByteArray part) {
        appendGrowing(script, part);
        return true;
    });
    script += ContentTexts::pasteScriptClosing(appendToEnd).toUtf8();
    return QString::fromUtf8(script);
}

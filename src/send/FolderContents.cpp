#include "send/FolderContents.h"

#include "common/FileText.h"
#include "common/LogCategories.h"
#include "common/Utf8Json.h"
#include "send/ContentTexts.h"
#include "send/DirectoryListing.h"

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
using Walking = QSet<DirectoryListing::Identity>;

// `dir` is clean (no "//", "." or trailing "/"), so each entry's path is one concatenation.
void collect(const QString &dir, const DirectoryListing::Listing &listing, Walking &walking, QStringList &files)
{
    const QString prefix = dir == QLatin1String("/") ? dir : dir + QLatin1Char('/');
    for (const DirectoryListing::Entry &entry : listing.entries) {
        if (entry.kind == DirectoryListing::Kind::file) {
            files.append(prefix + entry.name);
            continue;
        }
        if (entry.kind != DirectoryListing::Kind::folder)
            continue;
        const QString path = prefix + entry.name;
        const std::optional<DirectoryListing::Listing> sub = DirectoryListing::list(path);
        if (!sub) {
            qCWarning(lcSend).noquote() << QStringLiteral("Error listing directory contents: ") + path;
            continue;
        }
        if (walking.contains(sub->identity))
            continue; // a link back into a folder being walked
        walking.insert(sub->identity);
        collect(path, *sub, walking, files);
        walking.remove(sub->identity);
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
};

// Each reading thread keeps one buffer for the files it reads; one kept after a big file would
// hold its memory long after the send.
constexpr qsizetype kKeptBufferBytes = 1024 * 1024;

Block readBlock(const QString &path, const QByteArray &tail, bool escaped, qsizetype partBytes)
{
    thread_local QByteArray buffer;
    Block block;
    if (!FileText::readRegularFileBytes(path, buffer, &block.error))
        return block;
    QByteArray part = utf8Of(ContentTexts::fileBlockHead(path), escaped);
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
        block.error = QStringLiteral("Invalid UTF-8");
        return block;
    }
    part += tail;
    block.parts.append(std::move(part));
    return block;
}
} // namespace

QStringList FolderContents::regularFilesUnder(const QString &folder, bool *ok)
{
    QStringList files;
    const std::optional<DirectoryListing::Listing> listing = DirectoryListing::list(folder);
    *ok = listing.has_value();
    if (!listing) {
        qCWarning(lcSend).noquote() << QStringLiteral("Error listing directory contents: ") + folder;
        return files;
    }
    Walking walking{listing->identity};
    collect(QDir(folder).path(), *listing, walking, files);
    return files;
}

void FolderContents::blocks(const QString &folder, const QString &label, bool escaped, qsizetype partBytes,
                            const Sink &sink)
{
    bool ok = false;
    blocks(regularFilesUnder(folder, &ok), label, escaped, partBytes, sink);
}

void FolderContents::blocks(const QStringList &files, const QString &label, bool escaped, qsizetype partBytes,
                            const Sink &sink)
{
    const QByteArray tail = utf8Of(ContentTexts::fileBlockTail(label), escaped);
    partBytes = std::max<qsizetype>(partBytes, 1);
    QByteArray current;
    // Files are read a bounded batch at a time, so memory holds one batch besides the part being
    // filled, never the whole text twice.
    constexpr qsizetype batchSize = 256;
    for (qsizetype start = 0; start < files.size(); start += batchSize) {
        const QList<Block> read =
            QtConcurrent::blockingMapped(files.mid(start, batchSize), [&tail, escaped, partBytes](const QString &path) {
                return readBlock(path, tail, escaped, partBytes);
            });
        for (qsizetype i = 0; i < read.size(); ++i) {
            if (read[i].parts.isEmpty()) {
                qCWarning(lcSend).noquote()
                    << QStringLiteral("Error reading file ") + files[start + i] + QStringLiteral(": ") + read[i].error;
                continue;
            }
            for (const QByteArray &part : read[i].parts) {
                if (current.isEmpty() && part.size() >= partBytes) {
                    if (!sink(part))
                        return;
                    continue;
                }
                if (current.isEmpty())
                    current.reserve(std::min(partBytes, std::numeric_limits<qsizetype>::max() / 2) + 64 * 1024);
                appendGrowing(current, part);
                if (current.size() >= partBytes && !sink(std::exchange(current, QByteArray())))
                    return;
            }
        }
    }
    if (!current.isEmpty())
        sink(std::move(current));
}

QByteArray FolderContents::utf8Text(const QString &folder, const QString &label)
{
    bool ok = false;
    const QStringList files = regularFilesUnder(folder, &ok);
    // One buffer of the text's size as the files stand now (their bytes and their blocks'
    // wording), so it never moves while it fills; it grows only for files that grew meanwhile.
    const qsizetype wording = utf8Of(ContentTexts::fileBlock(QString(), QString(), label), false).size();
    const QList<qsizetype> sizes = QtConcurrent::blockingMapped(files, [wording](const QString &path) {
        QT_STATBUF st;
        const QByteArray name = QFile::encodeName(path);
        return wording + name.size() + (QT_STAT(name.constData(), &st) == 0 ? qsizetype(st.st_size) : 0);
    });
    QByteArray text;
    const qsizetype estimate = std::accumulate(sizes.cbegin(), sizes.cend(), qsizetype(0));
    if (estimate > 0) {
        text.reserve(estimate);
        adviseBig(text, 0, text.capacity(), MADV_HUGEPAGE);
    }
    blocks(files, label, false, 4 * 1024 * 1024, [&text](QByteArray part) {
        appendGrowing(text, part);
        return true;
    });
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

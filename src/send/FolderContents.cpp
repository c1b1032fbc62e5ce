#include "send/FolderContents.h"

#include "common/LogCategories.h"
#include "send/ContentTexts.h"
#include "send/DirectoryListing.h"
#include "common/FileText.h"

#include <QDir>
#include <QSet>
#include <QtConcurrent>
#include <algorithm>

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

struct Block
{
    std::optional<QString> text;
    QString error;
};

Block readBlock(const QString &path, const QString &label, bool escaped)
{
    FileText::ReadResult read = FileText::readRegularFile(path);
    if (!read.text)
        return Block{std::nullopt, read.error};
    if (!escaped)
        return Block{ContentTexts::fileBlock(path, *read.text, label), {}};
    QString text;
    ContentTexts::appendJsonEscaped(text, ContentTexts::fileBlockHead(path));
    ContentTexts::appendJsonEscaped(text, *read.text);
    read.text.reset(); // one file's decoded copy at a time, not two
    ContentTexts::appendJsonEscaped(text, ContentTexts::fileBlockTail(label));
    return Block{std::move(text), {}};
}

// The blocks of `files`, in order, appended to `out`. Files are read and encoded several at a
// time, a bounded batch at once so memory holds the result and one batch, never every file twice.
void appendBlocks(QString &out, const QStringList &files, const QString &label, bool escaped)
{
    constexpr qsizetype batchSize = 64;
    for (qsizetype start = 0; start < files.size(); start += batchSize) {
        const QList<Block> blocks =
            QtConcurrent::blockingMapped(files.mid(start, batchSize), [&label, escaped](const QString &path) {
                return readBlock(path, label, escaped);
            });
        qsizetype needed = out.size();
        for (const Block &block : blocks)
            needed += block.text ? block.text->size() : 0;
        if (out.capacity() < needed)
            out.reserve(std::max(needed, out.capacity() + out.capacity() / 2));
        for (qsizetype i = 0; i < blocks.size(); ++i) {
            if (blocks[i].text)
                out += *blocks[i].text;
            else
                qCWarning(lcSend).noquote() << QStringLiteral("Error reading file ") + files[start + i] +
                                                   QStringLiteral(": ") + blocks[i].error;
        }
    }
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

QString FolderContents::text(const QString &folder, const QString &label)
{
    bool ok = false;
    const QStringList files = regularFilesUnder(folder, &ok);
    QString result;
    appendBlocks(result, files, label, false);
    return result;
}

QString FolderContents::pasteScript(const QString &folder, const QString &label, bool appendToEnd)
{
    bool ok = false;
    const QStringList files = regularFilesUnder(folder, &ok);
    QString script = ContentTexts::pasteScriptOpening();
    appendBlocks(script, files, label, true);
    script += ContentTexts::pasteScriptClosing(appendToEnd);
    return script;
}

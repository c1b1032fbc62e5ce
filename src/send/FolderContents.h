#pragma once

#include "common/FileText.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

// The contents of every file under a folder, as one text of file blocks. Runs off the UI thread.
class FolderContents
{
public:
    // The regular files under `folder`, every level, each folder's names in sorted order and a
    // subfolder's files where the subfolder stands. Links are followed, but each real folder is
    // entered once: a link to a folder already entered, or to one that holds `folder`, is passed
    // over. `ok` is false when `folder` itself cannot be listed.
    static QStringList regularFilesUnder(const QString &folder, bool *ok);
    // The same paths as the file system's own bytes, which need not be UTF-8.
    static QList<QByteArray> nativeRegularFilesUnder(const QString &folder, bool *ok);

    // Takes the next part of the text; false ends the walk.
    using Sink = std::function<bool(QByteArray part)>;
    // The file blocks of every readable UTF-8 file, in order, handed to `sink` as UTF-8 parts of
    // about `partBytes` (a bigger file's block is cut too), each ending between two characters;
    // with `escaped` each part is written as the inside of a JSON string literal. The files are
    // read straight from their bytes, several at a time; the text is never decoded to UTF-16.
    // A file that is there but whose text cannot be had (no memory for it, a failed read) stops
    // the walk: the result then says which file and why.
    static FileText::Stop blocks(const QString &folder, const QString &label, bool escaped, qsizetype partBytes,
                                 const Sink &sink);
    // The same for a list of files, given by their native paths.
    static FileText::Stop blocks(const QList<QByteArray> &files, const QString &label, bool escaped,
                                 qsizetype partBytes, const Sink &sink);

    // The file blocks of every readable UTF-8 file, nothing between them; "" when there is none
    // (and when the walk stopped, with `failure` set).
    static QByteArray utf8Text(const QString &folder, const QString &label, FileText::Stop *stop = nullptr);
    static QString text(const QString &folder, const QString &label);
    // The page call that pastes that text, as one script.
    static QString pasteScript(const QString &folder, const QString &label, bool appendToEnd);
};

#pragma once

#include <QString>
#include <QStringList>

// The contents of every file under a folder, as one text of file blocks. Runs off the UI thread.
class FolderContents
{
public:
    // The regular files under `folder`, every level, each folder's names in sorted order and a
    // subfolder's files where the subfolder stands. Links are followed, but never back into a
    // folder that is being walked. `ok` is false when `folder` itself cannot be listed.
    static QStringList regularFilesUnder(const QString &folder, bool *ok);

    // The file blocks of every readable UTF-8 file, nothing between them; "" when there is none.
    static QString text(const QString &folder, const QString &label);
    // The page call that pastes that text, built straight from the files: the text itself is
    // never held whole beside it.
    static QString pasteScript(const QString &folder, const QString &label, bool appendToEnd);
};

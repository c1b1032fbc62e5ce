#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// File names are bytes; most are UTF-8, but not all (a Latin-1 "Résumé", a name from an old
// archive). A name that is not UTF-8 is held in a QString with each byte that does not decode as
// a lone surrogate U+DC80..U+DCFF, so it goes back to the same bytes. Qt's own file classes would
// turn such a name into another one: paths that may hold one are opened through these bytes.
namespace NativeName {

QByteArray encode(const QString &path);
QString decode(const QByteArray &bytes);
// Whether `path` holds bytes that are not UTF-8.
bool hasRawBytes(const QString &path);
// The path with each such byte shown as U+FFFD, for messages and names that must be UTF-8.
QString display(const QString &path);

// How a backup record stores a path that is not UTF-8: "file://" and the percent-encoded bytes,
// which no absolute path starts with. Any other path is stored as it is.
QString toRecordText(const QString &path);
QString fromRecordText(const QString &text);

// The names in `folder` (without "." and ".."), in name order; only sub-folders (never links to
// them) when `foldersOnly`. Empty with `error` set to errno when it cannot be read.
QStringList entries(const QString &folder, bool foldersOnly = false, int *error = nullptr);
// The real path of `path` with every link resolved ("" when it does not exist).
QString canonical(const QString &path);

} // namespace NativeName

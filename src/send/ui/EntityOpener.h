#pragma once

#include <QString>

// Opens a chip's file with the desktop's default program. The path comes from the page, so only
// plain documents are handed over: nothing that would run as a program.
class EntityOpener
{
public:
    enum class Verdict { open, notFound, refused };

    // notFound: empty, relative, or no regular file there; refused: executable or a .desktop file.
    static Verdict check(const QString &path);
    // Shows "File not found: %v" or "Failed to open file: %v" as an error snack bar.
    static void open(const QString &path);
};

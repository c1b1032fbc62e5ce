#pragma once

#include <QString>
#include <QStringList>

// Judges every path that comes from a page or an AI answer before anything is written there. A
// path must be a plain absolute path (no "." or ".." segment, no NUL, no trailing "/") whose names
// show what they are (no control, format or other invisible character, no name ending in a space), is judged
// by where it really leads (its deepest existing ancestor with symbolic links resolved), must
// never lead into the program's data folder, and must lie inside the allowed places, if any.
class PathGuard
{
public:
    enum class Verdict {
        allowed,
        notPlain,
        hiddenCharacter, // a control, format or invisible character, or a name ending in a space
        unresolvable,
        dataFolder,
        outside,
        moved, // at write time: the path no longer leads where it led when it was judged
    };

    // Where a path may lead; an empty scope with `anywhere` allows every place but the data folder.
    struct Scope
    {
        bool anywhere = false;
        QStringList folders; // paths strictly beneath them
        QStringList files;   // exactly these
    };

    static Verdict judge(const QString &path, const Scope &scope);
    static Verdict judgeAnywhere(const QString &path) { return judge(path, Scope{true, {}, {}}); }

    static bool isPlainAbsolute(const QString &path);
    // The verdict on the path's form alone: `notPlain`, `hiddenCharacter` or `allowed`.
    static Verdict judgeForm(const QString &path);
    // C0 and C1 controls, DEL, the line and paragraph separators, every format character (the
    // bidirectional controls and marks, zero-width spaces and joiners, the byte-order mark, tags)
    // and the other code points that draw nothing (variation selectors, fillers):
    // they make a name look like another (a terminal escape, a name broken over two lines,
    // "exe.txt" shown for "txt.exe", "a.txt" shown for "a\u200b.txt"). A zero-width joiner or
    // non-joiner is no such character between letters, where Persian and Indic words need it; a
    // space, or any blank, is one at the end of a name.
    static bool isHiddenCharacter(char32_t c);
    // The path with each such character written out ("\x1b", "\u202e", "a\x20/b"), for messages
    // that name it.
    static QString visible(const QString &path);
    // The deepest existing ancestor with links resolved, followed by the rest of the path; "" when
    // that cannot be known (a dangling link on the way) or the path is not plain.
    static QString resolvedTarget(const QString &path);

    // The path as written, or `target` (where it leads), lies in the program's data folder.
    static bool leadsIntoDataFolder(const QString &path, const QString &target);

    // Why a path was refused, in English for `translate`; "" for `allowed`.
    static QString reasonText(Verdict verdict);
};

#pragma once

#include <QString>

// The desktop Trash as file managers lay it out (freedesktop.org Trash): the home Trash
// ($XDG_DATA_HOME/Trash) for what lies on the home's file system, otherwise the Trash at the top
// of the item's own mount (".Trash/UID" when ".Trash" is a sticky folder, not a link, else
// ".Trash-UID"). A move is a rename into the Trash's "files" folder, so it never copies across
// file systems; where no such Trash can be made there is none, and the caller keeps the item.
class Trash
{
public:
    // A place reserved in a Trash: the ".trashinfo" is written first (exclusively), so the name is
    // ours before anything is moved.
    struct Slot
    {
        QString files; // where the item goes: <trash>/files/NAME
        QString info;  // its record: <trash>/info/NAME.trashinfo
        bool isValid() const { return !files.isEmpty(); }
    };

    // Reserves the place `path` would take in its Trash; an invalid slot (with `why` set) when
    // that Trash cannot be made or used.
    static Slot reserve(const QString &path, QString *why = nullptr);
    // Gives back a reservation that was not used (its record only; never the item).
    static void release(const Slot &slot);
    // The home Trash ($XDG_DATA_HOME/Trash), whether or not it exists.
    static QString homeFolder();
    // The Trash that `reserve` would use for `path`, when it exists ("" otherwise); nothing is made.
    static QString existingFolderFor(const QString &path);
    // Whether `path` is an entry of a Trash's "files" folder as `reserve` makes them.
    static bool holds(const QString &path);
};

#pragma once

#include <QString>

// The program's data folder: "tavrelune" inside the user's Documents folder.
class DataFolder
{
public:
    // The folder itself, created with its parents when missing. Empty (with `error` set) when the
    // Documents folder cannot be found or the folder cannot be created.
    static QString root(QString *error = nullptr);

    // The path of `name` in the data folder; the folder is created, the file is not.
    static QString file(const QString &name, QString *error = nullptr);
};

// The shared name used by every store.
inline QString appDataFile(const QString &name, QString *error = nullptr)
{
    return DataFolder::file(name, error);
}

#pragma once

#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

// The folder picker and the multiple-file picker: every file dialog the program opens is made here.
// Each opens without waiting and calls back only when the user picked something. Tests install
// their own.
struct PathPickers
{
    using FolderPicked = std::function<void(const QString &folder)>;
    using FilesPicked = std::function<void(const QStringList &files)>;

    std::function<void(QWidget *parent, FolderPicked onPicked)> pickFolder;
    std::function<void(QWidget *parent, const QString &title, FilesPicked onPicked)> pickFiles;

    // The desktop's file dialogs.
    static PathPickers native();
    // The installed pickers, or the native ones.
    static PathPickers current();
    static void setForTesting(std::optional<PathPickers> pickers);
};

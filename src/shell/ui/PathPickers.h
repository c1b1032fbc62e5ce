#pragma once

#include <QStringList>
#include <functional>

class QWidget;

// The folder picker and the multiple-file picker: every file dialog the program opens is made here.
// Each opens without waiting and calls back only when the user picked something. The program hands
// the desktop's pickers to the screens that pick paths; tests hand their own.
struct PathPickers
{
    using FolderPicked = std::function<void(const QString &folder)>;
    using FilesPicked = std::function<void(const QStringList &files)>;

    std::function<void(QWidget *parent, FolderPicked onPicked)> pickFolder;
    std::function<void(QWidget *parent, const QString &title, FilesPicked onPicked)> pickFiles;

    // The desktop's file dialogs.
    static PathPickers native();
};

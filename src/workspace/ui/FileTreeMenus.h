#pragma once

#include <QList>
#include <QPoint>
#include <QString>

class QMenu;
class QWidget;

// The right-click menus of the project tree. Each entry returns its value; the handlers act on it.
class FileTreeMenus
{
public:
    struct Entry
    {
        QString value;
        QString label; // English; translated when the menu is built
        QString icon;  // Material icon name
    };

    static QList<Entry> fileMenuEntries();
    // "Delete Project" comes last, only for a project folder of the active workspace.
    static QList<Entry> folderMenuEntries(bool isProjectFolder);

    // Open at the pointer and return at once; the menu deletes itself when it closes.
    static QMenu *fileRowMenu(QWidget *parent, const QString &path, const QPoint &globalPos);
    static QMenu *folderRowMenu(QWidget *parent, const QString &path, const QPoint &globalPos);

    static void handleFileMenuChoice(const QString &value, const QString &path);
    // Acts only while signed in.
    static void handleFolderMenuChoice(const QString &value, const QString &path);
};

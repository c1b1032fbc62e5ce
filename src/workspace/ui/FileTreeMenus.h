#pragma once

#include <QList>
#include <QPoint>
#include <QString>

class QMenu;
class QWidget;
class SendActions;

// The right-click menus of the project tree. Each entry returns its value; the handlers act on it,
// sending through `send`.
class FileTreeMenus
{
public:
    explicit FileTreeMenus(SendActions &send) : m_send(send) {}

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
    QMenu *fileRowMenu(QWidget *parent, const QString &path, const QPoint &globalPos) const;
    QMenu *folderRowMenu(QWidget *parent, const QString &path, const QPoint &globalPos) const;

    void handleFileMenuChoice(const QString &value, const QString &path) const;
    // Acts only while signed in.
    void handleFolderMenuChoice(const QString &value, const QString &path) const;

private:
    SendActions &m_send;
};

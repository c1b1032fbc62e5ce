#pragma once

#include "shell/ui/PathPickers.h"

#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;
class QScrollArea;
class QToolButton;

// The page the path editors are built on (an allowed-path set, a backup path option): a title field
// and the folders and files picked, with Add Folder, Add File and Save Changes in its header.
// Nothing is kept until Save Changes; what a save checks and stores is the owner's.
class PathListEditor : public QWidget
{
    Q_OBJECT
public:
    // What an edited entry holds.
    struct Entry
    {
        QString title;
        QStringList folders;
        QStringList files;
    };
    // What each editor keeps of its own.
    struct Options
    {
        // The entry edited; none when adding one.
        std::optional<Entry> edited;
        std::function<QToolButton *(QWidget *page)> backButton;
        std::function<void()> onSave;
        QString deleteIcon;
        // Section headings bold, or in the small field-label text.
        bool boldHeadings = true;
        // "No paths selected yet" centred in the page, or faded at its top.
        bool centredPlaceholder = true;
        // A folder kept exactly as picked, or normalised as a file is.
        bool foldersAsPicked = false;
        // Asked about each picked path that is not listed yet; false keeps it out (the owner says why).
        std::function<bool(const QString &path, bool isFolder)> accepts;
    };

    // `pickers` open the folder and file dialogs of Add Folder and Add File.
    PathListEditor(Options options, PathPickers pickers, QWidget *parent = nullptr);

    QLineEdit *titleField() const { return m_title; }
    QToolButton *saveButton() const { return m_save; }
    const QStringList &folders() const { return m_folders; }
    const QStringList &files() const { return m_files; }
    // A title that is not blank, and at least one path.
    bool canSave() const;

    // Through the pickers; a path already listed is not added again.
    void pickFolder();
    void pickFiles();
    void addFolder(const QString &folder);
    void addFiles(const QStringList &files);

private:
    void rebuild();
    std::function<bool(const QString &)> accepting(bool isFolder) const;

    Options m_options;
    const PathPickers m_pickers;
    QStringList m_folders;
    QStringList m_files;
    QLineEdit *m_title = nullptr;
    QToolButton *m_save = nullptr;
    QScrollArea *m_scroll = nullptr;
};

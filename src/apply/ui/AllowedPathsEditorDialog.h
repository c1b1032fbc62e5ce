#pragma once

#include "apply/AllowedPathSet.h"

#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;
class QScrollArea;
class QToolButton;

// The page that adds an allowed-path set or edits one: a title, folders and files. Nothing is
// stored before "Save Changes"; the back arrow discards the edits.
class AllowedPathsEditorDialog : public QWidget
{
    Q_OBJECT
public:
    // `onSaved` gets the settings once the set is in them.
    AllowedPathsEditorDialog(const std::optional<AllowedPathSet> &edited, std::function<void()> onSaved,
                             QWidget *parent = nullptr);

    QLineEdit *titleField() const { return m_title; }
    QToolButton *saveButton() const { return m_save; }
    const QStringList &folders() const { return m_folders; }
    const QStringList &files() const { return m_files; }
    bool canSave() const;

    void pickAllowedFolder();
    void pickAllowedFiles();
    // What the pickers hand back; a path already listed is not added again.
    void addFolder(const QString &folder);
    void addFiles(const QStringList &files);
    void saveAllowedPathSet();

private:
    void rebuild();

    std::optional<AllowedPathSet> m_edited;
    std::function<void()> m_onSaved;
    QStringList m_folders;
    QStringList m_files;
    QLineEdit *m_title = nullptr;
    QToolButton *m_save = nullptr;
    QScrollArea *m_scroll = nullptr;
};

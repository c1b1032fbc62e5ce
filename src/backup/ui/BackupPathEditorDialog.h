#pragma once

#include "backup/BackupPathOption.h"

#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;
class QScrollArea;
class QToolButton;

// The page that adds a backup path option or edits one: a title and the folders and files it
// backs up. The option is stored only by "Save Changes".
class BackupPathEditorDialog : public QWidget
{
    Q_OBJECT
public:
    // `onSaved` is the Backup Paths screen's save-and-reload.
    BackupPathEditorDialog(const std::optional<BackupPathOption> &edited, std::function<void()> onSaved,
                           QWidget *parent = nullptr);

    QLineEdit *titleField() const { return m_title; }
    QToolButton *saveButton() const { return m_save; }
    QStringList folders() const { return m_folders; }
    QStringList files() const { return m_files; }
    bool canSave() const;

    // What the pickers hand back; a path already listed is not added again.
    void addFolder(const QString &path);
    void addFiles(const QStringList &paths);
    void save();

private:
    void pickFolder();
    void pickFiles();
    void rebuild();

    std::optional<BackupPathOption> m_edited;
    std::function<void()> m_onSaved;
    QStringList m_folders;
    QStringList m_files;
    QLineEdit *m_title = nullptr;
    QToolButton *m_save = nullptr;
    QScrollArea *m_scroll = nullptr;
};

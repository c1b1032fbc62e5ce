#include "apply/ui/AllowedPathsEditorDialog.h"

#include "apply/InsertSettingsStore.h"
#include "apply/ui/InsertSettingsUi.h"
#include "apply/ui/PathPickers.h"
#include "backup/ui/BackupUiKit.h"
#include "common/LocalTime.h"
#include "common/PathRules.h"
#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/Navigator.h"
#include "shell/ui/SnackBar.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

AllowedPathsEditorDialog::AllowedPathsEditorDialog(const std::optional<AllowedPathSet> &edited,
                                                   std::function<void()> onSaved, QWidget *parent)
    : QWidget(parent), m_edited(edited), m_onSaved(std::move(onSaved))
{
    setObjectName(QStringLiteral("allowedPathsEditor"));
    if (edited) {
        m_folders = edited->allowedFolders;
        m_files = edited->allowedFilesPaths;
    }
    QToolButton *addFolder = InsertSettingsUi::iconButton(
        InsertSettingsUi::kAddFolderIcon, translate(QStringLiteral("Add Folder")), [this] { pickAllowedFolder(); },
        "addFolder");
    QToolButton *addFile = InsertSettingsUi::iconButton(
        InsertSettingsUi::kAddFileIcon, translate(QStringLiteral("Add File")), [this] { pickAllowedFiles(); },
        "addFile");
    m_save = InsertSettingsUi::iconButton(
        InsertSettingsUi::kSaveIcon, translate(QStringLiteral("Save Changes")), [this] { saveAllowedPathSet(); },
        "saveChanges");
    QWidget *header =
        UiKit::dialogHeaderBar(InsertSettingsUi::backButton(this),
                               BackupUi::pageTitle(translate(edited ? QStringLiteral("Edit Allowed Paths")
                                                                    : QStringLiteral("Add Allowed Paths"))),
                               {addFolder, addFile, m_save});

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    m_title = new QLineEdit(edited ? edited->title : QString(), body);
    m_title->setObjectName(QStringLiteral("setTitle"));
    connect(m_title, &QLineEdit::textChanged, this, &AllowedPathsEditorDialog::rebuild);
    column->addWidget(BackupUi::fieldLabel(translate(QStringLiteral("Title"))));
    column->addWidget(m_title);
    m_scroll = BackupUi::bodyScroll();
    column->addWidget(m_scroll, 1);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(UiKit::dialogFrame(header, body));
    rebuild();
}

bool AllowedPathsEditorDialog::canSave() const
{
    return !m_title->text().trimmed().isEmpty() && !(m_folders.isEmpty() && m_files.isEmpty());
}

void AllowedPathsEditorDialog::pickAllowedFolder()
{
    QPointer<AllowedPathsEditorDialog> self(this);
    PathPickers::current().pickFolder(this, [self](const QString &folder) {
        if (self)
            self->addFolder(folder);
    });
}

void AllowedPathsEditorDialog::pickAllowedFiles()
{
    QPointer<AllowedPathsEditorDialog> self(this);
    PathPickers::current().pickFiles(this, translate(QStringLiteral("Select Files")), [self](const QStringList &files) {
        if (self)
            self->addFiles(files);
    });
}

void AllowedPathsEditorDialog::addFolder(const QString &folder)
{
    // Kept as the picker gave it.
    if (folder.isEmpty() || m_folders.contains(folder))
        return;
    m_folders.append(folder);
    rebuild();
}

void AllowedPathsEditorDialog::addFiles(const QStringList &files)
{
    for (const QString &file : files) {
        if (file.isEmpty())
            continue;
        const QString path = PathRules::normalize(file);
        if (!m_files.contains(path))
            m_files.append(path);
    }
    rebuild();
}

void AllowedPathsEditorDialog::rebuild()
{
    const ThemeData &t = Theme::current();
    const bool saveable = canSave();
    m_save->setEnabled(saveable);
    QColor saveColour = t.iconColor;
    if (!saveable)
        saveColour.setAlphaF(0.5f);
    UiKit::setIconButtonIcon(m_save, InsertSettingsUi::kSaveIcon, saveColour);

    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, UiMetrics::px(8), 0, 0);
    auto section = [&](const QString &heading, QStringList *paths) {
        if (paths->isEmpty())
            return;
        column->addWidget(BackupUi::heading(heading));
        for (const QString &path : std::as_const(*paths)) {
            auto *row = new QHBoxLayout;
            row->addWidget(BackupUi::valueText(path), 1);
            row->addWidget(InsertSettingsUi::iconButton(
                InsertSettingsUi::kDeleteIcon, QString(),
                [this, paths, path] {
                    paths->removeAll(path);
                    rebuild();
                },
                "removePath"));
            column->addLayout(row);
        }
    };
    section(translate(QStringLiteral("Selected Folders")), &m_folders);
    section(translate(QStringLiteral("Selected Files")), &m_files);
    if (m_folders.isEmpty() && m_files.isEmpty()) {
        UiKit::TextOptions centred;
        centred.alignment = Qt::AlignCenter;
        QLabel *none = UiKit::themedText(translate(QStringLiteral("No paths selected yet")), centred);
        none->setObjectName(QStringLiteral("noPaths"));
        column->addWidget(none, 1);
    } else {
        column->addStretch(1);
    }
    BackupUi::replaceBody(m_scroll, list);
}

void AllowedPathsEditorDialog::saveAllowedPathSet()
{
    const QString title = m_title->text().trimmed();
    if (title.isEmpty()) {
        showErrorSnackBar(translate(QStringLiteral("Title cannot be empty")));
        return;
    }
    if (m_folders.isEmpty() && m_files.isEmpty()) {
        showErrorSnackBar(translate(QStringLiteral("Please select at least one folder or file")));
        return;
    }
    InsertSettings *settings = InsertSettingsStore::insertSettings();
    if (!settings)
        return;
    AllowedPathSet set;
    set.id = m_edited ? m_edited->id : LocalTime::now().msecsSinceEpoch();
    set.title = title;
    set.allowedFolders = m_folders;
    set.allowedFilesPaths = m_files;
    // An edited set keeps the tabs bound to it now, not those of when the editor opened.
    if (m_edited) {
        const AllowedPathSet *current = settings->find(m_edited->id);
        set.browserIdUsingThis = current ? current->browserIdUsingThis : m_edited->browserIdUsingThis;
    }
    settings->putAllowedPathSet(set);
    if (m_onSaved)
        m_onSaved();
    if (Navigator *navigator = navigatorOf(this))
        navigator->remove(this);
}

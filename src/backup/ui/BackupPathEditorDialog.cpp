#include "backup/ui/BackupPathEditorDialog.h"

#include "backup/BackupPathStore.h"
#include "backup/ui/BackupUiKit.h"
#include "common/PathRules.h"
#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/Navigator.h"
#include "shell/ui/SnackBar.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kSaveIcon = QStringLiteral("save");

void addPath(QStringList *list, const QString &chosen)
{
    if (chosen.isEmpty())
        return;
    const QString path = PathRules::normalize(chosen);
    if (!list->contains(path))
        list->append(path);
}
} // namespace

BackupPathEditorDialog::BackupPathEditorDialog(const std::optional<BackupPathOption> &edited,
                                               std::function<void()> onSaved, QWidget *parent)
    : QWidget(parent), m_edited(edited), m_onSaved(std::move(onSaved))
{
    setObjectName(QStringLiteral("backupPathEditor"));
    if (edited) {
        m_folders = edited->allowed_folders;
        m_files = edited->allowed_files;
    }
    QToolButton *addFolder = UiKit::compactIconButton(
        QStringLiteral("create_new_folder"), [this] { pickFolder(); }, translate(QStringLiteral("Add Folder")));
    QToolButton *addFile = UiKit::compactIconButton(
        QStringLiteral("note_add"), [this] { pickFiles(); }, translate(QStringLiteral("Add File")));
    m_save = UiKit::compactIconButton(
        kSaveIcon, [this] { save(); }, translate(QStringLiteral("Save Changes")));
    m_save->setObjectName(QStringLiteral("saveChanges"));
    QWidget *header =
        UiKit::dialogHeaderBar(UiKit::closeButton(nullptr, QStringLiteral("arrow_back")),
                               BackupUi::pageTitle(translate(edited ? QStringLiteral("Edit Allowed Paths")
                                                                    : QStringLiteral("Add Allowed Paths"))),
                               {addFolder, addFile, m_save});

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(BackupUi::fieldLabel(translate(QStringLiteral("Title"))));
    m_title = new QLineEdit(edited ? edited->title : QString(), body);
    connect(m_title, &QLineEdit::textChanged, this, &BackupPathEditorDialog::rebuild);
    column->addWidget(m_title);
    m_scroll = BackupUi::bodyScroll();
    column->addWidget(m_scroll, 1);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(UiKit::dialogFrame(header, body));
    rebuild();
}

bool BackupPathEditorDialog::canSave() const
{
    return !m_title->text().trimmed().isEmpty() && !(m_folders.isEmpty() && m_files.isEmpty());
}

void BackupPathEditorDialog::addFolder(const QString &path)
{
    addPath(&m_folders, path);
    rebuild();
}

void BackupPathEditorDialog::addFiles(const QStringList &paths)
{
    for (const QString &path : paths)
        addPath(&m_files, path);
    rebuild();
}

void BackupPathEditorDialog::pickFolder()
{
    auto *picker = new QFileDialog(this);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->setFileMode(QFileDialog::Directory);
    picker->setOption(QFileDialog::ShowDirsOnly);
    connect(picker, &QFileDialog::fileSelected, this, &BackupPathEditorDialog::addFolder);
    picker->open();
}

void BackupPathEditorDialog::pickFiles()
{
    auto *picker = new QFileDialog(this, translate(QStringLiteral("Select Files")));
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->setFileMode(QFileDialog::ExistingFiles);
    connect(picker, &QFileDialog::filesSelected, this, &BackupPathEditorDialog::addFiles);
    picker->open();
}

void BackupPathEditorDialog::rebuild()
{
    const ThemeData &t = Theme::current();
    const bool saveable = canSave();
    m_save->setEnabled(saveable);
    QColor saveColor = t.iconColor;
    if (!saveable)
        saveColor.setAlphaF(0.5f);
    UiKit::setIconButtonIcon(m_save, kSaveIcon, saveColor);

    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, UiMetrics::px(8), 0, 0);
    auto section = [&](const char *heading, QStringList *paths) {
        if (paths->isEmpty())
            return;
        column->addWidget(BackupUi::fieldLabel(translate(QLatin1String(heading))));
        for (const QString &path : std::as_const(*paths)) {
            auto *row = new QHBoxLayout;
            row->addWidget(BackupUi::valueText(path), 1);
            QToolButton *remove = UiKit::compactIconButton(BackupUi::kDeleteIcon, [this, paths, path] {
                paths->removeAll(path);
                rebuild();
            });
            remove->setObjectName(QStringLiteral("removePath"));
            row->addWidget(remove);
            column->addLayout(row);
        }
    };
    section("Selected Folders", &m_folders);
    section("Selected Files", &m_files);
    if (m_folders.isEmpty() && m_files.isEmpty()) {
        UiKit::TextOptions faded;
        faded.color = t.textColor;
        faded.color->setAlphaF(0.6f);
        column->addWidget(UiKit::themedText(translate(QStringLiteral("No paths selected yet")), faded));
    }
    column->addStretch(1);
    BackupUi::replaceBody(m_scroll, list);
}

void BackupPathEditorDialog::save()
{
    const BackupPathOption *edited = m_edited ? &*m_edited : nullptr;
    const QString message = BackupPathStore::putEditedOption(edited, m_title->text(), m_folders, m_files);
    if (!message.isEmpty()) {
        showErrorSnackBar(message);
        return;
    }
    if (m_onSaved)
        m_onSaved();
    closeTopRoute(this);
}

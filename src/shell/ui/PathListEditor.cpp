#include "shell/ui/PathListEditor.h"

#include "common/PathRules.h"
#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kSaveIcon = QStringLiteral("save");

QToolButton *headerButton(const QString &icon, const QString &tooltip, std::function<void()> onPressed,
                          const QString &name)
{
    QToolButton *button = UiKit::compactIconButton(icon, std::move(onPressed), tooltip);
    button->setObjectName(name);
    return button;
}

// True when `chosen` was not listed yet and `accepts` (when set) takes it.
bool addPath(QStringList *list, const QString &chosen, bool normalise,
             const std::function<bool(const QString &)> &accepts)
{
    if (chosen.isEmpty())
        return false;
    const QString path = normalise ? PathRules::normalize(chosen) : chosen;
    if (list->contains(path) || (accepts && !accepts(path)))
        return false;
    list->append(path);
    return true;
}
} // namespace

PathListEditor::PathListEditor(Options options, PathPickers pickers, QWidget *parent)
    : QWidget(parent), m_options(std::move(options)), m_pickers(std::move(pickers))
{
    if (m_options.edited) {
        m_folders = m_options.edited->folders;
        m_files = m_options.edited->files;
    }
    QToolButton *addFolder = headerButton(
        QStringLiteral("create_new_folder"), translate(QStringLiteral("Add Folder")), [this] { pickFolder(); },
        QStringLiteral("addFolder"));
    QToolButton *addFile = headerButton(
        QStringLiteral("note_add"), translate(QStringLiteral("Add File")), [this] { pickFiles(); },
        QStringLiteral("addFile"));
    m_save = headerButton(
        kSaveIcon, translate(QStringLiteral("Save Changes")),
        [this] {
            if (m_options.onSave)
                m_options.onSave();
        },
        QStringLiteral("saveChanges"));
    QWidget *header =
        UiKit::dialogHeaderBar(m_options.backButton ? m_options.backButton(this) : nullptr,
                               UiKit::pageTitle(translate(m_options.edited ? QStringLiteral("Edit Allowed Paths")
                                                                           : QStringLiteral("Add Allowed Paths"))),
                               {addFolder, addFile, m_save});

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    m_title = new QLineEdit(m_options.edited ? m_options.edited->title : QString(), body);
    m_title->setObjectName(QStringLiteral("setTitle"));
    connect(m_title, &QLineEdit::textChanged, this, &PathListEditor::rebuild);
    QLabel *titleLabel = UiKit::fieldLabel(translate(QStringLiteral("Title")));
    titleLabel->setBuddy(m_title);
    m_title->setAccessibleName(titleLabel->text());
    column->addWidget(titleLabel);
    column->addWidget(m_title);
    m_scroll = UiKit::bodyScroll();
    column->addWidget(m_scroll, 1);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(UiKit::dialogFrame(header, body));
    rebuild();
}

bool PathListEditor::canSave() const
{
    return !m_title->text().trimmed().isEmpty() && !(m_folders.isEmpty() && m_files.isEmpty());
}

void PathListEditor::pickFolder()
{
    QPointer<PathListEditor> self(this);
    m_pickers.pickFolder(this, [self](const QString &folder) {
        if (self)
            self->addFolder(folder);
    });
}

void PathListEditor::pickFiles()
{
    QPointer<PathListEditor> self(this);
    m_pickers.pickFiles(this, translate(QStringLiteral("Select Files")), [self](const QStringList &files) {
        if (self)
            self->addFiles(files);
    });
}

std::function<bool(const QString &)> PathListEditor::accepting(bool isFolder) const
{
    if (!m_options.accepts)
        return {};
    return [this, isFolder](const QString &path) { return m_options.accepts(path, isFolder); };
}

void PathListEditor::addFolder(const QString &folder)
{
    if (addPath(&m_folders, folder, !m_options.foldersAsPicked, accepting(true)))
        rebuild();
}

void PathListEditor::addFiles(const QStringList &files)
{
    bool added = false;
    for (const QString &file : files)
        added = addPath(&m_files, file, true, accepting(false)) || added;
    if (added)
        rebuild();
}

void PathListEditor::rebuild()
{
    const ThemeData &t = Theme::current();
    const bool saveable = canSave();
    m_save->setEnabled(saveable);
    QColor saveColour = t.iconColor;
    if (!saveable)
        saveColour.setAlphaF(0.5f);
    UiKit::setIconButtonIcon(m_save, kSaveIcon, saveColour);

    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, UiMetrics::px(8), 0, 0);
    auto section = [&](const QString &heading, QStringList *paths) {
        if (paths->isEmpty())
            return;
        column->addWidget(m_options.boldHeadings ? UiKit::heading(heading) : UiKit::fieldLabel(heading));
        for (const QString &path : std::as_const(*paths)) {
            auto *row = new QHBoxLayout;
            row->addWidget(UiKit::pathText(path), 1);
            QToolButton *remove = UiKit::compactIconButton(m_options.deleteIcon, [this, paths, path] {
                paths->removeAll(path);
                rebuild();
            });
            remove->setObjectName(QStringLiteral("removePath"));
            UiKit::setShortName(remove, UiKit::entryName(translate(QStringLiteral("Remove")), path, true));
            row->addWidget(remove);
            column->addLayout(row);
        }
    };
    section(translate(QStringLiteral("Selected Folders")), &m_folders);
    section(translate(QStringLiteral("Selected Files")), &m_files);
    const bool empty = m_folders.isEmpty() && m_files.isEmpty();
    if (empty) {
        UiKit::TextOptions style;
        if (m_options.centredPlaceholder) {
            style.alignment = Qt::AlignCenter;
        } else {
            style.color = t.textColor;
            style.color->setAlphaF(0.6f);
        }
        QLabel *none = UiKit::themedText(translate(QStringLiteral("No paths selected yet")), style);
        none->setObjectName(QStringLiteral("noPaths"));
        column->addWidget(none, m_options.centredPlaceholder ? 1 : 0);
    }
    if (!empty || !m_options.centredPlaceholder)
        column->addStretch(1);
    UiKit::replaceBody(m_scroll, list);
}

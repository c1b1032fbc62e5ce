#include "workspace/ui/ProjectsPanel.h"

#include "common/LogCategories.h"
#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/FlowRowLayout.h"
#include "shell/ui/GlobalKeys.h"
#include "shell/ui/HomeMessageDialog.h"
#include "shell/ui/LiveAppearance.h"
#include "shell/ui/Navigator.h"
#include "shell/ui/SnackBar.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"
#include "workspace/ProjectTreeModel.h"
#include "workspace/ProjectsPanelState.h"
#include "workspace/ui/EditWorkspacesScreen.h"
#include "workspace/ui/ExtensionManagerScreen.h"
#include "workspace/ui/ProjectFileTree.h"
#include "workspace/ui/ProjectOrderScreen.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

ProjectsPanel::ProjectsPanel(DriveWatcher &watcher, SendActions &send, PathPickers pickers, double width, double height,
                             QWidget *parent)
    : QWidget(parent), m_state(new ProjectsPanelState(watcher, this)), m_pickers(std::move(pickers)), m_width(width),
      m_height(height)
{
    setObjectName(QStringLiteral("projectsPanel"));
    GlobalKeys::set(GlobalKeys::projectsPanel, this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new QScrollArea(this);
    m_header->setObjectName(QStringLiteral("projectsPanelHeader"));
    m_header->setFrameShape(QFrame::NoFrame);
    m_header->setWidgetResizable(true);
    // The buttons wrap onto more rows rather than going off the side.
    m_header->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_header->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_header->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_header->setFocusPolicy(Qt::NoFocus); // its buttons are the stops
    column->addWidget(m_header);

    m_tree = new ProjectFileTree(m_state->treeModel(), send, this);
    column->addWidget(m_tree, 1);

    UiKit::TextOptions centred;
    centred.elide = true;
    centred.alignment = Qt::AlignCenter;
    m_empty = UiKit::themedText(translate(QStringLiteral("No projects found")), centred, this);
    m_empty->setObjectName(QStringLiteral("noProjectsLabel"));
    column->addWidget(m_empty, 1);

    connect(m_state, &ProjectsPanelState::changed, this, &ProjectsPanel::rebuild);
    connect(m_state, &ProjectsPanelState::saveFailed, this, [](const QString &message) { showErrorSnackBar(message); });
    // The header is built again in the new language or theme; the tree and its expansion stay.
    LiveAppearance::onLanguageChange(this, [this] {
        m_empty->setText(translate(QStringLiteral("No projects found")));
        rebuild();
    });
    LiveAppearance::onAppearanceChange(this, [this] { rebuild(); });
    rebuild();
    QTimer::singleShot(0, m_state, &ProjectsPanelState::init);
}

ProjectsPanel::~ProjectsPanel() = default;

QSize ProjectsPanel::sizeHint() const
{
    return {qRound(m_width), qRound(m_height)};
}

void ProjectsPanel::resizeEvent(QResizeEvent *event)
{
    // The home layout places the panel by geometry; its size is the panel's size.
    m_width = width();
    m_height = height();
    QWidget::resizeEvent(event);
    fitHeader();
}

void ProjectsPanel::fitHeader()
{
    auto *row = m_header->widget();
    if (!row)
        return;
    auto *flow = static_cast<FlowRowLayout *>(row->layout());
    // In the narrowest panel a button keeps its whole width; the margins give way.
    const int button = Theme::current().iconSize + UiMetrics::px(12);
    const int spare = qMax(0, width() - button);
    flow->setContentsMargins(qMin(UiMetrics::px(16), spare / 2), 0, qMin(UiMetrics::px(8), spare / 2), 0);
    // As tall as its rows, but never more than half the panel: past that the header scrolls.
    const int oneRow = UiMetrics::px(UiMetrics::size50);
    const int cap = qMax(oneRow, height() / 2);
    m_header->setFixedHeight(qMin(flow->heightForWidth(width()), cap));
}

void ProjectsPanel::updatePanelSize(double width, double height)
{
    m_width = width;
    m_height = height;
    updateGeometry();
    rebuild();
}

QWidget *ProjectsPanel::buildHeaderRow()
{
    const WorkspacePtr workspace = m_state->activeWorkspace();
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("projectsPanelHeaderRow"));
    auto *layout = new FlowRowLayout(row);
    layout->setContentsMargins(UiMetrics::px(16), 0, UiMetrics::px(8), 0);
    layout->setSpacing(UiMetrics::px(2));
    layout->setMinimumRowHeight(UiMetrics::px(UiMetrics::size50));

    UiKit::TextOptions titleStyle;
    titleStyle.elide = true;
    QFont bold = Theme::current().bodyLarge;
    bold.setBold(true);
    titleStyle.font = bold;
    const QString label = workspace ? workspace->label : QString();
    QLabel *title = UiKit::themedText(label, titleStyle, row);
    title->setObjectName(QStringLiteral("workspaceLabel"));
    UiKit::withStyledTooltip(title, label);
    // A short name shows whole while the buttons fit beside it; a long one is cut, and in a
    // narrow panel the buttons wrap below it.
    FlowRowLayout::Options titleOptions;
    titleOptions.stretch = 1;
    titleOptions.minimumWidth = FlowRowLayout::textWidthUpTo(title, 0.5);
    titleOptions.aloneWhenWrapped = true;
    layout->addWidget(title, titleOptions);

    const auto button = [&](const char *name, const QString &icon, const QString &tooltip,
                            std::function<void()> onPressed) {
        QToolButton *b = UiKit::compactIconButton(icon, std::move(onPressed), tooltip, row);
        b->setObjectName(QString::fromLatin1(name));
        layout->addWidget(b, FlowRowLayout::Options{});
    };
    QPointer<ProjectsPanel> self(this);
    const auto open = [self](void (ProjectsPanel::*screen)()) {
        return [self, screen] {
            if (self)
                (self->*screen)();
        };
    };
    if (workspace && workspace->importedProjectFolderPaths.size() > 1)
        button("reorderButton", QStringLiteral("reorder"), translate(QStringLiteral("Reorder")),
               open(&ProjectsPanel::openProjectOrder));
    button("extensionManagerButton", QStringLiteral("extension"),
           translate(QStringLiteral("Set extension can be scrolled to")), open(&ProjectsPanel::openExtensionManager));
    button("editWorkspacesButton", QStringLiteral("workspaces"), translate(QStringLiteral("Edit Workspaces")),
           open(&ProjectsPanel::openEditWorkspaces));
    button("addFolderButton", QStringLiteral("create_new_folder"), translate(QStringLiteral("Add Folder")), [self] {
        if (self)
            self->addProjectFolder();
    });
    return row;
}

void ProjectsPanel::rebuild()
{
    qCDebug(lcWorkspace).noquote() << QStringLiteral("workspace rebuild");
    const bool loading = m_state->loading();
    if (loading && m_header->isVisible() && m_header->widget()) {
        if (const UiKit::FocusSpot spot = UiKit::focusSpotIn(m_header->widget()); spot.index >= 0)
            m_headerFocus = spot;
    }
    m_header->setVisible(!loading);
    m_tree->setVisible(false);
    m_empty->setVisible(false);
    if (loading)
        return;
    qCDebug(lcWorkspace).noquote() << QStringLiteral("! left width ") + QString::number(m_width);

    UiKit::FocusSpot spot = std::exchange(m_headerFocus, {});
    if (spot.index < 0 && m_header->widget())
        spot = UiKit::focusSpotIn(m_header->widget());
    m_header->setWidget(buildHeaderRow()); // the old row is deleted by the scroll area
    // New buttons would come last in Tab order, after the browser: they go where the row is.
    QWidget *previous = m_header;
    for (QWidget *button : m_header->widget()->findChildren<QWidget *>()) {
        if (button->focusPolicy() & Qt::TabFocus) {
            QWidget::setTabOrder(previous, button);
            previous = button;
        }
    }
    UiKit::restoreFocus(spot, m_header->widget());
    fitHeader();

    const WorkspacePtr workspace = m_state->activeWorkspace();
    const bool hasProjects = workspace && !workspace->importedProjectFolderPaths.isEmpty();
    m_tree->setVisible(hasProjects);
    m_empty->setVisible(!hasProjects);
    m_tree->viewport()->update();
}

void ProjectsPanel::addProjectFolder()
{
    QPointer<ProjectsPanel> self(this);
    m_pickers.pickFolder(this, [self](const QString &folder) {
        if (self)
            self->addProjectFolderAt(folder);
    });
}

void ProjectsPanel::addProjectFolderAt(const QString &path)
{
    if (path.isEmpty())
        return;
    const ProjectsPanelState::AddResult result = m_state->addProjectFolder(path);
    if (result.added) {
        // The header the picker was opened from is built again: the new project's row takes the
        // keys, also when the picker is still open and hands them back as it closes.
        const QModelIndex row = m_tree->treeModel()->indexForPath(path);
        if (row.isValid()) {
            m_tree->setCurrentIndex(row);
            m_tree->setFocus(Qt::OtherFocusReason);
        }
    } else if (!result.title.isEmpty()) { // a failed save has shown its snack bar
        showHomeMessageDialog(result.title, result.message);
    }
}

void ProjectsPanel::deleteProject(const QString &path)
{
    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("confirmDeleteProject"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->setWindowTitle(translate(QStringLiteral("Delete Project")));
    auto *column = new QVBoxLayout(dialog);
    const int pad = UiMetrics::px(24);
    column->setContentsMargins(pad, pad, pad, UiMetrics::px(16));
    column->setSpacing(UiMetrics::px(16));
    UiKit::TextOptions titleStyle;
    titleStyle.font = Theme::current().titleMedium;
    column->addWidget(UiKit::themedText(translate(QStringLiteral("Delete Project")), titleStyle, dialog));
    column->addWidget(UiKit::themedText(translate(QStringLiteral("Are you sure?")), {}, dialog));
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *cancel = new QPushButton(translate(QStringLiteral("Cancel")), dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto *remove = new QPushButton(translate(QStringLiteral("Delete")), dialog);
    remove->setObjectName(QStringLiteral("deleteButton"));
    // Enter and Escape both keep the project.
    cancel->setDefault(true);
    remove->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(remove, &QPushButton::clicked, dialog, &QDialog::accept);
    row->addWidget(cancel);
    row->addWidget(remove);
    column->addLayout(row);
    connect(dialog, &QDialog::accepted, this, [this, path] { m_state->deleteProject(path); });
    dialog->open();
    cancel->setFocus(Qt::OtherFocusReason);
}

void ProjectsPanel::reloadActiveWorkspace()
{
    m_state->reloadActiveWorkspace();
}

void ProjectsPanel::openProjectOrder()
{
    const WorkspacePtr workspace = m_state->activeWorkspace();
    if (Navigator *nav = navigatorOf(this); nav && workspace)
        nav->push(new ProjectOrderScreen(workspace->importedProjectFolderPaths));
}

void ProjectsPanel::openExtensionManager()
{
    if (Navigator *nav = navigatorOf(this))
        nav->push(new ExtensionManagerScreen);
}

void ProjectsPanel::openEditWorkspaces()
{
    QPointer<ProjectsPanel> self(this);
    if (Navigator *nav = navigatorOf(this))
        nav->push(new EditWorkspacesScreen([self](const WorkspacePtr &chosen) {
            if (chosen && self)
                self->reloadActiveWorkspace();
        }));
}

// Draws the pictures of the shortcut guide (assets/tutorial/*.jpg) from the program's own
// widgets: the project panel with a demo project, and a chat box holding what each action sends.
// Run it through make-pictures.sh, which gives it a throwaway HOME and an Xvfb display.
#include "common/JsonFile.h"
#include "send/ContentTexts.h"
#include "send/FolderStructure.h"
#include "shell/ui/Theme.h"
#include "workspace/DriveWatcher.h"
#include "workspace/ProjectTreeModel.h"
#include "workspace/ProjectsPanelState.h"
#include "workspace/Workspace.h"
#include "workspace/ui/FileTreeMenus.h"
#include "workspace/ui/ProjectFileTree.h"
#include "workspace/ui/ProjectTreeDelegate.h"
#include "workspace/ui/ProjectsPanel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextStream>
#include <QThread>
#include <QTimer>

namespace {
// Passed as the label to every file block, folder-structure text and selection-and-file text, so
// all the pictures show the same instruction heading.
const QString kLabel = QStringLiteral("AI instruction");

// Creates any missing parent folders first, so the demo project can be written into an empty home
// folder; returns false when the file cannot be opened for writing.
bool writeText(const QString &path, const QString &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toUtf8());
    return true;
}

// Spins the event loop until `done` holds or the time runs out.
bool waitFor(const std::function<bool()> &done, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    // processEvents handles pending events for at most 50 ms per pass, and the 10 ms sleep keeps
    // the loop from spinning while nothing is pending.
    while (!done() && timer.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    // Checks done once more instead of reporting the timeout, so a condition that became true on
    // the last pass still counts as success.
    return done();
}

// A predicate that never holds turns waitFor into a fixed 300 ms pause that still handles paint
// and layout events, which a plain sleep would not.
void settle()
{
    waitFor([] { return false; }, 300);
}

// The window for the panel pictures: the projects panel at a fixed 300 px width on the left, and a
// chat box taking the rest. The constructor returns only after the panel has loaded and the
// project and its src folder are expanded.
class Scene
{
public:
    Scene(const QString &project) : m_project(project)
    {
        m_window.setWindowTitle(QStringLiteral("Tavrelune"));
        auto *row = new QHBoxLayout(&m_window);
        row->setContentsMargins(8, 8, 8, 8);
        m_panel = new ProjectsPanel(m_watcher, m_send, 300, 440);
        m_panel->setFixedWidth(300);
        row->addWidget(m_panel);
        auto *chat = new QWidget;
        auto *column = new QVBoxLayout(chat);
        auto *title = new QLabel(QStringLiteral("AI chat"));
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        column->addWidget(title);
        m_chat = new QPlainTextEdit;
        m_chat->setObjectName(QStringLiteral("chatBox"));
        m_chat->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        column->addWidget(m_chat, 1);
        row->addWidget(chat, 1);
        m_window.resize(760, 440);
        m_window.move(0, 0);
        m_window.show();
        // Indexes are looked up in the panel's tree model, so expanding waits up to 5 s for the
        // panel state to stop loading.
        waitFor([this] { return !m_panel->state()->loading(); });
        expand(m_project);
        // src is expanded after its parent because its index exists only once the project row's
        // children have appeared.
        expand(m_project + QStringLiteral("/src"));
    }

    ProjectFileTree *tree() const { return m_panel->fileTree(); }
    ProjectTreeModel *model() const { return m_panel->state()->treeModel(); }

    // Marks the folder expanded, then waits until the model reports child rows under it. The
    // lambda captures folder by reference, and waitFor returns before expand does.
    void expand(const QString &folder)
    {
        model()->setFolderExpanded(model()->indexForPath(folder), true);
        waitFor([&] { return model()->rowCount(model()->indexForPath(folder)) > 0; });
    }
    void highlight(const QString &path)
    {
        model()->revealFileInTree(path);
        // The pause lets the tree scroll and repaint before the next screenshot.
        settle();
    }
    void chat(const QString &text)
    {
        m_chat->setPlainText(text);
        // Puts the caret at the start, so a long text is shown from its first line.
        m_chat->moveCursor(QTextCursor::Start);
    }
    QWidget *window() { return &m_window; }
    SendActions &send() { return m_send; }

private:
    QString m_project;
    SendActions m_send;             // the pictures send nothing
    // Declared after m_send because it is built from it, and members are constructed in
    // declaration order.
    DriveWatcher m_watcher{m_send}; // never started: the pictures need no watching
    // Declared after the send actions and watcher, so it is destroyed first, together with its
    // child panel and chat box.
    QWidget m_window;
    ProjectsPanel *m_panel = nullptr;
    QPlainTextEdit *m_chat = nullptr;
};

// The editor of the current-file pictures: a code file with part of it selected.
class EditorScene
{
public:
    // Uses the same 760x440 size and top-left position as Scene, so the editor pictures match the
    // panel pictures.
    EditorScene(const QString &path, const QString &code)
    {
        m_window.setWindowTitle(QStringLiteral("Editor"));
        auto *row = new QHBoxLayout(&m_window);
        row->setContentsMargins(8, 8, 8, 8);
        auto *editorColumn = new QVBoxLayout;
        editorColumn->addWidget(new QLabel(QFileInfo(path).fileName()));
        m_editor = new QPlainTextEdit(code);
        m_editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        editorColumn->addWidget(m_editor, 1);
        row->addLayout(editorColumn, 1);
        auto *chatColumn = new QVBoxLayout;
        chatColumn->addWidget(new QLabel(QStringLiteral("AI chat")));
        m_chat = new QPlainTextEdit;
        chatColumn->addWidget(m_chat, 1);
        row->addLayout(chatColumn, 1);
        m_window.resize(760, 440);
        m_window.move(0, 0);
        m_window.show();
        settle();
    }
    // Selects lines [first, last] of the editor and returns their text.
    QString select(int first, int last)
    {
        // Block numbers count from zero, so select(7, 9) starts at the eighth line of the text.
        QTextCursor cursor(m_editor->document()->findBlockByNumber(first));
        // Moving down last - first lines with the anchor kept, then to the end of that block,
        // covers whole lines first through last. For select(7, 9) this is two moves down.
        cursor.movePosition(QTextCursor::Down, QTextCursor::KeepAnchor, last - first);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        m_editor->setTextCursor(cursor);
        m_editor->setFocus();
        settle();
        // selectedText marks line breaks with U+2029 paragraph separators; they are turned back
        // into newlines before the text is built into chat content.
        return cursor.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    }
    void placeCursor(int line)
    {
        // Sets a caret with no selection on the given zero-based line.
        m_editor->setTextCursor(QTextCursor(m_editor->document()->findBlockByNumber(line)));
        m_editor->setFocus();
    }
    void chat(const QString &text)
    {
        m_chat->setPlainText(text);
        settle();
    }
    QWidget *window() { return &m_window; }

private:
    QWidget m_window;
    QPlainTextEdit *m_editor = nullptr;
    QPlainTextEdit *m_chat = nullptr;
};

// The screen, not the widget: an open menu is a window of its own.
bool save(QWidget *window, const QString &folder, const QString &name)
{
    settle();
    // Uniting the frame with the client area covers the whole window, including a title bar when
    // one is drawn.
    const QRect area = window->frameGeometry().united(window->geometry());
    // Window id 0 grabs that rectangle of the whole screen, so a menu open over the window is in
    // the picture too.
    QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    const QString path = folder + QLatin1Char('/') + name;
    // The quality keeps each picture well under 200 KB.
    if (!shot.save(path, "JPG", 82)) {
        QTextStream(stderr) << "Could not write " << path << "\n";
        return false;
    }
    QTextStream(stdout) << path << " " << QFileInfo(path).size() << " bytes\n";
    return true;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // QApplication is built first because it removes its own options from argv and argc, so
    // argv[1] is the first argument left.
    if (argc < 2) {
        QTextStream(stderr) << "usage: tavrelune-tutorial-pictures OUTPUT_FOLDER\n";
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    // Applied before any widget exists, so every scene is drawn with the same theme.
    Theme::applyScaleAndThemes();

    // The demo project and the workspace file are both written under the home folder.
    const QString home = QDir::homePath();
    const QString project = home + QStringLiteral("/projects/weather-app");
    const QString mainFile = project + QStringLiteral("/src/main.py");
    const QString code = QStringLiteral("from forecast import fetch_forecast\n"
                                        "from units import to_celsius\n\n\n"
                                        "def summary(city: str) -> str:\n"
                                        "    days = fetch_forecast(city, days=3)\n"
                                        "    lines = []\n"
                                        "    for day in days:\n"
                                        "        high = to_celsius(day[\"high\"])\n"
                                        "        lines.append(f\"{day['date']}: {high:.1f} C\")\n"
                                        "    return \"\\n\".join(lines)\n\n\n"
                                        "if __name__ == \"__main__\":\n"
                                        "    print(summary(\"Lisbon\"))\n");
    // The writes are chained with &&, so the first failed write skips the rest.
    bool ok =
        writeText(mainFile, code) &&
        writeText(project + QStringLiteral("/src/forecast.py"),
                  QStringLiteral("def fetch_forecast(city, days):\n    return []\n")) &&
        writeText(project + QStringLiteral("/src/units.py"),
                  QStringLiteral("def to_celsius(f):\n    return (f - 32) * 5 / 9\n")) &&
        writeText(project + QStringLiteral("/tests/test_units.py"), QStringLiteral("from units import to_celsius\n")) &&
        writeText(project + QStringLiteral("/README.md"), QStringLiteral("# Weather app\n"));
    // The one workspace is marked as in use and lists the project as both imported and monitored.
    Workspace workspace;
    workspace.datetimeID = QStringLiteral("2024-01-01T00:00:00.000");
    workspace.userCurrentlyUsingThisOne = true;
    workspace.label = QStringLiteral("Work");
    workspace.importedProjectFolderPaths = {project};
    workspace.monitoredFolderPaths = {project};
    OrderedJson top = OrderedJson::object();
    top["workspaces"] = OrderedJson::array({workspace.toJson()});
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Written before any Scene is built, so the panel already has this file when it is created.
    ok = ok && writeText(documents + QStringLiteral("/tavrelune/workspaces.json"), JsonFile::dump(top));
    if (!ok) {
        QTextStream(stderr) << "Could not write the demo project\n";
        return 1;
    }

    {
        // The block scope closes the panel window before the editor window opens at the same
        // position, so each screen grab holds one window.
        Scene scene(project);
        scene.highlight(mainFile);
        scene.chat(ContentTexts::fileBlock(mainFile, code, kLabel));
        // save is called first in each &&, so every picture is still attempted after an earlier
        // failure.
        ok = save(scene.window(), out, QStringLiteral("file_content.jpg")) && ok;

        scene.chat(QStringLiteral("Please review ") + ContentTexts::pathReference(mainFile));
        ok = save(scene.window(), out, QStringLiteral("entity_path.jpg")) && ok;

        scene.highlight(project + QStringLiteral("/README.md"));
        const QString src = project + QStringLiteral("/src");
        // value_or leaves the chat empty when FolderStructure::text gives no value.
        scene.chat(FolderStructure::text(src, kLabel).value_or(QString()));
        ok = save(scene.window(), out, QStringLiteral("folder_tree.jpg")) && ok;

        // The chat is cleared so the menu picture shows only the tree and the menu.
        scene.chat(QString());
        scene.highlight(mainFile);
        const QModelIndex row = scene.model()->indexForPath(mainFile);
        ProjectFileTree *tree = scene.tree();
        // visualRect is in viewport coordinates, so its centre is mapped to global coordinates to
        // open the menu over the main.py row.
        const QRect rect = tree->visualRect(row);
        const QPoint at = tree->viewport()->mapToGlobal(rect.center());
        QMenu *menu = FileTreeMenus(scene.send()).fileRowMenu(tree, mainFile, at);
        // The menu is a separate window, so the grab waits until it is shown.
        waitFor([menu] { return menu->isVisible(); });
        ok = save(scene.window(), out, QStringLiteral("ui_buttons.jpg")) && ok;
        menu->close();
    }
    {
        EditorScene editor(mainFile, code);
        const QString selection = editor.select(7, 9);
        editor.chat(ContentTexts::snippet(selection));
        ok = save(editor.window(), out, QStringLiteral("ctrl3.jpg")) && ok;

        editor.placeCursor(5);
        editor.chat(ContentTexts::fileBlock(mainFile, code, kLabel));
        ok = save(editor.window(), out, QStringLiteral("ctrl4.jpg")) && ok;

        const QString both = editor.select(4, 6);
        editor.chat(ContentTexts::selectionAndFile(both, mainFile, code, kLabel));
        ok = save(editor.window(), out, QStringLiteral("ctrl5.jpg")) && ok;
    }
    // Returns 1 if any write or picture failed; a missing argument already returned 2.
    return ok ? 0 : 1;
}

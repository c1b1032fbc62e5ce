// A stand-in for the user's code editor: on Alt+Shift+C it copies the paths it was given (one per
// line), on Ctrl+C its "selection". Prints "ready" once it is on screen.
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>

class EditorWindow : public QWidget
{
public:
    EditorWindow(QString selection, QStringList paths) : m_selection(std::move(selection)), m_paths(std::move(paths))
    {
        setWindowTitle(QStringLiteral("tavrelune-test-editor"));
        resize(300, 200);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        const Qt::KeyboardModifiers mods =
            event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
        if (event->key() == Qt::Key_C && mods == (Qt::AltModifier | Qt::ShiftModifier))
            QGuiApplication::clipboard()->setText(m_paths.join(QLatin1Char('\n')));
        else if (event->key() == Qt::Key_C && mods == Qt::ControlModifier)
            QGuiApplication::clipboard()->setText(m_selection);
    }

private:
    QString m_selection;
    QStringList m_paths;
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const QString selection = args.isEmpty() ? QString() : args.takeFirst();
    EditorWindow window(selection, args);
    window.show();
    QTimer::singleShot(200, [] {
        std::puts("ready");
        std::fflush(stdout);
    });
    return app.exec();
}

// A stand-in for the user's code editor: on Alt+Shift+C it copies the paths it was given (one per
// line), on Ctrl+C its "selection" (read from FILE when given as "@FILE"); it logs each copy on
// stdout. Prints "ready" once it is on screen. With "--owner text|rich" it is another program that
// owns the clipboard (a text; or a text with html, a picture and a file list), shows no window and
// prints "owner".
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <cstdio>

class EditorWindow : public QWidget
{
public:
    EditorWindow(QString selection, QStringList paths) : m_selection(std::move(selection)), m_paths(std::move(paths))
    {
        const QString title = qEnvironmentVariable("TAVRELUNE_EDITOR_TITLE");
        setWindowTitle(title.isEmpty() ? QStringLiteral("tavrelune-test-editor") : title);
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
        else
            return;
        std::puts("copied");
        std::fflush(stdout);
    }

private:
    QString m_selection;
    QStringList m_paths;
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args.at(0) == QLatin1String("--owner")) {
        auto *data = new QMimeData;
        data->setText(QStringLiteral("OLD CLIPBOARD"));
        if (args.at(1) == QLatin1String("rich")) {
            data->setHtml(QStringLiteral("<b>OLD</b>"));
            QImage image(3, 2, QImage::Format_RGB32);
            image.fill(Qt::blue);
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            data->setData(QStringLiteral("image/png"), png);
            data->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/old.txt"))});
        }
        QGuiApplication::clipboard()->setMimeData(data);
        QTimer::singleShot(200, [] {
            std::puts("owner");
            std::fflush(stdout);
        });
        return app.exec();
    }
    QString selection = args.isEmpty() ? QString() : args.takeFirst();
    if (selection.startsWith(QLatin1Char('@'))) {
        QFile file(selection.mid(1));
        selection = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    EditorWindow window(selection, args);
    window.show();
    QTimer::singleShot(200, [] {
        std::puts("ready");
        std::fflush(stdout);
    });
    return app.exec();
}

#include "Screenshots.h"
#include "shell/ui/GlobalKeys.h"
#include "shell/ui/SnackBar.h"
#include "shell/ui/Theme.h"

#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QtTest>

namespace {
const QColor kPage(0, 255, 0);    // a colour no bar uses
const QColor kCover(255, 0, 255); // another program's window
const QString kCoverArgument = QStringLiteral("--cover-window");

// Of the pixels in the right half of one row (the text starts at the left), how many have the
// colour, in per cent.
int sharePerCent(const QImage &image, int y, const QColor &colour)
{
    int same = 0, all = 0;
    for (int x = image.width() / 2; x < image.width() - 20; ++x, ++all) {
        if (image.pixelColor(x, y).rgb() == colour.rgb())
            ++same;
    }
    return all ? same * 100 / all : 0;
}

// The height of the lowest band of rows that are (nearly) all the colour.
int bandHeight(const QImage &image, const QColor &colour)
{
    int rows = 0;
    for (int y = image.height() - 1; y >= image.height() / 2; --y) {
        if (sharePerCent(image, y, colour) >= 95)
            ++rows;
        else if (rows > 0)
            break;
    }
    return rows;
}

// Pixels of the colour anywhere in the image.
int countOf(const QImage &image, const QColor &colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y).rgb() == colour.rgb())
                ++count;
        }
    }
    return count;
}

QImage wholeScreen()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

// Another program: this executable run again, showing one window of one colour over the screen.
int runCoverWindow(int argc, char **argv)
{
    QApplication app(argc, argv);
    struct Cover : QWidget
    {
        void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), kCover); }
    } cover;
    cover.setGeometry(QGuiApplication::primaryScreen()->geometry());
    cover.show();
    return app.exec();
}
} // namespace

// What the screen shows of the window, as a user (or a screenshot tool) sees it: the bars must be
// there over a loaded web page, also when the page's view has a native window of its own.
class TestSnackBarOnScreen : public QObject
{
    Q_OBJECT
    QProcess m_windowManager;

    // A plain window with a text field that has the focus, the home page inside it.
    struct MainWindow
    {
        QWidget window;
        QLineEdit *field;
        MainWindow()
        {
            window.resize(900, 600);
            auto *home = new QWidget(&window);
            auto *column = new QVBoxLayout(&window);
            column->addWidget(home);
            field = new QLineEdit(home);
            GlobalKeys::set(GlobalKeys::homePage, home);
        }
    };

private slots:
    void initTestCase()
    {
        Theme::applyScaleAndThemes();
        // Windows here live as on a desktop: under a window manager.
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        QVERIFY2(!openbox.isEmpty(), "openbox is missing: run scripts/setup.sh");
        m_windowManager.start(openbox, {QStringLiteral("--sm-disable")});
        QVERIFY(m_windowManager.waitForStarted());
        // The manager is in charge once it announces its desktops.
        QTRY_VERIFY_WITH_TIMEOUT(
            QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("get_num_desktops")}) == 0, 20000);
    }

    void cleanupTestCase()
    {
        m_windowManager.terminate();
        m_windowManager.waitForFinished();
    }

    // Minimised, the window takes its bar along, whether the bar came before or after; the bar
    // never takes the focus.
    void barGoesWithItsMinimisedWindow_data()
    {
        QTest::addColumn<bool>("barFirst");
        QTest::newRow("bar, then minimised") << true;
        QTest::newRow("minimised, then a bar") << false;
    }
    void barGoesWithItsMinimisedWindow()
    {
        QFETCH(bool, barFirst);
        MainWindow main;
        main.window.show();
        QVERIFY(QTest::qWaitForWindowActive(&main.window));
        main.field->setFocus();
        const QString text = QStringLiteral("Failed to save /tmp/x: File name too long");
        const QColor colour = Theme::current().error;
        if (barFirst) {
            showErrorSnackBar(text);
            QTRY_VERIFY(countOf(wholeScreen(), colour) > 1000);
            // Shown without taking the focus from where the user types.
            QVERIFY(main.window.isActiveWindow());
            QCOMPARE(QApplication::focusWidget(), main.field);
        }
        main.window.showMinimized();
        QTRY_VERIFY(main.window.windowHandle()->visibility() == QWindow::Minimized);
        if (!barFirst)
            showErrorSnackBar(text);
        QTest::qWait(500);
        const QImage screen = wholeScreen();
        screen.save(Screenshots::folder() + QStringLiteral("/snackbar-minimised-%1.png").arg(barFirst));
        if (!barFirst)
            QCOMPARE(SnackBar::currentText(), text); // still on time: the screen shows none
        QCOMPARE(countOf(screen, colour), 0);
        // Back again: a bar still on time is seen with it.
        main.window.showNormal();
        QVERIFY(QTest::qWaitForWindowExposed(&main.window));
        if (!SnackBar::currentText().isEmpty())
            QTRY_VERIFY(countOf(wholeScreen(), colour) > 1000);
    }

    // Another program's window raised over the main window hides the bar, old or new.
    void barStaysUnderAnotherProgramsWindow()
    {
        MainWindow main;
        main.window.show();
        QVERIFY(QTest::qWaitForWindowActive(&main.window));
        const QColor colour = Theme::current().error;
        showErrorSnackBar(QStringLiteral("shown before"));
        QTRY_VERIFY(countOf(wholeScreen(), colour) > 1000);

        QProcess other;
        other.start(QCoreApplication::applicationFilePath(), {kCoverArgument});
        QVERIFY(other.waitForStarted());
        const QPoint centre = main.window.mapToGlobal(main.window.rect().center());
        QTRY_COMPARE_WITH_TIMEOUT(wholeScreen().pixelColor(centre).rgb(), kCover.rgb(), 20000);
        QTest::qWait(300);
        QImage screen = wholeScreen();
        screen.save(Screenshots::folder() + QStringLiteral("/snackbar-covered-old.png"));
        QCOMPARE(SnackBar::currentText(), QStringLiteral("shown before"));
        QCOMPARE(countOf(screen, colour), 0);

        showErrorSnackBar(QStringLiteral("shown while covered"));
        QTest::qWait(500);
        screen = wholeScreen();
        screen.save(Screenshots::folder() + QStringLiteral("/snackbar-covered-new.png"));
        QCOMPARE(SnackBar::currentText(), QStringLiteral("shown while covered"));
        QCOMPARE(countOf(screen, colour), 0);
        other.kill();
        other.waitForFinished();
    }

    void barIsSeenOverTheWebView_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("nativeView");
        QTest::newRow("error") << 0 << false;
        QTest::newRow("success") << 1 << false;
        QTest::newRow("plain") << 2 << false;
        QTest::newRow("error, view with a native window") << 0 << true;
        QTest::newRow("success, view with a native window") << 1 << true;
        QTest::newRow("plain, view with a native window") << 2 << true;
    }
    void barIsSeenOverTheWebView()
    {
        QFETCH(int, kind);
        QFETCH(bool, nativeView);
        QWidget window;
        window.resize(900, 600);
        auto *home = new QWidget(&window);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(home);
        auto *inner = new QVBoxLayout(home);
        inner->setContentsMargins(0, 0, 0, 0);
        auto *view = new QWebEngineView(home);
        inner->addWidget(view);
        GlobalKeys::set(GlobalKeys::homePage, home);
        QSignalSpy loaded(view, &QWebEngineView::loadFinished);
        view->setHtml(QStringLiteral("<html><body style='margin:0;background:%1'></body></html>").arg(kPage.name()));
        window.show();
        if (nativeView)
            view->winId(); // as an accessibility tool or the engine itself may ask
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(loaded.size() == 1, 60000);
        QVERIFY(loaded.first().first().toBool());
        const auto onScreen = [&window] {
            const QPoint at = window.mapToGlobal(QPoint(0, 0));
            return window.screen()->grabWindow(0, at.x(), at.y(), window.width(), window.height()).toImage();
        };
        QTRY_COMPARE_WITH_TIMEOUT(onScreen().pixelColor(450, 300).rgb(), kPage.rgb(), 30000);

        const ThemeData &t = Theme::current();
        const QString text = QStringLiteral("Failed to save /tmp/x: File name too long");
        QColor colour;
        switch (kind) {
        case 0:
            showErrorSnackBar(text);
            colour = t.error;
            break;
        case 1:
            showSuccessSnackBar(text);
            colour = t.success;
            break;
        default:
            showSnackBar(text);
            colour = QColor(50, 50, 50);
            break;
        }
        QCOMPARE(SnackBar::currentText(), text);
        // A bar at least as tall as a line of its text, along the bottom; the page above it.
        const int lineHeight = QFontMetrics(t.bodyMedium).height();
        QTRY_VERIFY_WITH_TIMEOUT(bandHeight(onScreen(), colour) >= lineHeight, 5000);
        const QImage shown = onScreen();
        shown.save(Screenshots::folder() + QStringLiteral("/snackbar-on-screen-%1%2.png")
                                               .arg(kind)
                                               .arg(nativeView ? QStringLiteral("-native") : QString()));
        QCOMPARE(shown.pixelColor(450, 300).rgb(), kPage.rgb());
        QCOMPARE(shown.pixelColor(450, 20).rgb(), kPage.rgb());
    }
};

int main(int argc, char **argv)
{
    if (argc > 1 && QString::fromLocal8Bit(argv[1]) == kCoverArgument)
        return runCoverWindow(argc, argv);
    QApplication app(argc, argv);
    TestSnackBarOnScreen test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_snackbaronscreen.moc"

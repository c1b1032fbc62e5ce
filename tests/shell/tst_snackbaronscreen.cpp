#include "Screenshots.h"
#include "shell/ui/GlobalKeys.h"
#include "shell/ui/SnackBar.h"
#include "shell/ui/Theme.h"

#include <QScreen>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QtTest>

namespace {
const QColor kPage(0, 255, 0); // a colour no bar uses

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
} // namespace

// What the screen shows of the window, as a user (or a screenshot tool) sees it: the bars must be
// there over a loaded web page, also when the page's view has a native window of its own.
class TestSnackBarOnScreen : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Theme::applyScaleAndThemes(); }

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

QTEST_MAIN(TestSnackBarOnScreen)
#include "tst_snackbaronscreen.moc"

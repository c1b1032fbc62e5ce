#include "browser/FaviconLinks.h"

#include <QtTest>

class TestFaviconLinks : public QObject
{
    Q_OBJECT
private slots:
    void findFaviconHref_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("found"); // "-" for none
        QTest::newRow("icon before shortcut icon")
            << R"(<link rel="shortcut icon" href="/s.ico"><link rel="icon" href="/i.png">)"
            << "https://site.test/i.png";
        QTest::newRow("shortcut icon alone") << R"(<head><link rel="shortcut icon" href="s.ico"></head>)"
                                             << "https://site.test/dir/s.ico";
        QTest::newRow("other rel texts are not icons")
            << R"(<link rel="apple-touch-icon" href="/t.png"><link rel="icon shortcut" href="/x.ico">)"
            << "-";
        QTest::newRow("first icon in document order")
            << R"(<body><div><link rel="icon" href="/deep.png"></div></body><link rel="icon" href="/late.png">)"
            << "https://site.test/deep.png";
        QTest::newRow("absolute href unchanged") << R"(<link rel="icon" href="https://cdn.test/a.svg">)"
                                                 << "https://cdn.test/a.svg";
        QTest::newRow("icon without href") << R"(<link rel="icon"><link rel="shortcut icon" href="/s.ico">)"
                                           << "-";
        QTest::newRow("no links") << "<p>hello"
                                  << "-";
    }
    void findFaviconHref()
    {
        QFETCH(QString, html);
        QFETCH(QString, found);
        const std::optional<QString> href = ::findFaviconHref(html, QStringLiteral("https://site.test/dir/page.html"));
        QCOMPARE(href.value_or(QStringLiteral("-")), found);
    }

    // Unclosed elements are parse errors; kept, they would take gigabytes at this depth.
    void deeplyNestedPage()
    {
        QString html = QStringLiteral("<div>").repeated(20000) + QStringLiteral(R"(<link rel="icon" href="/x.png">)");
        QCOMPARE(::findFaviconHref(html, QStringLiteral("https://a.test/")).value_or(QString()),
                 QStringLiteral("https://a.test/x.png"));
    }
};

QTEST_GUILESS_MAIN(TestFaviconLinks)
#include "tst_faviconlinks.moc"

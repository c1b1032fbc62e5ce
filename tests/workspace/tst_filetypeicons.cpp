#include "workspace/ui/FileTypeIcons.h"

#include <QSvgRenderer>
#include <QtTest>

class TestFileTypeIcons : public QObject
{
    Q_OBJECT
private slots:
    void pictureForAName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("document");
        const QString cpp = QStringLiteral("assets/file_icons/languages/cplusplus/cplusplus-original.svg");
        const QString md = QStringLiteral("assets/file_icons/languages/markdown/markdown-original.svg");
        QTest::newRow("main.cpp") << QStringLiteral("main.cpp") << cpp << QString();
        QTest::newRow("main.CPP") << QStringLiteral("main.CPP") << cpp << QString();
        QTest::newRow("x.tmLanguage") << QStringLiteral("x.tmLanguage")
                                      << QStringLiteral("assets/file_icons/languages/xml/xml-original.svg")
                                      << QString();
        QTest::newRow("notes.MD") << QStringLiteral("notes.MD") << md << QString();
        QTest::newRow("Makefile") << QStringLiteral("Makefile") << QString() << QString();
        QTest::newRow(".gitignore") << QStringLiteral(".gitignore") << QString() << QString();
        QTest::newRow("report.pdf") << QStringLiteral("report.pdf") << QString()
                                    << QStringLiteral("assets/file_icons/documents/pdf.svg");
        QTest::newRow("logo.svg is an image")
            << QStringLiteral("logo.svg") << QString() << QStringLiteral("assets/file_icons/documents/image.svg");
        QTest::newRow("data.CSV") << QStringLiteral("data.CSV") << QString()
                                  << QStringLiteral("assets/file_icons/documents/csv.svg");
        QTest::newRow("old.bak") << QStringLiteral("old.bak") << QString()
                                 << QStringLiteral("assets/file_icons/documents/plain.svg");
    }
    void pictureForAName()
    {
        QFETCH(QString, name);
        QFETCH(QString, language);
        QFETCH(QString, document);
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const QString extension = dot < 0 ? QString() : name.mid(dot);
        QCOMPARE(FileTypeIcons::languageAssetFor(extension), language);
        QCOMPARE(FileTypeIcons::documentIconFor(extension), document);
        QVERIFY(!FileTypeIcons::fileTypeIcon(extension, 20).isNull());
    }

    void everyPictureIsShippedAndDraws()
    {
        QCOMPARE(FileTypeIcons::languageIconTable().size(), 78);
        QStringList assets;
        for (const auto &row : FileTypeIcons::languageIconTable())
            assets.append(FileTypeIcons::languageAssetFor(row.extensions.first()));
        for (const char *e : {".txt", ".doc", ".pdf", ".png", ".mp3", ".mp4", ".zip", ".exe", ".xls", ".csv", ".ppt",
                              ".db", ".tmp", ".iso"})
            assets.append(FileTypeIcons::documentIconFor(QString::fromLatin1(e)));
        for (const QString &asset : assets) {
            const std::optional<QString> svg = FileTypeIcons::loadAssetText(asset);
            QVERIFY2(svg, qPrintable(asset));
            QVERIFY2(QSvgRenderer(svg->toUtf8()).isValid(), qPrintable(asset));
        }
    }

    void iconsAreDrawnAgainAtANewSize()
    {
        const QPixmap small = FileTypeIcons::fileTypeIcon(QStringLiteral(".rs"), 16);
        const QPixmap large = FileTypeIcons::fileTypeIcon(QStringLiteral(".rs"), 32);
        QCOMPARE(small.deviceIndependentSize().toSize(), QSize(16, 16));
        QCOMPARE(large.deviceIndependentSize().toSize(), QSize(32, 32));
    }
};

QTEST_MAIN(TestFileTypeIcons)
#include "tst_filetypeicons.moc"

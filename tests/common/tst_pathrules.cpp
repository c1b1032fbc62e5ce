#include "common/PathRules.h"

#include <QtTest>

class TestPathRules : public QObject
{
    Q_OBJECT
private slots:
    void normalize_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("plain") << "/a/b" << "/a/b";
        QTest::newRow("double slash") << "/a//b/" << "/a/b";
        QTest::newRow("dots") << "/a/./b/../c" << "/a/c";
        QTest::newRow("above root") << "/../a" << "/a";
        QTest::newRow("root") << "/" << "/";
        QTest::newRow("backslash is a character") << "/a\\b" << "/a\\b";
        QTest::newRow("relative") << "a/../../b" << "../b";
    }
    void normalize()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(PathRules::normalize(in), out);
    }

    void under_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("under");
        QTest::addColumn<bool>("sameOrUnder");
        QTest::newRow("child") << "/w/app/src" << "/w/app" << true << true;
        QTest::newRow("same") << "/w/app" << "/w/app/" << false << true;
        QTest::newRow("common prefix sibling") << "/w/app2" << "/w/app" << false << false;
        QTest::newRow("root folder") << "/x/y" << "/" << true << true;
        QTest::newRow("case differs") << "/W/app/x" << "/w/app" << false << false;
        QTest::newRow("dot-dot escape") << "/w/app/../etc" << "/w/app" << false << false;
    }
    void under()
    {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        QFETCH(bool, under);
        QFETCH(bool, sameOrUnder);
        QCOMPARE(PathRules::isUnder(path, folder), under);
        QCOMPARE(PathRules::isSameOrUnder(path, folder), sameOrUnder);
    }

    void pieces()
    {
        QCOMPARE(PathRules::baseName(QStringLiteral("/a/b.txt")), QStringLiteral("b.txt"));
        QCOMPARE(PathRules::dirName(QStringLiteral("/a/b.txt")), QStringLiteral("/a"));
        QCOMPARE(PathRules::dirName(QStringLiteral("/a")), QStringLiteral("/"));
        QCOMPARE(PathRules::relative(QStringLiteral("/p/S/b.txt"), QStringLiteral("/p")), QStringLiteral("S/b.txt"));
        QCOMPARE(PathRules::extensionOf(QStringLiteral("archive.tar.gz")), QStringLiteral(".gz"));
        QCOMPARE(PathRules::extensionOf(QStringLiteral("Makefile")), QString());
        QVERIFY(PathRules::hasDotSegment(QStringLiteral("/a/../b")));
        QVERIFY(!PathRules::hasDotSegment(QStringLiteral("/a/..b/c.")));
    }
};

QTEST_GUILESS_MAIN(TestPathRules)
#include "tst_pathrules.moc"

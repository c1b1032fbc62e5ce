#include "shell/Translate.h"
#include "shell/UserPreferences.h"
#include "texts/UiTextTable.h"

#include <QtTest>

class TestTranslate : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        auto row = [](QString eng, QString tw, QString cn, QString es, QString hi, QString ar) {
            return UiTextEntry({eng, tw, cn, es, hi, ar});
        };
        UiTextTable::setEntriesForTesting({
            row("Clear All", "清除全部", "清除全部", "Borrar todo", "सभी साफ़ करें", "مسح الكل"),
            row("Clear all", "全部清除", "全部清除", "Borrar todo", "सब साफ़ करें", "امسح الكل"),
            row("None", "無", "无", "Ninguno", "कोई नहीं", "لا شيء"),
            row("Only English", "", "", "", "", ""),
            row("None", "無2", "无2", "Ninguno2", "कोई नहीं2", "بلا"),
            row("%s days ago", "%s 天前", "%s 天前", "hace %s días", "%s दिन पहले", "منذ %s أيام"),
        });
    }

    void lookup_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const int en = int(LocaleCode::en), tw = int(LocaleCode::tw), ar = int(LocaleCode::ar);
        QTest::newRow("english exact") << en << "Clear All" << "Clear All";
        QTest::newRow("exact match") << tw << "Clear All" << "清除全部";
        QTest::newRow("case is a different key") << tw << "Clear all" << "全部清除";
        QTest::newRow("first row wins") << ar << "None" << "لا شيء";
        QTest::newRow("empty translation gives english") << ar << "Only English" << "Only English";
        QTest::newRow("unknown text unchanged") << ar << "e.g. .cpp, , #" << "e.g. .cpp, , #";
        QTest::newRow("placeholders untouched") << int(LocaleCode::es) << "%s days ago" << "hace %s días";
    }
    void lookup()
    {
        QFETCH(int, language);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        UserPreferences::language = LocaleCode(language);
        QCOMPARE(translate(text), expected);
    }

    void placeholdersFilledInOnePass()
    {
        QCOMPARE(fillPlaceholders(QStringLiteral("Cannot create the file at %v: %e"),
                                  {{QStringLiteral("%v"), QStringLiteral("/tmp/%e")}, {QStringLiteral("%e"), QStringLiteral("denied")}}),
                 QStringLiteral("Cannot create the file at /tmp/%e: denied"));
        QCOMPARE(fillPlaceholder(QStringLiteral("%s and %s"), QStringLiteral("%s"), QStringLiteral("x")),
                 QStringLiteral("x and x"));
        QCOMPARE(fillInOrder(QStringLiteral("Error restoring %s: %s"), QStringLiteral("%s"),
                             {QStringLiteral("v1 %s"), QStringLiteral("disk full")}),
                 QStringLiteral("Error restoring v1 %s: disk full"));
    }
};

QTEST_GUILESS_MAIN(TestTranslate)
#include "tst_translate.moc"

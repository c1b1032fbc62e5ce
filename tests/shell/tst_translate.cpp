/*
 * Checks the text lookup, placeholder filling and error-message translation against a small table
 * installed once in initTestCase. It also checks the switching of Qt's own catalogue. lookup and
 * errorFragments set the global UserPreferences::language for each row before calling translate or
 * translateMessage. errorFragments puts English back afterwards, so later cases start in English.
 */
#include "shell/QtTranslations.h"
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
        // Each row is a list of strings, passed to UiTextEntry in the order English, tw, cn, es,
        // hi, ar.
        auto row = [](QString eng, QString tw, QString cn, QString es, QString hi, QString ar) {
            return UiTextEntry({eng, tw, cn, es, hi, ar});
        };
        // The rows are chosen for edge cases: two "None" rows test which one wins, "Only English"
        // has every translation empty, "Cannot write %v" is a shorter form of "Cannot write file
        // %v", and the last row is translated only into Spanish.
        UiTextTable::setEntriesForTesting({
            row("Clear All", "清除全部", "清除全部", "Borrar todo", "सभी साफ़ करें", "مسح الكل"),
            row("Clear all", "全部清除", "全部清除", "Borrar todo", "सब साफ़ करें", "امسح الكل"),
            row("None", "無", "无", "Ninguno", "कोई नहीं", "لا شيء"),
            row("Only English", "", "", "", "", ""),
            row("None", "無2", "无2", "Ninguno2", "कोई नहीं2", "بلا"),
            row("%s days ago", "%s 天前", "%s 天前", "hace %s días", "%s दिन पहले", "منذ %s أيام"),
            row("Cannot write file %v", "無法寫入檔案 %v", "无法写入文件 %v", "No se puede escribir el archivo %v",
                "फ़ाइल %v लिखी नहीं जा सकती", "تعذرت كتابة الملف %v"),
            row("Cannot write %v", "無法寫入 %v", "无法写入 %v", "No se puede escribir %v", "%v लिखा नहीं जा सकता",
                "تعذرت كتابة %v"),
            row("the file is not UTF-8 text", "此檔案不是 UTF-8 文字", "此文件不是 UTF-8 文本",
                "el archivo no es texto UTF-8", "फ़ाइल UTF-8 टेक्स्ट नहीं है", "الملف ليس نصًا بترميز UTF-8"),
            row("A recorded path lies outside the backed-up folders and files: %v", "", "",
                "Una ruta registrada está fuera de las carpetas y archivos respaldados: %v", "", ""),
        });
    }

    void lookup_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Languages travel through the data table as ints and are cast back to LocaleCode in
        // lookup.
        const int en = int(LocaleCode::en), tw = int(LocaleCode::tw), ar = int(LocaleCode::ar);
        QTest::newRow("english exact") << en << "Clear All" << "Clear All";
        QTest::newRow("exact match") << tw << "Clear All" << "清除全部";
        // Lookup is exact: "Clear all" finds its own row, not the "Clear All" row.
        QTest::newRow("case is a different key") << tw << "Clear all" << "全部清除";
        // Two rows share the key "None", and the Arabic expected here is from the first one, not
        // "بلا" from the second.
        QTest::newRow("first row wins") << ar << "None" << "لا شيء";
        // An empty cell falls back to the English key rather than showing nothing.
        QTest::newRow("empty translation gives english") << ar << "Only English" << "Only English";
        // Text with no row comes back unchanged, punctuation included.
        QTest::newRow("unknown text unchanged") << ar << "e.g. .cpp, , #" << "e.g. .cpp, , #";
        // The "%s" in the key and in the translation is left in place for a later fill.
        QTest::newRow("placeholders untouched") << int(LocaleCode::es) << "%s days ago" << "hace %s días";
    }
    void lookup()
    {
        QFETCH(int, language);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // A global setting, left as it is after the row; only errorFragments puts it back.
        UserPreferences::language = LocaleCode(language);
        QCOMPARE(translate(text), expected);
    }

    void placeholdersFilledInOnePass()
    {
        // Filling is one pass: the "%e" that arrives inside the value for "%v" stays literal and
        // is not replaced with "denied".
        QCOMPARE(fillPlaceholders(QStringLiteral("Cannot create the file at %v: %e"),
                                  {{QStringLiteral("%v"), QStringLiteral("/tmp/%e")}, {QStringLiteral("%e"), QStringLiteral("denied")}}),
                 QStringLiteral("Cannot create the file at /tmp/%e: denied"));
        // Every occurrence of the placeholder gets the same value.
        QCOMPARE(fillPlaceholder(QStringLiteral("%s and %s"), QStringLiteral("%s"), QStringLiteral("x")),
                 QStringLiteral("x and x"));
        // fillInOrder gives the nth occurrence the nth value, and the "%s" inside "v1 %s" is not
        // filled again.
        QCOMPARE(fillInOrder(QStringLiteral("Error restoring %s: %s"), QStringLiteral("%s"),
                             {QStringLiteral("v1 %s"), QStringLiteral("disk full")}),
                 QStringLiteral("Error restoring v1 %s: disk full"));
    }

    // The core's error messages are English fragments with a path and the system's reason; they
    // are shown in the UI language with the path and the reason as they were.
    void errorFragments_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        const int es = int(LocaleCode::es), hi = int(LocaleCode::hi), ar = int(LocaleCode::ar);
        // The system's reason has no row, so it stays in English while the fragment and the path
        // are swapped into the Spanish sentence.
        QTest::newRow("fragment, path, reason") << es << "Cannot write file /w/a b.txt: Permission denied"
                                                << "No se puede escribir el archivo /w/a b.txt: Permission denied";
        // A reason that has its own row is translated as well.
        QTest::newRow("a reason of the program's own")
            << es << "Cannot write file /w/a: the file is not UTF-8 text"
            << "No se puede escribir el archivo /w/a: el archivo no es texto UTF-8";
        // The Hindi sentence puts the path in the middle, so the path is placed where the
        // translation's %v stands, not simply after the text.
        QTest::newRow("path inside the sentence") << hi << "Cannot write file /w/a.txt: Permission denied"
                                                    << "फ़ाइल /w/a.txt लिखी नहीं जा सकती: Permission denied";
        // The message lacks "file", so only the "Cannot write %v" row fits, and the path and
        // reason are kept after the Spanish words.
        QTest::newRow("the longer fragment wins") << es << "Cannot write /w/x: No space left on device"
                                                  << "No se puede escribir /w/x: No space left on device";
        // U+2066 and U+2069 are the Unicode left-to-right isolate and pop directional isolate
        // marks; they keep the path in left-to-right order inside the Arabic sentence.
        QTest::newRow("path isolated in Arabic")
            << ar << "Cannot write file /w/a.txt: Permission denied"
            << QStringLiteral("تعذرت كتابة الملف \u2066/w/a.txt\u2069: Permission denied");
        // The fragment itself ends in a colon, so everything after it, "/w/a: b", is kept together
        // as the path even though it holds another colon.
        QTest::newRow("a fragment ending in a colon takes the rest")
            << es << "A recorded path lies outside the backed-up folders and files: /w/a: b"
            << "Una ruta registrada está fuera de las carpetas y archivos respaldados: /w/a: b";
        // No row matches the start of the message, so it is shown as it came.
        QTest::newRow("no fragment") << es << "Zip creation failed: disk full"
                                     << "Zip creation failed: disk full";
        // English messages pass through untouched.
        QTest::newRow("english") << int(LocaleCode::en) << "Cannot write file /w/a: denied"
                                 << "Cannot write file /w/a: denied";
    }
    void errorFragments()
    {
        QFETCH(int, language);
        QFETCH(QString, message);
        QFETCH(QString, expected);
        UserPreferences::language = LocaleCode(language);
        QCOMPARE(translateMessage(message), expected);
        // Restores English so that cases after this one are not affected by the last row's
        // language.
        UserPreferences::language = LocaleCode::en;
    }

    // Qt's own dialogs follow the UI language, and a language change swaps their catalogue;
    // Hindi has none, so Qt's texts stay English there.
    void qtOwnTextsFollowTheLanguage()
    {
        // Asks Qt's translator on each call, so the result reflects whichever catalogue is
        // installed at that moment.
        const auto directory = [] { return QCoreApplication::translate("QFileDialog", "Directory:"); };
        QVERIFY(QtTranslations::use(LocaleCode::es));
        QCOMPARE(directory(), QStringLiteral("Directorio:"));
        QVERIFY(QtTranslations::use(LocaleCode::ar));
        // For Arabic the test checks only that the text changed, not what it became.
        QVERIFY(directory() != QStringLiteral("Directory:"));
        // use returns false when Qt has no catalogue for the language, and the English text coming
        // back shows the Arabic one was removed rather than left in place.
        QVERIFY(!QtTranslations::use(LocaleCode::hi));
        QCOMPARE(directory(), QStringLiteral("Directory:"));
        QVERIFY(QtTranslations::use(LocaleCode::tw));
        // Switching to English also returns false, and the Chinese catalogue installed just before
        // is gone too.
        QVERIFY(!QtTranslations::use(LocaleCode::en));
        QCOMPARE(directory(), QStringLiteral("Directory:"));
    }
};

QTEST_GUILESS_MAIN(TestTranslate)
#include "tst_translate.moc"

/*
 * Tests UserPreferences loading and saving its JSON file in the data folder. init empties the
 * folder and sets every preference away from its default, so each case can tell values set by load
 * from values left behind. The reading table writes a file, loads it and checks each value,
 * whether the file was replaced with the default bytes, and whether the old content was kept
 * beside it. Other cases check the first-run file, the key order of a save, and a data folder that
 * cannot be created.
 */
#include "shell/UserPreferences.h"
#include "TestSupport.h"

#include <QtTest>

namespace {
// The exact bytes of the default file: compact JSON with the keys in a fixed order, which
// saveWritesAllKeysInOrder repeats.
const QByteArray kDefault =
    R"({"isLanguageSelected":false,"language":"en","scaleFactor":1.0,"gradientTheme":"midnightCity","themeMode":"ThemeMode.dark"})";
}

class TestUserPreferences : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        TestSupport::clearDataFolder();
        // Start each case from values that differ from the defaults.
        UserPreferences::language = LocaleCode::ar;
        UserPreferences::isLanguageSelected = true;
        UserPreferences::scaleFactor = 2.0;
        UserPreferences::gradientTheme = GradientTheme::lightGreen;
        UserPreferences::themeMode = ThemeMode::system;
    }

    void firstRunWritesTheDefaultFileByteForByte()
    {
        QVERIFY(UserPreferences::load());
        QCOMPARE(TestSupport::readFile(TestSupport::dataPath(QStringLiteral("user_preference.json"))), kDefault);
        QCOMPARE(UserPreferences::language, LocaleCode::en);
        QCOMPARE(UserPreferences::themeMode, ThemeMode::dark);
        // Load also sets the derived gradient colours; this pins the start colour of the default
        // theme.
        QCOMPARE(UserPreferences::gradientStart, (Rgb{65, 67, 69}));
    }

    void reading_data()
    {
        QTest::addColumn<QByteArray>("content");
        // rewritten means load replaced the file with kDefault; otherwise the file must be left
        // byte for byte.
        QTest::addColumn<bool>("rewritten");
        QTest::addColumn<int>("language");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("gradient");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("selected");
        const int en = int(LocaleCode::en), mc = int(GradientTheme::midnightCity), dark = int(ThemeMode::dark);
        // Empty and blank files are rewritten, but with nothing worth keeping no copy is made.
        QTest::newRow("empty") << QByteArray("") << true << en << 1.0 << mc << dark << false;
        QTest::newRow("blank") << QByteArray("  \n ") << true << en << 1.0 << mc << dark << false;
        // An object with no keys gives every default and is left as it is.
        QTest::newRow("empty object kept") << QByteArray("{}") << false << en << 1.0 << mc << dark << false;
        QTest::newRow("broken json") << QByteArray("{\"language\":") << true << en << 1.0 << mc << dark << false;
        // Would exhaust the stack in any recursive walk of the document.
        QTest::newRow("nested 100000 deep")
            << QByteArray(R"({"isLanguageSelected":true,"language":"hi","x":)" + TestSupport::nestedArrays(100000) + "}")
            << true << en << 1.0 << mc << dark << false;
        // A top-level array is not an object, so the file is replaced.
        QTest::newRow("a list") << QByteArray("[]") << true << en << 1.0 << mc << dark << false;
        // A single value of the wrong type replaces the whole file, while unknown names, in the
        // next row, only fall back.
        QTest::newRow("wrong type") << QByteArray(R"({"isLanguageSelected":"yes"})") << true << en << 1.0 << mc << dark << false;
        QTest::newRow("unknown names fall back")
            << QByteArray(R"({"language":"fr","gradientTheme":"sunset","themeMode":"ThemeMode.pink"})") << false << en
            << 1.0 << mc << dark << false;
        // The old name "pink" reads as lightPink, and with no stored mode the mode becomes light
        // rather than dark.
        QTest::newRow("former gradient name") << QByteArray(R"({"gradientTheme":"pink"})") << false << en << 1.0
                                              << int(GradientTheme::lightPink) << int(ThemeMode::light) << false;
        // A stored themeMode is used even when the theme would suggest another.
        QTest::newRow("stored mode wins") << QByteArray(R"({"gradientTheme":"lightBlue","themeMode":"ThemeMode.dark"})")
                                          << false << en << 1.0 << int(GradientTheme::lightBlue) << dark << false;
        // An integer scale is accepted as 1.0 and does not cause a rewrite.
        QTest::newRow("integer scale accepted")
            << QByteArray(R"({"isLanguageSelected":true,"language":"hi","scaleFactor":1})") << false
            << int(LocaleCode::hi) << 1.0 << mc << dark << true;
        QTest::newRow("scale kept") << QByteArray(R"({"scaleFactor":1.2})") << false << en << 1.2 << mc << dark << false;
        // An out-of-range scale reads as 1.0 but leaves the file untouched.
        QTest::newRow("absurd scale reads 1.0") << QByteArray(R"({"scaleFactor":100.0})") << false << en << 1.0 << mc
                                                << dark << false;
        // null counts as missing and gives defaults without a rewrite.
        QTest::newRow("nulls are defaults")
            << QByteArray(R"({"isLanguageSelected":null,"language":null,"scaleFactor":null,"gradientTheme":null})")
            << false << en << 1.0 << mc << dark << false;
    }
    void reading()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, rewritten);
        QFETCH(int, language);
        QFETCH(double, scale);
        QFETCH(int, gradient);
        QFETCH(int, mode);
        QFETCH(bool, selected);
        const QString path = TestSupport::dataPath(QStringLiteral("user_preference.json"));
        QVERIFY(TestSupport::writeFile(path, content));
        QVERIFY(UserPreferences::load());
        QCOMPARE(int(UserPreferences::language), language);
        QCOMPARE(UserPreferences::scaleFactor, scale);
        QCOMPARE(int(UserPreferences::gradientTheme), gradient);
        QCOMPARE(int(UserPreferences::themeMode), mode);
        QCOMPARE(UserPreferences::isLanguageSelected, selected);
        // Compares the whole file, so a rewrite must match the default bytes exactly.
        QCOMPARE(TestSupport::readFile(path), rewritten ? kDefault : content);
        // Anything worth keeping was kept beside the file before it was replaced.
        const bool kept = !QDir(TestSupport::dataFolder())
                               .entryList({QStringLiteral("user_preference.json.unreadable-*")})
                               .isEmpty();
        // For example, "broken json" is rewritten with a kept copy, "  \n " is rewritten with
        // none, and "{}" gets neither.
        QCOMPARE(kept, rewritten && !content.trimmed().isEmpty());
    }

    void saveWritesAllKeysInOrder()
    {
        QVERIFY(UserPreferences::load());
        UserPreferences::language = LocaleCode::ar;
        UserPreferences::isLanguageSelected = true;
        UserPreferences::scaleFactor = 0.8;
        UserPreferences::gradientTheme = GradientTheme::lightPink;
        // themeMode is not set here, yet the file shows ThemeMode.light, so the light mode comes
        // from lightPink by the time of saving.
        UserPreferences::applyGradientColours();
        QVERIFY(UserPreferences::save());
        // Same key order as kDefault, with the changed values.
        const QByteArray expected =
            R"({"isLanguageSelected":true,"language":"ar","scaleFactor":0.8,"gradientTheme":"lightPink","themeMode":"ThemeMode.light"})";
        QCOMPARE(TestSupport::readFile(TestSupport::dataPath(QStringLiteral("user_preference.json"))), expected);
    }

    void unwritableDataFolderGoesOnWithDefaults()
    {
        // A file where the data folder should be makes it impossible to create.
        QDir().mkpath(QFileInfo(TestSupport::dataFolder()).absolutePath());
        // A plain file at the data folder's path, with its parent made first, so the folder cannot
        // be created.
        QVERIFY(TestSupport::writeFile(TestSupport::dataFolder(), "not a folder"));
        QString error;
        // Load fails and fills in the error, but the preferences still fall back to defaults.
        QVERIFY(!UserPreferences::load(&error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(UserPreferences::language, LocaleCode::en);
        QCOMPARE(UserPreferences::scaleFactor, 1.0);
        // Removes the blocking file so that later cases can create the folder.
        QFile::remove(TestSupport::dataFolder());
    }
};

QTEST_GUILESS_MAIN(TestUserPreferences)
#include "tst_userpreferences.moc"

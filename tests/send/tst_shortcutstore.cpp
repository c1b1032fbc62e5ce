#include "TestSupport.h"
#include "send/ShortcutKeySettingsStore.h"

#include <QDir>
#include <QtTest>

namespace {
const QByteArray kDefaultLine =
    "{\"editorFileShortcut\":\"Alt + Shift + C\",\"editorFolderShortcut\":\"Alt + Shift + C\","
    "\"preferredFileContentShortcut\":\"Alt + 1\",\"preferredFolderContentShortcut\":\"Alt + 1\","
    "\"preferredFilePathShortcut\":\"Alt + 2\",\"preferredFolderPathShortcut\":\"Alt + 2\","
    "\"preferredFolderStructureShortcut\":\"Alt + 3\",\"preferredSnippetShortcut\":\"Ctrl + 3\","
    "\"preferredAllCodeShortcut\":\"Ctrl + 4\",\"preferredSelectedAndAllCodeShortcut\":\"Ctrl + 5\"}";

QString file()
{
    return TestSupport::dataPath(QStringLiteral("shortcut_key_settings.json"));
}

int keptCopies()
{
    return QDir(TestSupport::dataFolder())
        .entryList({QStringLiteral("shortcut_key_settings.json.unreadable-*")})
        .size();
}
} // namespace

class TestShortcutStore : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        TestSupport::clearDataFolder();
        ShortcutKeySettingsStore::resetForTesting();
    }

    // file content (null: no file) → snippet and all-code keys read, file rewritten, unreadable copy kept
    void read_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("snippet");
        QTest::addColumn<QString>("allCode");
        QTest::addColumn<bool>("rewritten");
        QTest::addColumn<bool>("kept");
        QTest::newRow("missing") << QByteArray() << "Ctrl + 3"
                                 << "Ctrl + 4" << true << false;
        QTest::newRow("empty") << QByteArray("") << "Ctrl + 3"
                               << "Ctrl + 4" << true << false;
        QTest::newRow("spaces") << QByteArray(" \n ") << "Ctrl + 3"
                                << "Ctrl + 4" << true << false;
        QTest::newRow("array") << QByteArray("[]") << "Ctrl + 3"
                               << "Ctrl + 4" << true << true;
        QTest::newRow("string") << QByteArray("\"x\"") << "Ctrl + 3"
                                << "Ctrl + 4" << true << true;
        QTest::newRow("null") << QByteArray("null") << "Ctrl + 3"
                              << "Ctrl + 4" << true << true;
        QTest::newRow("number") << QByteArray("42") << "Ctrl + 3"
                                << "Ctrl + 4" << true << true;
        QTest::newRow("syntax error") << QByteArray("{\"a\":") << "Ctrl + 3"
                                      << "Ctrl + 4" << true << true;
        QTest::newRow("a key holding a number") << QByteArray("{\"preferredAllCodeShortcut\":4}") << "Ctrl + 3"
                                                << "Ctrl + 4" << true << true;
        QTest::newRow("empty object") << QByteArray("{}") << "Ctrl + 3"
                                      << "Ctrl + 4" << false << false;
        QTest::newRow("snippet not used") << QByteArray("{\"preferredSnippetShortcut\":\"\"}") << ""
                                          << "Ctrl + 4" << false << false;
        QTest::newRow("null key, unknown key, rule-breaking text")
            << QByteArray("{\"preferredSnippetShortcut\":null,\"x\":1,\"preferredAllCodeShortcut\":\"Ctrl\"}")
            << "Ctrl + 3"
            << "Ctrl" << false << false;
    }
    void read()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, snippet);
        QFETCH(QString, allCode);
        QFETCH(bool, rewritten);
        QFETCH(bool, kept);
        if (!content.isNull())
            QVERIFY(TestSupport::writeFile(file(), content));

        ShortcutKeySettingsStore::loadShortcutSettings();
        const auto current = ShortcutKeySettingsStore::currentShortcutSettings();
        QVERIFY(current.has_value());
        ShortcutKeySettings expected = ShortcutKeySettings::defaultShortcutSettings();
        expected.preferredSnippetShortcut = snippet;
        expected.preferredAllCodeShortcut = allCode;
        QVERIFY(*current == expected);
        QCOMPARE(TestSupport::readFile(file()), rewritten ? kDefaultLine : content);
        QCOMPARE(keptCopies(), kept ? 1 : 0);
    }

    void loadsOnceAndSavesTheWholeRecord()
    {
        ShortcutKeySettingsStore::loadShortcutSettings();
        QVERIFY(TestSupport::writeFile(file(), "{\"preferredSnippetShortcut\":\"Alt + 9\"}"));
        ShortcutKeySettingsStore::loadShortcutSettings();
        QCOMPARE(ShortcutKeySettingsStore::currentShortcutSettings()->preferredSnippetShortcut,
                 QStringLiteral("Ctrl + 3"));

        ShortcutKeySettings keys = ShortcutKeySettings::defaultShortcutSettings();
        keys.editorFolderShortcut = QStringLiteral("F7");
        QFile::remove(file());
        QString error;
        QVERIFY(ShortcutKeySettingsStore::updateShortcutSettings(keys, &error));
        QVERIFY(*ShortcutKeySettingsStore::currentShortcutSettings() == keys);
        QByteArray expected = kDefaultLine;
        expected.replace("\"editorFolderShortcut\":\"Alt + Shift + C\"", "\"editorFolderShortcut\":\"F7\"");
        QCOMPARE(TestSupport::readFile(file()), expected);
    }
};

QTEST_GUILESS_MAIN(TestShortcutStore)
#include "tst_shortcutstore.moc"

#include "send/ShortcutConflict.h"
#include "send/ShortcutKeySettings.h"

#include <QtTest>

namespace {
ShortcutPicker parsed(const QString &text)
{
    ShortcutPicker picker;
    picker.parseShortcutText(text);
    return picker;
}

QString optionalText(const std::optional<QString> &value)
{
    return value ? *value : QStringLiteral("<none>");
}

ShortcutPickerSet pickersFrom(const ShortcutKeySettings &keys)
{
    ShortcutPickerSet set;
    set.editorFilePicker.parseShortcutText(keys.editorFileShortcut);
    set.editorFolderPicker.parseShortcutText(keys.editorFolderShortcut);
    set.fileContentPicker.parseShortcutText(keys.preferredFileContentShortcut);
    set.folderContentPicker.parseShortcutText(keys.preferredFolderContentShortcut);
    set.filePathPicker.parseShortcutText(keys.preferredFilePathShortcut);
    set.folderPathPicker.parseShortcutText(keys.preferredFolderPathShortcut);
    set.folderStructurePicker.parseShortcutText(keys.preferredFolderStructureShortcut);
    set.snippetPicker.parseShortcutText(keys.preferredSnippetShortcut);
    set.allCodePicker.parseShortcutText(keys.preferredAllCodeShortcut);
    set.selectedAndAllPicker.parseShortcutText(keys.preferredSelectedAndAllCodeShortcut);
    return set;
}
} // namespace

class TestShortcutRules : public QObject
{
    Q_OBJECT
private slots:
    void choiceLists()
    {
        const QStringList &symbols = ShortcutPicker::symbolKeys();
        QCOMPARE(symbols.size(), 59);
        QCOMPARE(symbols.mid(24, 4), QStringList({"Y", "Z", "0", "1"}));
        QCOMPARE(symbols.mid(35, 3), QStringList({"9", "F1", "F2"}));
        QCOMPARE(symbols.mid(47), QStringList({"F12", "`", "-", "=", "[", "]", "\\", ";", "'", ",", ".", "/"}));
        QCOMPARE(ShortcutPicker::functionKeys(), symbols.mid(36, 12));
    }

    // text → modifiers, keys, not-applicable mark, text written back, validity
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("modifiers");
        QTest::addColumn<QString>("symbolKey");
        QTest::addColumn<QString>("functionKey");
        QTest::addColumn<bool>("notApplicable");
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("valid");
        const QString none = QStringLiteral("<none>");
        QTest::newRow("Alt + Shift + C") << "Alt + Shift + C"
                                         << "as"
                                         << "C" << none << false << "Alt + Shift + C" << true;
        QTest::newRow("order does not matter") << "Shift + Alt + C"
                                               << "as"
                                               << "C" << none << false << "Alt + Shift + C" << true;
        QTest::newRow("function key") << "F5"
                                      << "" << none << "F5" << false << "F5" << true;
        QTest::newRow("modifier and F5") << "Ctrl + F5"
                                         << "c"
                                         << "F5" << none << false << "Ctrl + F5" << true;
        QTest::newRow("lower-case f5") << "f5"
                                       << ""
                                       << "f5" << none << false << "f5" << false;
        QTest::newRow("bare F") << "F"
                                << "" << none << "F" << false << "F" << true;
        QTest::newRow("F13 reads as a function key") << "F13"
                                                     << "" << none << "F13" << false << "F13" << true;
        QTest::newRow("lower-case parts") << "ctrl + alt + k"
                                          << "ca"
                                          << "k" << none << false << "Ctrl + Alt + k" << true;
        QTest::newRow("left click is no key") << "Ctrl + LEFT CLICK"
                                              << "c" << none << none << false << "Ctrl" << false;
        QTest::newRow("plus without spaces") << "Ctrl+C"
                                             << ""
                                             << "Ctrl+C" << none << false << "Ctrl+C" << false;
        QTest::newRow("parts after the key") << "Alt + 1 + 2"
                                             << "a"
                                             << "1" << none << false << "Alt + 1" << true;
        QTest::newRow("modifier after the key") << "1 + Ctrl"
                                                << "c"
                                                << "1" << none << false << "Ctrl + 1" << true;
        QTest::newRow("letter alone") << "C"
                                      << ""
                                      << "C" << none << false << "C" << false;
        QTest::newRow("space") << " "
                               << "" << none << none << true << "" << true;
        QTest::newRow("empty") << ""
                               << "" << none << none << true << "" << true;
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QString, modifiers);
        QFETCH(QString, symbolKey);
        QFETCH(QString, functionKey);
        QFETCH(bool, notApplicable);
        QFETCH(QString, written);
        QFETCH(bool, valid);
        const ShortcutPicker picker = parsed(text);
        QCOMPARE(picker.ctrl, modifiers.contains('c'));
        QCOMPARE(picker.alt, modifiers.contains('a'));
        QCOMPARE(picker.shift, modifiers.contains('s'));
        QCOMPARE(optionalText(picker.symbolKey), symbolKey);
        QCOMPARE(optionalText(picker.functionKey), functionKey);
        QCOMPARE(picker.notApplicable, notApplicable);
        QCOMPARE(picker.shortcutText(), written);
        QCOMPARE(picker.isValidShortcut(), valid);
    }

    void pickerStates()
    {
        ShortcutPicker blank;
        QCOMPARE(blank.shortcutText(), QString());
        QVERIFY(!blank.isValidShortcut());

        ShortcutPicker f5;
        f5.chooseSymbolKey(QStringLiteral("F5"));
        QVERIFY(f5.isValidShortcut());
        QCOMPARE(optionalText(parsed(f5.shortcutText()).functionKey), QStringLiteral("F5"));

        ShortcutPicker bareF;
        bareF.chooseSymbolKey(QStringLiteral("F"));
        QVERIFY(!bareF.isValidShortcut());

        // A key without a key part keeps what the picker had.
        ShortcutPicker kept = parsed(QStringLiteral("Alt + 1"));
        kept.parseShortcutText(QStringLiteral("Ctrl"));
        QCOMPARE(kept.shortcutText(), QStringLiteral("Ctrl + 1"));
    }

    void edits()
    {
        ShortcutPicker picker = parsed(QStringLiteral("Ctrl + Shift + K"));
        picker.showError = true;
        picker.chooseFunctionKey(QStringLiteral("F2"));
        QVERIFY(!picker.ctrl && !picker.shift && !picker.symbolKey);
        QCOMPARE(picker.shortcutText(), QStringLiteral("F2"));
        QVERIFY(!picker.showError);

        // A modifier does nothing to the text while a function key is chosen.
        picker.setModifier(ShortcutPicker::Modifier::alt, true);
        QCOMPARE(picker.shortcutText(), QStringLiteral("F2"));
        picker.chooseSymbolKey(QStringLiteral("Q"));
        QCOMPARE(picker.shortcutText(), QStringLiteral("Alt + Q"));

        // An invalid picker keeps its error mark.
        picker.setModifier(ShortcutPicker::Modifier::alt, false);
        picker.showError = true;
        picker.chooseSymbolKey(std::nullopt);
        QVERIFY(picker.showError);
        QCOMPARE(picker.shortcutText(), QString());

        // Not applicable keeps the other fields for later.
        picker.chooseSymbolKey(QStringLiteral("Q"));
        picker.setModifier(ShortcutPicker::Modifier::ctrl, true);
        picker.toggleNotApplicable();
        QCOMPARE(picker.shortcutText(), QString());
        picker.setNotApplicable(std::nullopt);
        QCOMPARE(picker.shortcutText(), QStringLiteral("Ctrl + Q"));
        picker.chooseFunctionKey(std::nullopt);
        QCOMPARE(picker.shortcutText(), QStringLiteral("Ctrl + Q"));
    }

    void conflicts_data()
    {
        QTest::addColumn<QStringList>("keys"); // ten texts in settings order
        QTest::addColumn<int>("tested");       // index of the picker under test
        QTest::addColumn<QString>("message");  // "" for no conflict
        QTest::addColumn<int>("other");        // index of the conflicting picker, -1 for none

        const ShortcutKeySettings d = ShortcutKeySettings::defaultShortcutSettings();
        const QStringList defaults{d.editorFileShortcut,
                                   d.editorFolderShortcut,
                                   d.preferredFileContentShortcut,
                                   d.preferredFolderContentShortcut,
                                   d.preferredFilePathShortcut,
                                   d.preferredFolderPathShortcut,
                                   d.preferredFolderStructureShortcut,
                                   d.preferredSnippetShortcut,
                                   d.preferredAllCodeShortcut,
                                   d.preferredSelectedAndAllCodeShortcut};
        auto with = [&defaults](std::initializer_list<std::pair<int, const char *>> changes) {
            QStringList keys = defaults;
            for (const auto &[index, text] : changes)
                keys[index] = QString::fromLatin1(text);
            return keys;
        };
        QTest::newRow("defaults") << defaults << 7 << "" << -1;
        QTest::newRow("editor key like the snippet key")
            << with({{0, "Ctrl + 3"}}) << 0 << "Conflict: Shortcut same as 'Snippet Content'" << 7;
        QTest::newRow("nothing conflicts with an editor key") << with({{0, "Ctrl + 3"}}) << 7 << "" << -1;
        QTest::newRow("single file, editor keys differ")
            << with({{1, "Alt + Shift + D"}, {7, "Alt + 1"}}) << 7 << "Conflict: Shortcut same as 'Single File'" << 2;
        QTest::newRow("merged editor keys")
            << with({{7, "Alt + 1"}}) << 7 << "Conflict: Shortcut same as 'Single/All Files'" << 2;
        QTest::newRow("merged: folder keys are left out")
            << with({{2, "Alt + 7"}, {4, "Alt + 8"}, {7, "Alt + 1"}}) << 7 << "" << -1;
        QTest::newRow("folder path, not merged")
            << with({{1, "Alt + Shift + D"}, {5, "Ctrl + 5"}}) << 9 << "Conflict: Shortcut same as 'Folder Path'" << 5;
        QTest::newRow("first in list order wins") << with({{6, "Ctrl + 9"}, {8, "Ctrl + 9"}, {9, "Ctrl + 9"}}) << 9
                                                  << "Conflict: Shortcut same as 'Folder Structure'" << 6;
        QTest::newRow("not applicable never conflicts") << with({{7, ""}, {8, ""}}) << 7 << "" << -1;
        QTest::newRow("comparison is case-sensitive")
            << with({{7, "ctrl + alt + k"}, {8, "Ctrl + Alt + K"}}) << 7 << "" << -1;
    }
    void conflicts()
    {
        QFETCH(QStringList, keys);
        QFETCH(int, tested);
        QFETCH(QString, message);
        QFETCH(int, other);
        ShortcutKeySettings settings;
        QString *fields[] = {&settings.editorFileShortcut,
                             &settings.editorFolderShortcut,
                             &settings.preferredFileContentShortcut,
                             &settings.preferredFolderContentShortcut,
                             &settings.preferredFilePathShortcut,
                             &settings.preferredFolderPathShortcut,
                             &settings.preferredFolderStructureShortcut,
                             &settings.preferredSnippetShortcut,
                             &settings.preferredAllCodeShortcut,
                             &settings.preferredSelectedAndAllCodeShortcut};
        for (int i = 0; i < 10; ++i)
            *fields[i] = keys.at(i);
        const ShortcutPickerSet set = pickersFrom(settings);
        const QList<const ShortcutPicker *> pickers{
            &set.editorFilePicker, &set.editorFolderPicker,  &set.fileContentPicker,     &set.folderContentPicker,
            &set.filePathPicker,   &set.folderPathPicker,    &set.folderStructurePicker, &set.snippetPicker,
            &set.allCodePicker,    &set.selectedAndAllPicker};
        const auto conflict = ShortcutConflict::findShortcutConflict(set, *pickers.at(tested));
        QCOMPARE(conflict ? conflict->message : QString(), message);
        QCOMPARE(conflict ? int(pickers.indexOf(conflict->picker)) : -1, other);
    }
};

QTEST_GUILESS_MAIN(TestShortcutRules)
#include "tst_shortcutrules.moc"

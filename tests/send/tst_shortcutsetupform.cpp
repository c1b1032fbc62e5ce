#include "ShortcutFields.h"
#include "send/ShortcutSetupForm.h"
#include "send/TutorialStepCards.h"
#include "shell/UserPreferences.h"

#include <QtTest>

using namespace ShortcutFields;
Q_DECLARE_METATYPE(Field)
Q_DECLARE_METATYPE(ShortcutKeySettings)

namespace {
const ShortcutKeySettings &defaults()
{
    return ShortcutKeySettings::defaultShortcutSettings();
}

ShortcutSetupForm formFrom(const ShortcutKeySettings &keys)
{
    ShortcutSetupForm form;
    form.start(keys);
    return form;
}

QList<Field> pickersOf(const QList<ShortcutSetupForm::Row> &rows)
{
    QList<Field> fields;
    for (const ShortcutSetupForm::Row &row : rows)
        fields.append(row.picker);
    return fields;
}

QStringList titlesOf(const QList<TutorialStepCard> &cards)
{
    QStringList titles;
    for (const TutorialStepCard &card : cards)
        titles.append(card.title);
    return titles;
}
} // namespace

// The rows, checks and stored record of the shortcut setup, and the guide's cards.
class TestShortcutSetupForm : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { UserPreferences::language = LocaleCode::en; }

    void rowsFollowTheEditorKeys_data()
    {
        QTest::addColumn<QString>("editorFileKey");
        QTest::addColumn<QString>("editorFolderKey");
        QTest::addColumn<QList<Field>>("entityRows");
        QTest::addColumn<QStringList>("entityPictures");
        QTest::addColumn<QString>("firstEntityLabel");

        const QString single = QStringLiteral("Please input your preferred shortcut key to send 'single file' to AI.");
        const QString folderFiles =
            QStringLiteral("Please input your preferred shortcut key to send 'all files in a folder' to AI.");
        // "-" stands for a picker left with modifiers and no key (invalid); "" for "Not applicable".
        QTest::newRow("merged") << "Alt + Shift + C"
                                << "Alt + Shift + C" << QList<Field>{fileContent, filePath, structure}
                                << QStringList{"ctrl3", "entity_path", "folder_tree"}
                                << "Please input your preferred shortcut key to send 'single file' or 'all files in a "
                                   "folder' to AI.";
        QTest::newRow("different") << "Alt + Shift + C"
                                   << "Alt + Shift + D"
                                   << QList<Field>{fileContent, filePath, folderContent, folderPath, structure}
                                   << QStringList{"file_content", "entity_path", "file_content", "entity_path",
                                                  "folder_tree"}
                                   << single;
        QTest::newRow("both not applicable")
            << ""
            << "" << QList<Field>{fileContent, filePath, folderContent, folderPath, structure}
            << QStringList{"file_content", "entity_path", "file_content", "entity_path", "folder_tree"} << single;
        QTest::newRow("folder key invalid")
            << "Alt + Shift + C"
            << "-" << QList<Field>{fileContent, filePath} << QStringList{"file_content", "entity_path"} << single;
        QTest::newRow("file key invalid") << "-"
                                          << "Alt + Shift + C" << QList<Field>{fileContent, filePath, structure}
                                          << QStringList{"ctrl3", "entity_path", "folder_tree"} << folderFiles;
        QTest::newRow("both invalid") << "-"
                                      << "-" << QList<Field>{} << QStringList{} << QString();
    }
    void rowsFollowTheEditorKeys()
    {
        QFETCH(QString, editorFileKey);
        QFETCH(QString, editorFolderKey);
        QFETCH(QList<Field>, entityRows);
        QFETCH(QStringList, entityPictures);
        QFETCH(QString, firstEntityLabel);

        ShortcutSetupForm form = formFrom(defaults());
        for (const auto &[field, key] :
             {std::pair{editorFile, editorFileKey}, std::pair{editorFolder, editorFolderKey}}) {
            if (key == QLatin1String("-"))
                form.picker(field).chooseSymbolKey(std::nullopt); // Alt + Shift left on
            else
                form.picker(field).parseShortcutText(key);
        }
        const QList<ShortcutSetupForm::Row> rows = form.rows();
        QList<Field> expected{editorFile, editorFolder};
        expected += entityRows;
        expected += QList<Field>{snippet, allCode, selectedAndAll};
        QCOMPARE(pickersOf(rows), expected);
        QStringList pictures;
        for (qsizetype i = 2; i < rows.size() - 3; ++i)
            pictures.append(QFileInfo(rows.at(i).picture).baseName());
        QCOMPARE(pictures, entityPictures);
        if (!entityRows.isEmpty())
            QCOMPARE(rows.at(2).label, firstEntityLabel);
        QCOMPARE(rows.last().picture, QStringLiteral("assets/tutorial/ctrl5.jpg"));

        // Save checks the editor keys and the last three first, then the entity rows.
        QList<Field> order{editorFile, editorFolder, snippet, allCode, selectedAndAll};
        QCOMPARE(form.checkOrder(), order + entityRows);
    }

    void defaultsHaveNoConflicts()
    {
        const ShortcutSetupForm form = formFrom(defaults());
        for (const ShortcutSetupForm::Row &row : form.rows())
            QCOMPARE(form.conflictMessage(row.picker), QString());
    }

    void separatedEditorKeysShowThePairedConflicts()
    {
        ShortcutSetupForm form = formFrom(defaults());
        form.picker(editorFolder).chooseSymbolKey(QStringLiteral("D"));
        QCOMPARE(form.conflictMessage(fileContent), QStringLiteral("Conflict: Shortcut same as 'All Files in Folder'"));
        QCOMPARE(form.conflictMessage(folderContent), QStringLiteral("Conflict: Shortcut same as 'Single File'"));
        QCOMPARE(form.conflictPicker(filePath), folderPath);
        QCOMPARE(form.conflictPicker(folderPath), filePath);

        const ShortcutSetupForm::SaveCheck check = form.checkForSave();
        QCOMPARE(int(check.outcome), int(ShortcutSetupForm::SaveCheck::Outcome::conflict));
        QCOMPARE(check.picker, fileContent);
    }

    void invalidFolderKeyConflictsWithHiddenRows()
    {
        ShortcutSetupForm form = formFrom(defaults());
        form.picker(editorFolder).chooseSymbolKey(std::nullopt);
        QCOMPARE(form.conflictPicker(fileContent), folderContent);
        QVERIFY(!pickersOf(form.rows()).contains(folderContent));

        const ShortcutSetupForm::SaveCheck check = form.checkForSave();
        QCOMPARE(int(check.outcome), int(ShortcutSetupForm::SaveCheck::Outcome::invalid));
        QCOMPARE(check.picker, editorFolder);
        QVERIFY(form.picker(editorFolder).showError);
    }

    void saveStopsAtTheFirstInvalidKeyOfTheCheckOrder()
    {
        ShortcutSetupForm form = formFrom(defaults());
        form.picker(structure).chooseSymbolKey(std::nullopt);
        form.picker(snippet).chooseSymbolKey(std::nullopt);
        const ShortcutSetupForm::SaveCheck check = form.checkForSave();
        QCOMPARE(int(check.outcome), int(ShortcutSetupForm::SaveCheck::Outcome::invalid));
        QCOMPARE(check.picker, snippet); // lower on the page, earlier in the check
        QVERIFY(form.picker(structure).showError);
        QVERIFY(form.picker(snippet).showError);
        QVERIFY(!form.picker(allCode).showError);

        // An edit that makes a picker valid clears its mark; Default clears them all.
        form.picker(snippet).chooseSymbolKey(QStringLiteral("3"));
        QVERIFY(!form.picker(snippet).showError);
        form.resetToDefault();
        QVERIFY(!form.picker(structure).showError);
        QCOMPARE(form.settingsFromPickers(), defaults());
    }

    void savedRecord_data()
    {
        QTest::addColumn<ShortcutKeySettings>("expected");
        QTest::addColumn<bool>("changed");
        ShortcutKeySettings merged = defaults();
        merged.preferredFileContentShortcut = QStringLiteral("Alt + 7");
        merged.preferredFolderContentShortcut = QStringLiteral("Alt + 7");
        QTest::newRow("merged: folder keys follow the file keys") << merged << true;
        QTest::newRow("unchanged") << defaults() << false;
        ShortcutKeySettings noEditor = defaults();
        noEditor.editorFileShortcut.clear();
        noEditor.editorFolderShortcut.clear();
        noEditor.preferredFolderContentShortcut = QStringLiteral("Alt + 8");
        noEditor.preferredFolderPathShortcut = QStringLiteral("Alt + 9");
        QTest::newRow("no editor keys") << noEditor << true;
    }
    void savedRecord()
    {
        QFETCH(ShortcutKeySettings, expected);
        QFETCH(bool, changed);
        ShortcutSetupForm form = formFrom(defaults());
        if (expected.editorFileShortcut.isEmpty()) {
            form.picker(editorFile).setNotApplicable(true);
            form.picker(editorFolder).setNotApplicable(true);
            // The equal default pairs conflict until the folder keys get their own.
            QCOMPARE(int(form.checkForSave().outcome), int(ShortcutSetupForm::SaveCheck::Outcome::conflict));
            form.picker(folderContent).chooseSymbolKey(QStringLiteral("8"));
            form.picker(folderPath).chooseSymbolKey(QStringLiteral("9"));
        } else if (changed) {
            form.picker(fileContent).chooseSymbolKey(QStringLiteral("7"));
            form.picker(folderContent).chooseFunctionKey(QStringLiteral("F9")); // hidden: ignored
        }
        const ShortcutSetupForm::SaveCheck check = form.checkForSave();
        QCOMPARE(int(check.outcome), int(ShortcutSetupForm::SaveCheck::Outcome::saved));
        QCOMPARE(check.settings, expected);
        QCOMPARE(check.changed, changed);
        QCOMPARE(form.initialSettings, defaults());
    }

    void startsFromTheDefaultsWithoutSettings()
    {
        ShortcutSetupForm form;
        form.start(std::nullopt);
        QCOMPARE(form.initialSettings, defaults());
        QCOMPARE(form.settingsFromPickers(), defaults());
    }

    void guideCards_data()
    {
        QTest::addColumn<QString>("editorFileKey");
        QTest::addColumn<QString>("editorFolderKey");
        QTest::addColumn<bool>("sendKeys");
        QTest::addColumn<QStringList>("titles");
        const QStringList current{"Send Current Selected Code", "Send Current Entire File",
                                  "Send Current Selection & Entire File"};
        QTest::newRow("merged") << "Alt + Shift + C"
                                << "Alt + Shift + C" << true
                                << QStringList{"Send Files / Folders", "Send File / Folder Path",
                                               "Send Folder Structure"} +
                                       current + QStringList{"Use UI Menu"};
        QTest::newRow("different") << "Alt + Shift + C"
                                   << "Ctrl + Shift + C" << true
                                   << QStringList{"Send Files", "Send Folders", "Send File Path", "Send Folder Path",
                                                  "Send Folder Structure"} +
                                          current + QStringList{"Use UI Menu"};
        QTest::newRow("file only") << "Alt + Shift + C"
                                   << "" << true
                                   << QStringList{"Send Files", "Send File Path"} + current +
                                          QStringList{"Use UI Menu"};
        QTest::newRow("folder only") << ""
                                     << "Alt + Shift + C" << true
                                     << QStringList{"Send Folders", "Send Folder Path", "Send Folder Structure"} +
                                            current + QStringList{"Use UI Menu"};
        QTest::newRow("every key empty") << ""
                                         << "" << false << QStringList{"Use UI Menu"};
        QTest::newRow("editor keys, no send keys") << "Alt + Shift + C"
                                                   << "Alt + Shift + C" << false << QStringList{"Use UI Menu"};
    }
    void guideCards()
    {
        QFETCH(QString, editorFileKey);
        QFETCH(QString, editorFolderKey);
        QFETCH(bool, sendKeys);
        QFETCH(QStringList, titles);
        ShortcutKeySettings keys = sendKeys ? defaults() : ShortcutKeySettings{};
        keys.editorFileShortcut = editorFileKey;
        keys.editorFolderShortcut = editorFolderKey;
        QCOMPARE(titlesOf(tutorialGuideCards(keys)), titles);
    }

    void guideTextsCarryTheirKeys()
    {
        const QList<TutorialStepCard> cards = tutorialGuideCards(defaults());
        QVERIFY(cards.at(0).text.contains(
            QStringLiteral("use the shortcut key Alt + 1 to send the selected \"files\" or")));
        QVERIFY(cards.at(1).text.contains(QStringLiteral("Alt + 2")));
        QVERIFY(cards.at(2).text.contains(QStringLiteral("Alt + 3")));
        QCOMPARE(cards.at(3).text.count(QStringLiteral("Ctrl + 3")), 2);
        QCOMPARE(cards.at(3).picture, QStringLiteral("assets/tutorial/ctrl3.jpg"));
        QVERIFY(cards.at(4).text.contains(QStringLiteral("Ctrl + 4")));
        QVERIFY(cards.at(5).text.contains(QStringLiteral("Ctrl + 5")));
        QCOMPARE(cards.last().picture, QStringLiteral("assets/tutorial/ui_buttons.jpg"));

        // Translated before the key goes in: every card's text has its row in the table.
        UserPreferences::language = LocaleCode::es;
        ShortcutKeySettings separate = defaults();
        separate.editorFolderShortcut = QStringLiteral("Ctrl + Shift + C");
        for (const ShortcutKeySettings &keys : {defaults(), separate}) {
            for (const TutorialStepCard &card : tutorialGuideCards(keys)) {
                QVERIFY2(!card.text.startsWith(QStringLiteral("Step 1")) &&
                             !card.text.startsWith(QStringLiteral("You can")),
                         qPrintable(card.text));
                QVERIFY(!card.text.contains(QStringLiteral("%s")));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestShortcutSetupForm)
#include "tst_shortcutsetupform.moc"

#include "send/TutorialStepCards.h"

#include "shell/Translate.h"

namespace {
enum class Card {
    filesOrFolders,
    fileOrFolderPath,
    files,
    folders,
    filePath,
    folderPath,
    folderStructure,
    snippet,
    allCode,
    selectedAndAll
};

const QString kSelectedStep = QStringLiteral("Step 1 is to select one or multiple files or folders. Step 2 is to use "
                                             "the shortcut key %s to send the selected ");
const QString kPromptStep = QStringLiteral(" to the AI. Step 3 is to edit your prompt in the text area.");

struct CardText
{
    const char *title;
    QString picture;
    QString ShortcutKeySettings::*key;
    QString text;
};

CardText cardText(Card card)
{
    const QString fileContent = QStringLiteral("assets/tutorial/file_content.jpg");
    const QString entityPath = QStringLiteral("assets/tutorial/entity_path.jpg");
    switch (card) {
    case Card::filesOrFolders:
        return {"Send Files / Folders", fileContent, &ShortcutKeySettings::preferredFileContentShortcut,
                kSelectedStep + QStringLiteral("\"files\" or \"folders (all files in these folders)\"") + kPromptStep};
    case Card::fileOrFolderPath:
        return {"Send File / Folder Path", entityPath, &ShortcutKeySettings::preferredFilePathShortcut,
                kSelectedStep + QStringLiteral("\"file path\" or \"folder path\"") + kPromptStep};
    case Card::files:
        return {"Send Files", fileContent, &ShortcutKeySettings::preferredFileContentShortcut,
                kSelectedStep + QStringLiteral("\"files\"") + kPromptStep};
    case Card::folders:
        return {"Send Folders", fileContent, &ShortcutKeySettings::preferredFolderContentShortcut,
                kSelectedStep + QStringLiteral("\"folders (all files in these folders)\"") + kPromptStep};
    case Card::filePath:
        return {"Send File Path", entityPath, &ShortcutKeySettings::preferredFilePathShortcut,
                kSelectedStep + QStringLiteral("\"file path\"") + kPromptStep};
    case Card::folderPath:
        return {"Send Folder Path", entityPath, &ShortcutKeySettings::preferredFolderPathShortcut,
                kSelectedStep + QStringLiteral("\"folder path\"") + kPromptStep};
    case Card::folderStructure:
        return {"Send Folder Structure", QStringLiteral("assets/tutorial/folder_tree.jpg"),
                &ShortcutKeySettings::preferredFolderStructureShortcut,
                kSelectedStep + QStringLiteral("\"folder structure\"") + kPromptStep};
    case Card::snippet:
        return {"Send Current Selected Code", QStringLiteral("assets/tutorial/ctrl3.jpg"),
                &ShortcutKeySettings::preferredSnippetShortcut,
                QStringLiteral("Step 1 is to select part of the content in your editor. Step 2 is to press %s; the "
                               "selected content will be sent to the current AI chat window. Step 3 is to edit your "
                               "prompt in the text area. Note: If you select text anywhere (terminal, web pages, "
                               "other software) and press %s, the selected content will be automatically pasted "
                               "into the current AI chat window.")};
    case Card::allCode:
        return {"Send Current Entire File", QStringLiteral("assets/tutorial/ctrl4.jpg"),
                &ShortcutKeySettings::preferredAllCodeShortcut,
                QStringLiteral("Step 1 is to open your editor, ensure the cursor is blinking in the file, and nothing "
                               "is selected. Step 2 is to press %s; the entire file content will be sent to the "
                               "current AI chat window. Step 3 is to edit your prompt in the text area.")};
    case Card::selectedAndAll:
        return {"Send Current Selection & Entire File", QStringLiteral("assets/tutorial/ctrl5.jpg"),
                &ShortcutKeySettings::preferredSelectedAndAllCodeShortcut,
                QStringLiteral("Step 1 is to open your file and select part of the code. Step 2 is to press %s; both "
                               "the selected content (labelled as number 3) and the entire file content (labelled as "
                               "number 4) will be sent to the current AI chat window.")};
    }
    return {};
}

// Cards whose key is empty are left out.
void appendCards(QList<TutorialStepCard> &cards, const ShortcutKeySettings &keys, const QList<Card> &wanted)
{
    for (Card card : wanted) {
        const CardText c = cardText(card);
        const QString key = keys.*(c.key);
        if (key.isEmpty())
            continue;
        // Translated first: the key text itself never goes through the table.
        cards.append({translate(QString::fromUtf8(c.title)), c.picture,
                      fillPlaceholder(translate(c.text), QStringLiteral("%s"), key)});
    }
}
} // namespace

QList<TutorialStepCard> shortcutStepCards(const ShortcutKeySettings &keys)
{
    const bool file = !keys.editorFileShortcut.isEmpty();
    const bool folder = !keys.editorFolderShortcut.isEmpty();
    QList<Card> wanted;
    if (file && folder && keys.editorFileShortcut == keys.editorFolderShortcut)
        wanted = {Card::filesOrFolders, Card::fileOrFolderPath, Card::folderStructure};
    else if (file && folder)
        wanted = {Card::files, Card::folders, Card::filePath, Card::folderPath, Card::folderStructure};
    else if (file)
        wanted = {Card::files, Card::filePath};
    else if (folder)
        wanted = {Card::folders, Card::folderPath, Card::folderStructure};
    QList<TutorialStepCard> cards;
    appendCards(cards, keys, wanted);
    return cards;
}

QList<TutorialStepCard> tutorialGuideCards(const ShortcutKeySettings &keys)
{
    QList<TutorialStepCard> cards = shortcutStepCards(keys);
    appendCards(cards, keys, {Card::snippet, Card::allCode, Card::selectedAndAll});
    cards.append({translate(QStringLiteral("Use UI Menu")), QStringLiteral("assets/tutorial/ui_buttons.jpg"),
                  translate(QStringLiteral("You can achieve the same functionality as the shortcuts via the user "
                                           "interface. Please right-click on a file or directory to open the menu "
                                           "and explore."))});
    return cards;
}

#pragma once

#include <QString>
#include <QStringView>

// The texts that go into the chat box, and the script calls that deliver them. Every piece is fixed
// wording the page's AI instructions rely on; `label` is the instructionLabel setting.
class ContentTexts
{
public:
    static QString instructionLabel();

    // The file block is its head, the content and its tail.
    static QString fileBlockHead(const QString &path);
    static QString fileBlockTail(const QString &label);
    static QString fileBlock(const QString &path, const QString &content, const QString &label);
    static QString selectionAndFile(const QString &selection, const QString &path, const QString &content,
                                    const QString &label);
    static QString snippet(const QString &selection);
    static QString pathReference(const QString &text);
    static QString folderStructure(const QString &path, const QString &parent, const QString &tree,
                                   const QString &label);

    // `text` as a JavaScript string literal that means exactly `text` to the page.
    static QString jsonStringLiteral(const QString &text);
    // Appends the inside of `text`'s literal (no quotation marks) in one pass.
    static void appendJsonEscaped(QString &out, QStringView text);
    // pasteContentIntoTextarea({ text:LITERAL, appendToEnd: BOOL})
    static QString pasteScript(const QString &literal, bool appendToEnd);
    // The same call for `text`, escaped straight into one buffer: big texts are never copied whole
    // again. The opening ends with the literal's first quotation mark, the closing starts with its last.
    static QString pasteScriptFor(QStringView text, bool appendToEnd);
    static QString pasteScriptOpening();
    static QString pasteScriptClosing(bool appendToEnd);
};

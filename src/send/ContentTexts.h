#pragma once

#include <QString>

// The texts that go into the chat box, and the script calls that deliver them. Every piece is fixed
// wording the page's AI instructions rely on; `label` is the instructionLabel setting.
class ContentTexts
{
public:
    static QString instructionLabel();

    static QString fileBlock(const QString &path, const QString &content, const QString &label);
    static QString selectionAndFile(const QString &selection, const QString &path, const QString &content,
                                    const QString &label);
    static QString snippet(const QString &selection);
    static QString pathReference(const QString &text);
    static QString folderStructure(const QString &path, const QString &parent, const QString &tree,
                                   const QString &label);

    // `text` as a JavaScript string literal that means exactly `text` to the page.
    static QString jsonStringLiteral(const QString &text);
    // pasteContentIntoTextarea({ text:LITERAL, appendToEnd: BOOL})
    static QString pasteScript(const QString &literal, bool appendToEnd);
};

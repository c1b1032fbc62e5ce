#pragma once

#include <QList>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <optional>

// The small picture shown for a file by its extension: a language logo, a document glyph, or one
// default glyph. Pictures are read once and each is drawn once per extension, size and colour.
class FileTypeIcons
{
public:
    struct LanguageIconEntry
    {
        QStringList extensions; // with the leading dot, as listed
        QString name;           // "<folder>/<file>" below the language icons folder
    };
    static const QList<LanguageIconEntry> &languageIconTable();

    // ".x" stays as it is; "x" becomes ".x" in lower case.
    static QString normalizeIconExtension(const QString &extension);
    // Asset paths ("assets/...") of the language picture and of the document glyph; "" for none.
    static QString languageAssetFor(const QString &extension);
    static QString documentIconFor(const QString &extension);
    static constexpr const char *kDefaultIconName = "insert_drive_file";

    // The text of a program asset, read once per run.
    static std::optional<QString> loadAssetText(const QString &assetPath);
    static std::optional<QString> fileTypeSvg(const QString &extension);

    // Never fails: the default glyph when nothing else fits.
    static QPixmap fileTypeIcon(const QString &extension, int size);
};

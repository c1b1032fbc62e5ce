#include "BenchCommands.h"
#include "BenchSupport.h"
#include "send/ContentTexts.h"
#include "send/FolderContents.h"
#include "send/FolderStructure.h"
#include "send/PasteHandOver.h"

#include <QFileInfo>

using namespace BenchSupport;

int BenchCommands::folderContents(Args &args)
{
    Report report(QStringLiteral("folder-contents"));
    const std::optional<QStringList> rest = positionals(args, 1, report);
    if (!rest)
        return Report::failed;
    const QString folder = absolutePath((*rest)[0]);
    if (!QFileInfo(folder).isDir())
        return report.fail(QStringLiteral("not a folder: ") + folder);
    const TreeSize input = treeSize(folder);
    report.text("folder", folder);
    report.count("input_files", input.files);
    report.count("input_bytes", input.bytes, QStringLiteral("bytes"));

    const QString label = ContentTexts::instructionLabel();
    // The text as the program builds it: UTF-8 straight from the files.
    const Measure build;
    QByteArray text = FolderContents::utf8Text(folder, label);
    const Sample built = build.stop();
    bool listed = false;
    report.count("files", FolderContents::regularFilesUnder(folder, &listed).size());
    const qint64 outputBytes = text.size();
    report.count("output_bytes", outputBytes, QStringLiteral("bytes"));
    report.phase("text", built);
    if (outputBytes > 0)
        report.number("text_peak_rss_per_output_byte", double(built.peakRssKb) * 1024.0 / double(outputBytes));

    // What the sender builds on its worker: the page call's literal, piece by piece, straight from
    // the files; each piece is let go as the page would take it.
    text = QByteArray(); // not held during the next phase
    qint64 literalBytes = 0, pieces = 0;
    const Measure script;
    FolderContents::blocks(folder, label, true, PasteHandOver::defaultPieceBytes,
                           [&literalBytes, &pieces](QByteArray part) {
                               literalBytes += part.size();
                               ++pieces;
                               return true;
                           });
    const Sample scripted = script.stop();
    report.count("script_bytes", literalBytes, QStringLiteral("bytes"));
    report.count("script_pieces", pieces);
    report.phase("script", scripted);
    if (outputBytes > 0)
        report.number("script_peak_rss_per_output_byte", double(scripted.peakRssKb) * 1024.0 / double(outputBytes));
    return report.finish(true);
}

int BenchCommands::folderStructure(Args &args)
{
    Report report(QStringLiteral("folder-structure"));
    const std::optional<QStringList> rest = positionals(args, 1, report);
    if (!rest)
        return Report::failed;
    const QString folder = absolutePath((*rest)[0]);
    report.text("folder", folder);

    const Measure build;
    QString error;
    const std::optional<QString> text = FolderStructure::text(folder, ContentTexts::instructionLabel(), &error);
    const Sample built = build.stop();
    if (!text)
        return report.fail(error);
    const QString fileMarker = QStringLiteral("\u2502   \u251c\u2500\u2500 ");
    const QString anyMarker = QStringLiteral("\u251c\u2500\u2500 ");
    const qsizetype files = text->count(fileMarker);
    report.count("files", files);
    report.count("folders", text->count(anyMarker) - files);
    report.count("output_chars", text->size());
    report.count("output_bytes", utf8Size(*text), QStringLiteral("bytes"));
    report.phase("text", built);
    return report.finish(true);
}

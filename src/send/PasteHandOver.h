#pragma once

#include "common/FileText.h"

#include <QByteArray>
#include <QString>
#include <initializer_list>
#include <memory>

class ScriptTarget;

// Hands one paste call to the active tab from a send worker. A text that fits one piece goes as
// the single call it always was; a bigger one goes as pieces that the page keeps until the last
// evaluation pastes them joined, so the whole call is never held here, neither in UTF-8 nor in
// UTF-16. The worker waits while a piece is on its way, so memory holds at most two, and every
// piece goes to the tab that took the first. Worker side only, one call per object.
class PasteHandOver
{
public:
    static constexpr qsizetype defaultPieceBytes = 2 * 1024 * 1024;

    // `target` is used on the UI thread only and must outlive the hand-over.
    PasteHandOver(ScriptTarget &target, bool appendToEnd, qsizetype pieceBytes = defaultPieceBytes);
    // The same hand-over for another page call: `opening` ends with the quotation mark that opens
    // the text's literal, `closing` starts with the one that closes it.
    PasteHandOver(ScriptTarget &target, QByteArray opening, QByteArray closing, qsizetype pieceBytes);
    ~PasteHandOver();
    PasteHandOver(const PasteHandOver &) = delete;
    PasteHandOver &operator=(const PasteHandOver &) = delete;

    qsizetype pieceBytes() const { return m_pieceBytes; }
    // The next piece of the text's literal (UTF-8, without quotation marks, ending between two
    // characters). False once no page takes the text: the caller can stop building it.
    bool add(QByteArray literalPiece);
    // Hands what is left; returns once the page has run the last piece (or cannot).
    void finish();

    // Lets go of the pieces the page keeps, pasting nothing: the text could not be built whole.
    void abandon();

    // The contents of every file under `folder`, built and handed over piece by piece; nothing is
    // pasted when the walk stopped at a file, and the result says where.
    static FileText::Stop pasteFolder(ScriptTarget &target, const QString &folder, const QString &label,
                                      bool appendToEnd, qsizetype pieceBytes = defaultPieceBytes);

    // The text of `parts`, one after another, handed over piece by piece, each piece escaped as it
    // goes; false when no page took it. A big call evaluated at once holds the UI thread while the
    // web engine copies it, and parts spare a copy of a big file's text.
    static bool pasteText(ScriptTarget &target, std::initializer_list<QStringView> parts, bool appendToEnd,
                          qsizetype pieceBytes = defaultPieceBytes);
    // The page call `opening` literal `closing` (as above) made with `text` handed over in pieces.
    static bool callWithText(ScriptTarget &target, const QByteArray &opening, const QByteArray &closing,
                             QStringView text, qsizetype pieceBytes = defaultPieceBytes);

private:
    struct Shared;
    enum class Step { only, first, middle, last, drop };
    bool hand(QByteArray literalPiece, Step step);
    bool handText(std::initializer_list<QStringView> parts);

    std::shared_ptr<Shared> m_shared;
    QByteArray m_opening;
    QByteArray m_closing;
    qsizetype m_pieceBytes;
    QByteArray m_held;
    bool m_holding = false;
    bool m_started = false;
    bool m_gone = false;
};

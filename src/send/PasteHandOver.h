#pragma once

#include "common/FileText.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <initializer_list>
#include <memory>
#include <optional>

class ScriptTarget;

// Hands one paste call to a tab from a send worker. A text that fits one piece goes as the single
// call it always was; a bigger one goes as pieces that the page keeps until the last evaluation
// pastes them joined, so the whole call is never held here, neither in UTF-8 nor in UTF-16. The
// worker waits while a piece is on its way, so memory holds at most two, and every piece goes to
// the same tab. Every evaluation ends in `true`, so one that threw (the page script missing, the
// pieces lost to a reload) counts as not taken; the call that pastes runs only while the program
// still waits for it, so a page that wakes after the limit pastes nothing. Worker side only, one
// call per object.
class PasteHandOver
{
public:
    static constexpr qsizetype defaultPieceBytes = 2 * 1024 * 1024;
    // A page that takes this long over one piece is taken to be stuck.
    static constexpr int defaultPieceTimeoutMs = 120 * 1000;

    // Where the text goes.
    struct Destination
    {
        // The tab that is active when the first piece goes.
        Destination(ScriptTarget &target) : target(&target) {} // NOLINT: a target is a destination
        // The tab `tabId`, chosen when the send started; none: no page was there to take it.
        Destination(ScriptTarget &target, std::optional<int> tabId)
            : target(&target), tabId(tabId.value_or(0)), fixed(true), nowhere(!tabId)
        {
        }
        ScriptTarget *target;
        int tabId = 0;
        bool fixed = false;
        bool nowhere = false;
    };

    enum class Outcome {
        delivered,
        noPage,   // there was no page to hand it to: nothing was evaluated
        notTaken, // the page did not take it whole: stuck past its limit, reloaded, closed, or its call failed
    };

    // What a folder's paste came to: a file it stopped at, a text too big for a page, or how the
    // hand-over went.
    struct FolderOutcome
    {
        FileText::Stop stop;
        qint64 tooBigBytes = -1; // the folder's files' size when refused before reading
        Outcome outcome = Outcome::delivered;
    };

    // `target` is used on the UI thread only and must outlive the hand-over.
    PasteHandOver(Destination destination, bool appendToEnd, qsizetype pieceBytes = defaultPieceBytes);
    // The same hand-over for another page call: `opening` ends with the quotation mark that opens
    // the text's literal, `closing` starts with the one that closes it.
    PasteHandOver(Destination destination, QByteArray opening, QByteArray closing, qsizetype pieceBytes);
    ~PasteHandOver();
    PasteHandOver(const PasteHandOver &) = delete;
    PasteHandOver &operator=(const PasteHandOver &) = delete;

    qsizetype pieceBytes() const { return m_pieceBytes; }
    // The next piece of the text's literal (UTF-8, without quotation marks, ending between two
    // characters). False once no page takes the text: the caller can stop building it.
    bool add(QByteArray literalPiece);
    // Hands what is left; returns once the page has run the last piece (or cannot).
    void finish();
    Outcome outcome() const;

    // Lets go of the pieces the page keeps, pasting nothing: the text could not be built whole.
    void abandon();

    // The contents of every file under `folder`, built and handed over piece by piece; nothing is
    // pasted when the walk stopped at a file or the text is too big for a page, and the result
    // says why.
    static FolderOutcome pasteFolder(Destination destination, const QString &folder, const QString &label,
                                     bool appendToEnd, qsizetype pieceBytes = defaultPieceBytes);

    // The text of `parts`, one after another, handed over piece by piece, each piece escaped as it
    // goes. A big call evaluated at once holds the UI thread while the web engine copies it, and
    // parts spare a copy of a big file's text.
    static Outcome pasteText(Destination destination, std::initializer_list<QStringView> parts, bool appendToEnd,
                             qsizetype pieceBytes = defaultPieceBytes);
    // The same for a text whose middle part is UTF-8 bytes (a file as read), escaped straight from
    // them, so the text is never held in UTF-16 too. The bytes must be UTF-8; nothing is pasted
    // (the outcome says not taken) when they are not.
    static Outcome pasteUtf8(Destination destination, std::initializer_list<QStringView> before, QByteArrayView utf8,
                             std::initializer_list<QStringView> after, bool appendToEnd,
                             qsizetype pieceBytes = defaultPieceBytes);
    // The page call `opening` literal `closing` (as above) made with `text` handed over in pieces;
    // false when the page did not take it.
    static bool callWithText(Destination destination, const QByteArray &opening, const QByteArray &closing,
                             QStringView text, qsizetype pieceBytes = defaultPieceBytes);

    static void setPieceTimeoutForTesting(int ms);

private:
    struct Shared;
    enum class Step { only, first, middle, last, drop };
    bool hand(QByteArray literalPiece, Step step);
    bool handText(std::initializer_list<QStringView> parts);
    // The text so far is escaped into `m_literal` and handed on in pieces as it grows.
    bool addText(std::initializer_list<QStringView> parts);
    bool addUtf8(QByteArrayView utf8);
    bool endText();
    void dropLater();

    std::shared_ptr<Shared> m_shared;
    QByteArray m_opening;
    QByteArray m_closing;
    qsizetype m_pieceBytes;
    QByteArray m_held;
    QString m_literal;
    bool m_holding = false;
    bool m_started = false;
    bool m_gone = false;
};

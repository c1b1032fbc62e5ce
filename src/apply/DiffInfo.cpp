#include "apply/DiffInfo.h"

#include "apply/DiffMatchPatch.h"
#include "apply/JsonFields.h"
#include "apply/LineDiff.h"
#include "common/Utf8Json.h"

#include <QChar>

void DiffInfo::appendJson(QByteArray &out, const Utf8Json::Spill &spill) const
{
    out += "{\"diff_number\":[";
    for (qsizetype i = 0; i < diffNumber.size(); ++i) {
        if (i > 0)
            out += ',';
        out += QByteArray::number(diffNumber[i]);
    }
    out += "],\"diffs\":[";
    for (qsizetype i = 0; i < diffs.size(); ++i) {
        out += i > 0 ? ",{\"operation\":" : "{\"operation\":";
        out += QByteArray::number(diffs[i].operation);
        out += ",\"text\":";
        diffs[i].text.appendJson(out, spill);
        out += '}';
    }
    out += "]}";
}

DiffInfo DiffInfo::fromJson(const OrderedJson &json)
{
    JsonFields::requireObject(json, "diff_info");
    DiffInfo info;
    for (qint64 n : JsonFields::integerList(json, "diff_number"))
        info.diffNumber.append(int(n));
    for (const OrderedJson &entry : JsonFields::array(json, "diffs")) {
        if (entry.is_null())
            continue;
        JsonFields::requireObject(entry, "diffs");
        info.diffs.append(StoredDiff{int(JsonFields::integer(entry, "operation", DIFF_EQUAL)),
                                     StoredText::fromUtf8(JsonFields::utf8(entry, "text"))});
    }
    return info;
}

Diffs DiffInfo::toDiffs() const
{
    Diffs list;
    list.reserve(diffs.size());
    for (const StoredDiff &diff : diffs)
        list.append(Diff{diff.operation, diff.text.toString()});
    return list;
}

StoredDiffs DiffInfo::stored(const Diffs &diffs)
{
    StoredDiffs list;
    list.reserve(diffs.size());
    for (const Diff &diff : diffs)
        list.append(StoredDiff{diff.operation, diff.text});
    return list;
}

DiffInfo computeDiffInfo(const QString &oldText, const QString &newText)
{
    DiffMatchPatch dmp;
    dmp.setDiffTimeout(1.0);
    Diffs diffs = dmp.diff_main(oldText, newText, true);
    if (dmp.deadlineReached()) {
        // Whatever the search could not finish would show as replaced whole (megabytes of one
        // file); whole lines show the changes that are really there.
        diffs = LineDiff::diff(oldText, newText);
    } else {
        dmp.diff_cleanupSemantic(diffs);
    }
    DiffInfo info;
    diffs = keepSurrogatePairsWhole(diffs);
    info.diffNumber = countDiffs(diffs);
    info.diffs = DiffInfo::stored(diffs);
    return info;
}

namespace {
template <typename List> QList<int> countEdits(const List &diffs)
{
    int deleted = 0;
    int inserted = 0;
    for (const auto &diff : diffs) {
        if (diff.text.isEmpty())
            continue;
        if (diff.operation == DIFF_DELETE)
            ++deleted;
        else if (diff.operation == DIFF_INSERT)
            ++inserted;
    }
    return {deleted, inserted};
}
} // namespace

QList<int> countDiffs(const StoredDiffs &diffs)
{
    return countEdits(diffs);
}

QList<int> countDiffs(const Diffs &diffs)
{
    return countEdits(diffs);
}

namespace {

// An equality, or the run of edits between two equalities (possibly empty).
struct Piece
{
    bool equal = false;
    Diffs entries;      // as given
    QString equalText;  // for an equality, after moves
    QString head, tail; // moved into a run: before and after both of its sides
    bool collapse = false;
    bool startsSplit = false, endsSplit = false; // for an equality
};

// The side of a text that a piece contributes: old = equal + deleted, new = equal + inserted.
struct SideCursor
{
    char16_t last = 0;
    int lastPiece = -1;
    bool lastEqual = false;
};

} // namespace

Diffs keepSurrogatePairsWhole(const Diffs &diffs)
{
    // Pieces alternate: run, equality, run, ..., equality, run.
    QList<Piece> pieces;
    pieces.append(Piece{});
    for (const Diff &diff : diffs) {
        // An empty equality separates nothing: it stays inside the run around it.
        if (diff.operation == DIFF_EQUAL && !diff.text.isEmpty()) {
            Piece eq;
            eq.equal = true;
            eq.entries = {diff};
            eq.equalText = diff.text;
            pieces.append(eq);
            pieces.append(Piece{});
        } else {
            pieces.last().entries.append(diff);
        }
    }

    // Find each place where a side of the text holds a high surrogate at the end of one entry
    // and a low one at the start of the next, with an edit on at least one side of it.
    bool split = false;
    for (const int side : {DIFF_DELETE, DIFF_INSERT}) {
        SideCursor cursor;
        for (int p = 0; p < pieces.size(); ++p) {
            Piece &piece = pieces[p];
            for (const Diff &diff : std::as_const(piece.entries)) {
                if (diff.text.isEmpty() || (diff.operation != DIFF_EQUAL && diff.operation != side))
                    continue;
                const bool equal = diff.operation == DIFF_EQUAL;
                if (cursor.lastPiece >= 0 && QChar::isHighSurrogate(cursor.last) &&
                    QChar::isLowSurrogate(diff.text.front().unicode()) && !(equal && cursor.lastEqual)) {
                    split = true;
                    if (equal)
                        piece.startsSplit = true;
                    else if (cursor.lastEqual)
                        pieces[cursor.lastPiece].endsSplit = true;
                    else
                        piece.collapse = true; // two edits of one run
                }
                cursor.last = diff.text.back().unicode();
                cursor.lastPiece = p;
                cursor.lastEqual = equal;
            }
        }
    }
    if (!split)
        return diffs;

    for (int p = 0; p < pieces.size(); ++p) {
        Piece &piece = pieces[p];
        if (!piece.equal)
            continue;
        if (piece.startsSplit && !piece.equalText.isEmpty()) {
            pieces[p - 1].tail += piece.equalText.front();
            pieces[p - 1].collapse = true;
            piece.equalText.remove(0, 1);
        }
        if (piece.endsSplit && !piece.equalText.isEmpty()) {
            pieces[p + 1].head.prepend(piece.equalText.back());
            pieces[p + 1].collapse = true;
            piece.equalText.chop(1);
        }
    }

    Diffs out;
    for (const Piece &piece : std::as_const(pieces)) {
        if (piece.equal) {
            if (!piece.equalText.isEmpty() || (!piece.startsSplit && !piece.endsSplit))
                out.append(Diff{DIFF_EQUAL, piece.equalText});
        } else if (!piece.collapse) {
            out.append(piece.entries);
        } else {
            QString deleted = piece.head;
            QString inserted = piece.head;
            for (const Diff &diff : piece.entries)
                (diff.operation == DIFF_DELETE ? deleted : inserted) += diff.text;
            deleted += piece.tail;
            inserted += piece.tail;
            if (!deleted.isEmpty())
                out.append(Diff{DIFF_DELETE, deleted});
            if (!inserted.isEmpty())
                out.append(Diff{DIFF_INSERT, inserted});
        }
    }
    return out;
}

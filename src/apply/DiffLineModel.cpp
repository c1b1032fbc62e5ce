#include "apply/DiffLineModel.h"

QString colorsOnLineName(ColorsOnLine colors)
{
    static const char *const names[] = {"allRed",     "allGreen", "allWhite",     "greenRed",
                                        "greenWhite", "redWhite", "greenRedWhite"};
    return QStringLiteral("ColorsOnLine.") + QLatin1String(names[int(colors)]);
}

QStringList DiffLineModel::splitDiffTextIntoLines(const QString &text)
{
    QStringList pieces;
    QString run;
    for (const QChar c : text) {
        if (c == u'\r')
            continue;
        if (c == u'\n') {
            if (!run.isEmpty())
                pieces.append(std::exchange(run, QString()));
            pieces.append(QString());
        } else {
            run += c;
        }
    }
    if (!run.isEmpty())
        pieces.append(run);
    return pieces;
}

std::optional<ColorsOnLine> DiffLineModel::classifyLineColours(bool red, bool green, bool white)
{
    if (red && green && white)
        return ColorsOnLine::greenRedWhite;
    if (red && green)
        return ColorsOnLine::greenRed;
    if (red && white)
        return ColorsOnLine::redWhite;
    if (green && white)
        return ColorsOnLine::greenWhite;
    if (red)
        return ColorsOnLine::allRed;
    if (green)
        return ColorsOnLine::allGreen;
    if (white)
        return ColorsOnLine::allWhite;
    return std::nullopt;
}

DiffLineModel DiffLineModel::buildDiffLineModel(const Diffs &diffs)
{
    DiffLineModel model;
    int diffIndex = 0;
    int line = 0;
    bool red = false, green = false, white = false;
    auto endLine = [&] {
        model.m_lineColours.append(classifyLineColours(red, green, white).value_or(ColorsOnLine::allWhite));
    };
    for (const Diff &diff : diffs) {
        if (diff.text.isEmpty())
            continue;
        const bool deleted = diff.operation == DIFF_DELETE;
        const bool inserted = diff.operation == DIFF_INSERT;
        model.m_fullTexts.insert(diffIndex, diff.text);
        model.m_operations.append(deleted ? DIFF_DELETE : inserted ? DIFF_INSERT : DIFF_EQUAL);
        // At the start every deletion is dropped and every insertion accepted.
        model.m_choices.append(inserted);
        for (const QString &piece : splitDiffTextIntoLines(diff.text)) {
            DiffSegment segment;
            segment.diffIndex = diffIndex;
            segment.selected = inserted;
            if (!piece.isEmpty()) {
                segment.kind = deleted    ? DiffSegmentKind::deletedText
                               : inserted ? DiffSegmentKind::insertedText
                                          : DiffSegmentKind::equalText;
                segment.text = piece;
                segment.lineNumber = line;
                (deleted ? red : inserted ? green : white) = true;
            } else {
                endLine();
                ++line;
                segment.kind = deleted    ? DiffSegmentKind::deletedLineBreak
                               : inserted ? DiffSegmentKind::insertedLineBreak
                                          : DiffSegmentKind::equalLineBreak;
                segment.lineNumber = line;
                red = deleted;
                green = inserted;
                white = !deleted && !inserted;
            }
            model.m_hasDeletion = model.m_hasDeletion || deleted;
            model.m_hasInsertion = model.m_hasInsertion || inserted;
            model.m_segments.append(segment);
        }
        ++diffIndex;
    }
    if (!model.m_segments.isEmpty())
        endLine();
    return model;
}

void DiffLineModel::setChoice(int diffIndex, bool selected)
{
    m_choices[diffIndex] = selected;
    for (DiffSegment &segment : m_segments) {
        if (segment.diffIndex == diffIndex && (segment.isDeletion() || segment.isInsertion()))
            segment.selected = selected;
    }
}

void DiffLineModel::toggleChange(const DiffSegment &segment)
{
    if (!segment.isDeletion() && !segment.isInsertion())
        return;
    if (segment.diffIndex < 0 || segment.diffIndex >= m_choices.size())
        return;
    setChoice(segment.diffIndex, !m_choices[segment.diffIndex]);
}

void DiffLineModel::setAllDeletionsKept(bool kept)
{
    setAll(DIFF_DELETE, kept);
}

void DiffLineModel::setAllInsertionsAccepted(bool accepted)
{
    setAll(DIFF_INSERT, accepted);
}

// Every change of one kind, those without a visible piece included.
void DiffLineModel::setAll(int operation, bool selected)
{
    for (int i = 0; i < m_operations.size(); ++i) {
        if (m_operations[i] == operation)
            m_choices[i] = selected;
    }
    for (DiffSegment &segment : m_segments) {
        if (operation == DIFF_DELETE ? segment.isDeletion() : segment.isInsertion())
            segment.selected = selected;
    }
}

QString DiffLineModel::rebuildTextFromSelection() const
{
    QString text;
    for (int i = 0; i < m_operations.size(); ++i) {
        if (m_operations[i] == DIFF_EQUAL || m_choices[i])
            text += m_fullTexts.value(i);
    }
    return text;
}

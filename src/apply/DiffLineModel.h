#pragma once

#include "apply/Diff.h"
#include "apply/DiffSegment.h"

#include <QList>
#include <QMap>
#include <QStringList>
#include <optional>

// Which kinds of piece a line holds: red = deleted, green = inserted, white = equal.
enum class ColorsOnLine { allRed, allGreen, allWhite, greenRed, greenWhite, redWhite, greenRedWhite };

QString colorsOnLineName(ColorsOnLine colors); // "ColorsOnLine.allRed" ...

// The logic under the Difference Checker: a diff list as numbered line pieces, the keep / accept
// choice of every change, and the file text those choices give. The choices are kept per diff
// index, so a change made only of "\r" (which has no visible piece) still counts: when the screen
// opens every deletion is dropped and every insertion accepted, so confirming at once writes the
// new text exactly.
class DiffLineModel
{
public:
    static DiffLineModel buildDiffLineModel(const Diffs &diffs);
    // Runs of characters and "" for each line break; every "\r" is removed.
    static QStringList splitDiffTextIntoLines(const QString &text);
    static std::optional<ColorsOnLine> classifyLineColours(bool red, bool green, bool white);

    const QList<DiffSegment> &segments() const { return m_segments; }
    const QMap<int, QString> &fullTexts() const { return m_fullTexts; }
    const QList<ColorsOnLine> &lineColours() const { return m_lineColours; }
    bool hasDeletion() const { return m_hasDeletion; }
    bool hasInsertion() const { return m_hasInsertion; }

    // Flips every piece of the segment's change; an equal segment changes nothing.
    void toggleChange(const DiffSegment &segment);
    void setAllDeletionsKept(bool kept);
    void setAllInsertionsAccepted(bool accepted);

    // Every equal diff, kept deletion and accepted insertion, whole and in diff order.
    QString rebuildTextFromSelection() const;

private:
    void setChoice(int diffIndex, bool selected);
    void setAll(int operation, bool selected);

    QList<DiffSegment> m_segments;
    QMap<int, QString> m_fullTexts;
    QList<ColorsOnLine> m_lineColours;
    bool m_hasDeletion = false;
    bool m_hasInsertion = false;
    QList<int> m_operations; // per diff index
    QList<bool> m_choices;   // per diff index
};

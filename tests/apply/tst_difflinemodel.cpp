/*
 * Tests the path from a diff list to on-screen lines and back to text. computeDiffInfo produces
 * the diffs and DiffLineModel::buildDiffLineModel splits them into segments with line numbers and
 * a colour for each line. Toggles and the bulk setters then choose which changes count, and
 * rebuildTextFromSelection joins what is chosen. The cases cover line breaks, carriage returns,
 * empty diffs, toggling a whole change and surrogate pairs that a diff cuts apart.
 */
#include "apply/DiffInfo.h"
#include "apply/DiffLineModel.h"

#include <QtTest>

namespace {

using Kind = DiffSegmentKind;

QString lf(const char *text)
{
    return QString::fromUtf8(text);
}

// A high half followed by a low half is a whole character, so both are skipped together. Any other
// surrogate is lone: in "a" + U+D800 the high half is last, so the else branch returns true.
bool hasLoneSurrogate(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return true;
    }
    return false;
}

// Returns the first segment whose text matches exactly, or nullptr when none does.
const DiffSegment *findSegment(const DiffLineModel &model, const QString &text)
{
    for (const DiffSegment &segment : model.segments()) {
        if (segment.text == text)
            return &segment;
    }
    return nullptr;
}

} // namespace

class TestDiffLineModel : public QObject
{
    Q_OBJECT
private slots:
    void diffInfoCounts()
    {
        const DiffInfo created = computeDiffInfo(QString(), lf("abc"));
        // The first count is for deletions and the second for insertions, as inserting "abc" into
        // nothing gives {0, 1}.
        QCOMPARE(created.diffNumber, (QList<int>{0, 1}));
        QCOMPARE(created.toDiffs(), (Diffs{{DIFF_INSERT, lf("abc")}}));
        QCOMPARE(computeDiffInfo(QString(), QString()).diffNumber, (QList<int>{0, 0}));
        QVERIFY(computeDiffInfo(QString(), QString()).diffs.isEmpty());
        // Counts are segments: one changed middle line is one deletion and one insertion.
        QCOMPARE(computeDiffInfo(lf("first\nabc\nlast\n"), lf("first\nxyz\nlast\n")).diffNumber, (QList<int>{1, 1}));
    }

    void splitIntoLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("pieces");
        // Each "\n" becomes an empty piece of its own and each "\r" is dropped, so "ab\r\ncd"
        // gives "ab", the break, then "cd".
        QTest::newRow("crlf") << lf("ab\r\ncd") << QStringList{lf("ab"), QString(), lf("cd")};
        QTest::newRow("two breaks") << lf("\n\n") << QStringList{QString(), QString()};
        QTest::newRow("trailing break") << lf("x\n") << QStringList{lf("x"), QString()};
        QTest::newRow("empty") << QString() << QStringList{};
        // A text made only of "\r" leaves no pieces at all.
        QTest::newRow("only cr") << lf("\r\r") << QStringList{};
    }
    void splitIntoLines()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, pieces);
        QCOMPARE(DiffLineModel::splitDiffTextIntoLines(text), pieces);
    }

    void segmentsLinesAndRebuild()
    {
        const Diffs diffs{
            {DIFF_EQUAL, lf("a\nb")}, {DIFF_DELETE, lf("c")}, {DIFF_INSERT, lf("d")}, {DIFF_EQUAL, lf("\ne")}};
        DiffLineModel model = DiffLineModel::buildDiffLineModel(diffs);
        // Each entry is the diff index, kind, text, line and selection. The line break starts the
        // line it leads to, and only the insertion starts selected.
        const QList<DiffSegment> expected{
            {0, Kind::equalText, lf("a"), 0, false},   {0, Kind::equalLineBreak, QString(), 1, false},
            {0, Kind::equalText, lf("b"), 1, false},   {1, Kind::deletedText, lf("c"), 1, false},
            {2, Kind::insertedText, lf("d"), 1, true}, {3, Kind::equalLineBreak, QString(), 2, false},
            {3, Kind::equalText, lf("e"), 2, false}};
        QCOMPARE(model.segments(), expected);
        const QList<ColorsOnLine> colours{ColorsOnLine::allWhite, ColorsOnLine::greenRedWhite, ColorsOnLine::allWhite};
        QCOMPARE(model.lineColours(), colours);
        QVERIFY(model.hasDeletion() && model.hasInsertion());

        // By default the equal text and the insertion are kept and the deletion is dropped.
        QCOMPARE(model.rebuildTextFromSelection(), lf("a\nbd\ne"));
        model.toggleChange(model.segments()[3]);
        model.toggleChange(model.segments()[4]);
        // Toggling both changes brings "c" back and removes "d".
        QCOMPARE(model.rebuildTextFromSelection(), lf("a\nbc\ne"));
        model.toggleChange(model.segments()[0]); // an equal piece is no change
        QCOMPARE(model.rebuildTextFromSelection(), lf("a\nbc\ne"));
    }

    void lineBreakPiecesBeginTheirLine()
    {
        // A deleted line break in the middle of a line makes the next line red.
        const Diffs diffs{{DIFF_EQUAL, lf("ab")}, {DIFF_DELETE, lf("\n")}, {DIFF_EQUAL, lf("cd")}};
        DiffLineModel model = DiffLineModel::buildDiffLineModel(diffs);
        QCOMPARE(model.segments()[1].kind, Kind::deletedLineBreak);
        QCOMPARE(model.segments()[1].lineNumber, 1);
        QCOMPARE(model.lineColours(), (QList<ColorsOnLine>{ColorsOnLine::allWhite, ColorsOnLine::redWhite}));
        model.toggleChange(model.segments()[1]);
        // Without the toggle the deleted break would be dropped and the result would be "abcd".
        QCOMPARE(model.rebuildTextFromSelection(), lf("ab\ncd"));

        // A text that begins with a line break leaves line 0 empty, and white.
        const DiffLineModel leading = DiffLineModel::buildDiffLineModel({{DIFF_INSERT, lf("\nx")}});
        QCOMPARE(leading.lineColours(), (QList<ColorsOnLine>{ColorsOnLine::allWhite, ColorsOnLine::allGreen}));
    }

    void crlfIsKeptInTheRebuild()
    {
        const Diffs diffs{{DIFF_EQUAL, lf("x\r\n")}, {DIFF_DELETE, lf("y\r\n")}, {DIFF_INSERT, lf("z\r\n")}};
        const DiffLineModel model = DiffLineModel::buildDiffLineModel(diffs);
        for (const DiffSegment &segment : model.segments())
            QVERIFY(!segment.text.contains(u'\r'));
        // The segments lose "\r", but the rebuild still writes "\r\n", so the rebuild takes its
        // text from the diffs rather than from the segments.
        QCOMPARE(model.rebuildTextFromSelection(), lf("x\r\nz\r\n"));
        // Building again from the same list gives the same model; the list keeps its "\r".
        QCOMPARE(DiffLineModel::buildDiffLineModel(diffs).segments(), model.segments());
        QCOMPARE(diffs[1].text, lf("y\r\n"));
    }

    // Changes made only of "\r" have no piece on screen but still take part in the rebuild.
    void carriageReturnOnlyChangesRoundTrip()
    {
        const QString oldText = lf("one\r\ntwo\r\nthree\r\n");
        const QString newText = lf("one\ntwo\nthree\n");
        DiffLineModel model = DiffLineModel::buildDiffLineModel(computeDiffInfo(oldText, newText).toDiffs());
        // The diff deletes only "\r" characters, which make no segment, so the model reports no
        // deletion.
        QVERIFY(!model.hasDeletion());
        QCOMPARE(model.rebuildTextFromSelection(), newText);
        model.setAllDeletionsKept(true);
        model.setAllInsertionsAccepted(false);
        // The bulk setters still reach the "\r"-only deletions, so keeping every deletion and
        // refusing every insertion restores the CRLF text.
        QCOMPARE(model.rebuildTextFromSelection(), oldText);

        DiffLineModel reverse = DiffLineModel::buildDiffLineModel(computeDiffInfo(newText, oldText).toDiffs());
        QCOMPARE(reverse.rebuildTextFromSelection(), oldText);
    }

    void emptyDiffsTakeNoIndex()
    {
        const DiffLineModel model =
            DiffLineModel::buildDiffLineModel({{DIFF_EQUAL, QString()}, {DIFF_INSERT, lf("q")}});
        // The empty equal diff is skipped without using an index, so "q" gets index 0 rather than
        // 1.
        QCOMPARE(model.segments().size(), 1);
        QCOMPARE(model.segments()[0].diffIndex, 0);
        const DiffLineModel empty = DiffLineModel::buildDiffLineModel({{DIFF_DELETE, QString()}});
        QVERIFY(empty.segments().isEmpty() && empty.lineColours().isEmpty());
        // An empty deletion gives no segments, no line colours and an empty rebuild.
        QCOMPARE(empty.rebuildTextFromSelection(), QString());
    }

    void toggleFlipsAWholeChange()
    {
        DiffLineModel model = DiffLineModel::buildDiffLineModel(
            {{DIFF_EQUAL, lf("keep\n")}, {DIFF_DELETE, lf("a\nb\nc")}, {DIFF_EQUAL, lf("\nend")}});
        // Toggling any one segment of the deletion flips every segment that shares its diff index,
        // across all three lines.
        model.toggleChange(*findSegment(model, lf("b")));
        for (const DiffSegment &segment : model.segments()) {
            if (segment.diffIndex == 1)
                QVERIFY(segment.selected);
        }
        QCOMPARE(model.rebuildTextFromSelection(), lf("keep\na\nb\nc\nend"));
    }

    // A diff can cut between the halves of one character; whatever is kept or dropped, the
    // rebuilt text never holds half a character.
    void rebuildNeverSplitsASurrogatePair_data()
    {
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("newText");
        QTest::newRow("replaced emoji") << lf("a\U0001F600b") << lf("a\U0001F601b");
        QTest::newRow("inserted emoji") << lf("\U0001F600\U0001F600") << lf("\U0001F600\U0001F601\U0001F600");
        QTest::newRow("emoji lines") << lf("x\n\U0001F600\U0001F680\ny\n") << lf("x\n\U0001F601\U0001F681\nz\n");
        QTest::newRow("text to emoji") << lf("\U0001F600abc\U0001F603") << lf("\U0001F601abc\U0001F604");
    }
    void rebuildNeverSplitsASurrogatePair()
    {
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        const DiffInfo info = computeDiffInfo(oldText, newText);
        // The diffs themselves must already hold only whole characters, before any selection is
        // made.
        for (const Diff &diff : info.toDiffs())
            QVERIFY2(!hasLoneSurrogate(diff.text), qPrintable(diff.text));
        DiffLineModel model = DiffLineModel::buildDiffLineModel(info.toDiffs());
        QCOMPARE(model.rebuildTextFromSelection(), newText);
        // Keeping deletions while insertions are still accepted mixes the two texts, which is
        // where a split pair could show.
        model.setAllDeletionsKept(true);
        QVERIFY(!hasLoneSurrogate(model.rebuildTextFromSelection()));
        model.setAllInsertionsAccepted(false);
        QCOMPARE(model.rebuildTextFromSelection(), oldText);
        // Dropping both sides keeps only the equal text, which must also stay whole.
        model.setAllDeletionsKept(false);
        QVERIFY(!hasLoneSurrogate(model.rebuildTextFromSelection()));
    }
};

// The tests need no GUI, so a GUI-less application runs them.
QTEST_GUILESS_MAIN(TestDiffLineModel)
#include "tst_difflinemodel.moc"

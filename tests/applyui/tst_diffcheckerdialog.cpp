/*
 * Qt Test suite for the diff checker dialog. Each slot opens a dialog on a Host's navigator
 * through the local open helper. It then drives the dialog with buttons, simulated mouse and key
 * input, or the dialog's own drag and navigator methods. Finally it checks the segment model's
 * selection, the row layout of both columns, the accessible text, and the text delivered by the
 * finished signal. The anonymous-namespace helpers turn the model into segment indices, row
 * numbers and click points, and Outcome records what finished gave. The last slot goes through
 * AnswerApplier with global workspace and history state set up, to check that a confirmed checker
 * writes the file and records one entry.
 */
#include "../apply/ApplyTestSupport.h"
#include "ApplyUiTestSupport.h"
#include "apply/ActionHistory.h"
#include "apply/AnswerApplier.h"
#include "apply/ui/DiffChangeNavigator.h"
#include "apply/ui/DiffCheckerDialog.h"
#include "apply/ui/DiffHorizontalThumb.h"
#include "apply/ui/DiffScrollPane.h"
#include "apply/ui/WidgetApplyUi.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"
#include "workspace/WorkspaceStore.h"

#include <QAccessible>
#include <QLabel>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>

using namespace ApplyUiTestSupport;

namespace {

// The text each way out of the dialog gave; none while it is open or after a dismissal.
struct Outcome
{
    // Set by the finished handler on every way out, so a dismissal shows as finished with no text.
    bool finished = false;
    std::optional<QString> text;
};

// Builds a dialog for a fixed path, the current time and the "Update" label, and hands it to the
// host's navigator. The returned pointer is only for driving the dialog. An outcome passed in must
// outlive the dialog, because the handler writes through the raw pointer.
DiffCheckerDialog *open(Host &host, const QString &oldText, const QString &newText, Outcome *outcome = nullptr,
                        DiffInfo info = {})
{
    // An info with diffs is used as given, which lets a caller pass empty texts with a prepared
    // info. An info without diffs is replaced by one computed from the two texts.
    if (info.diffs.isEmpty())
        info = computeDiffInfo(oldText, newText);
    auto *dialog =
        new DiffCheckerDialog(QStringLiteral("/w/src/main.txt"), LocalTime::now(), info, QStringLiteral("Update"));
    if (outcome) {
        QObject::connect(dialog, &DiffCheckerDialog::finished, [outcome](const std::optional<DiffCheckerResult> &r) {
            outcome->finished = true;
            // A result gives its rebuilt text; a null result, as from the back arrow or dismiss,
            // leaves text empty.
            outcome->text = r ? std::optional<QString>(r->text) : std::nullopt;
        });
    }
    host.navigator->push(dialog);
    // Lets the push and any queued layout run before callers read boxes, scroll bars or the
    // navigator.
    QCoreApplication::processEvents();
    return dialog;
}

// Joins line(1) to line(lines), each followed by a newline; numbered(2, f) gives f(1) + "\n" +
// f(2) + "\n". Zero or fewer lines give an empty string.
QString numbered(int lines, std::function<QString(int)> line)
{
    QString text;
    for (int i = 1; i <= lines; ++i)
        text += line(i) + QLatin1Char('\n');
    return text;
}

// The centre of a segment's piece in the column's visible area.
QPoint centreOf(DiffScrollPane *pane, int segment)
{
    // segmentBox is in content coordinates, and subtracting both scroll values moves it into
    // viewport coordinates. For example, a box centred at (120, 300) with vertical scroll 200
    // gives (120, 100), the point QTest clicks on the viewport.
    const QRectF box = *pane->segmentBox(segment);
    return (box.center() - QPointF(pane->horizontalScrollBar()->value(), pane->verticalScrollBar()->value())).toPoint();
}

// Indices into the model's segment list, in list order, for every segment of the given kind. These
// indices are what segmentBox, selected and currentChange use.
QList<int> segmentsOf(const DiffCheckerDialog *dialog, DiffSegmentKind kind)
{
    QList<int> out;
    const QList<DiffSegment> &segments = dialog->model().segments();
    for (int i = 0; i < segments.size(); ++i) {
        if (segments[i].kind == kind)
            out.append(i);
    }
    return out;
}

// The number of each row the pane lays out, top to bottom.
QList<int> rowNumbers(const DiffScrollPane *pane)
{
    QList<int> out;
    for (const DiffPaneRows::Row &row : pane->rows().rows())
        out.append(row.number);
    return out;
}

} // namespace

class TestDiffCheckerDialog : public QObject
{
    Q_OBJECT
private slots:
    // Theme and scale are set once, before any slot builds a widget.
    void initTestCase() { Theme::applyScaleAndThemes(); }

    // The texts use CRLF so each rebuilt text must come back with its line breaks intact.
    void confirmAndBulkButtonsRebuildTheTexts()
    {
        const QString oldText = QStringLiteral("keep\r\nold line\r\nmore\r\n");
        const QString newText = QStringLiteral("keep\r\nnew line\r\nmore\r\nadded\r\n");
        Host host;
        Outcome atOnce;
        // Confirming straight away keeps the default choice: deletions dropped and insertions
        // accepted, which rebuilds the new text.
        open(host, oldText, newText, &atOnce)->confirm();
        QVERIFY(atOnce.finished);
        QCOMPARE(atOnce.text, std::optional<QString>(newText));
        // The pop after finishing may land later, so the depth is polled until only the host's
        // base page is left.
        QTRY_COMPARE(host.navigator->depth(), 1);

        Outcome bulk;
        DiffCheckerDialog *dialog = open(host, oldText, newText, &bulk);
        QCOMPARE(UiKit::styledTooltipMessage(dialog->oldCodeButton()), QStringLiteral("Keep All Old (Red) Code"));
        QCOMPARE(UiKit::styledTooltipMessage(dialog->newCodeButton()), QStringLiteral("Delete All New (Green) Code"));
        // Each bulk button flips its whole side, and its tooltip turns from one action to the
        // other. With old code kept and new code deleted, confirm rebuilds the old text exactly.
        dialog->oldCodeButton()->click();
        dialog->newCodeButton()->click();
        QCOMPARE(UiKit::styledTooltipMessage(dialog->oldCodeButton()), QStringLiteral("Delete All Old (Orange) Code"));
        QCOMPARE(UiKit::styledTooltipMessage(dialog->newCodeButton()), QStringLiteral("Accept All New (Blue) Code"));
        dialog->confirmButton()->click();
        QCOMPARE(bulk.text, std::optional<QString>(oldText));

        // The back arrow closes with nothing, whatever was chosen.
        Outcome back;
        dialog = open(host, oldText, newText, &back);
        dialog->oldCodeButton()->click();
        dialog->findChild<QToolButton *>(QStringLiteral("diffBack"))->click();
        QVERIFY(back.finished);
        QCOMPARE(back.text, std::nullopt);
    }

    // A side with no changes gets no bulk button; the accessor then returns null.
    void bulkButtonsOnlyForTheSidesThatChanged()
    {
        Host host;
        DiffCheckerDialog *deletions = open(host, QStringLiteral("a\nb\n"), QStringLiteral("a\n"));
        QVERIFY(deletions->oldCodeButton() && !deletions->newCodeButton());
        DiffCheckerDialog *insertions = open(host, QStringLiteral("a\n"), QStringLiteral("a\nb\n"));
        QVERIFY(!insertions->oldCodeButton() && insertions->newCodeButton());
    }

    // With diffNumber cleared, the header has to count from the diffs themselves. The stored
    // counts, deletions first and insertions last, give the expected text. The texts passed are
    // empty, but the prepared info has diffs, so open keeps it.
    void headerCountsFromTheDiffsWhenAFileHasNone()
    {
        Host host;
        DiffInfo info = computeDiffInfo(QStringLiteral("one two"), QStringLiteral("one three four"));
        const QList<int> stored = info.diffNumber;
        info.diffNumber.clear();
        DiffCheckerDialog *dialog = open(host, {}, {}, nullptr, info);
        auto *counts = dialog->findChild<QLabel *>(QStringLiteral("diffCounts"));
        const QString expected = QStringLiteral("- %1 + %2").arg(stored.first()).arg(stored.last());
        QCOMPARE(counts->text(), expected);
        QCOMPARE(UiKit::styledTooltipMessage(counts),
                 QStringLiteral("%1 deletion & %2 insertion").arg(stored.first()).arg(stored.last()));
    }

    void rightToLeftKeepsOldTextOnTheLeft()
    {
        // The layout direction is global, so it is set back before the check; a failing check then
        // cannot leave later slots right to left.
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        Host host(QSize(900, 500));
        DiffCheckerDialog *dialog = open(host, QStringLiteral("a\nold\n"), QStringLiteral("a\nnew\n"));
        const int left = dialog->leftColumn()->mapTo(dialog, QPoint(0, 0)).x();
        const int right = dialog->rightColumn()->mapTo(dialog, QPoint(0, 0)).x();
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        QVERIFY2(left < right, qPrintable(QStringLiteral("old at %1, new at %2").arg(left).arg(right)));
    }

    void tapSwitchesAWholeChange()
    {
        // One deletion over three lines, one insertion.
        const QString oldText = QStringLiteral("top\nalpha\nbeta\ngamma\nend\n");
        const QString newText = QStringLiteral("top\nend\nadded\n");
        Host host;
        Outcome outcome;
        DiffCheckerDialog *dialog = open(host, oldText, newText, &outcome);
        const QList<int> deleted = segmentsOf(dialog, DiffSegmentKind::deletedText);
        // At least two deleted pieces, so a tap on the last one shows the tap reaches the other
        // lines of the same change.
        QVERIFY(deleted.size() >= 2);
        // A tap on the last line of the deletion keeps all of it; a tap on equal text does nothing.
        QTest::mouseClick(dialog->leftColumn()->viewport(), Qt::LeftButton, {},
                          centreOf(dialog->leftColumn(), deleted.last()));
        QTest::mouseClick(dialog->leftColumn()->viewport(), Qt::LeftButton, {},
                          centreOf(dialog->leftColumn(), segmentsOf(dialog, DiffSegmentKind::equalText).first()));
        for (int i : deleted)
            QVERIFY(dialog->model().segments()[i].selected);
        // The inserted piece is tapped in the right column only.
        const int inserted = segmentsOf(dialog, DiffSegmentKind::insertedText).first();
        // Tapping the accepted insertion rejects it; with the deletion kept, confirm rebuilds the
        // old text.
        QTest::mouseClick(dialog->rightColumn()->viewport(), Qt::LeftButton, {},
                          centreOf(dialog->rightColumn(), inserted));
        dialog->confirm();
        QCOMPARE(outcome.text, std::optional<QString>(oldText));
    }

    void dragSwitchesEachChangeUnderItOnce()
    {
        const QString oldText = QStringLiteral("keep\nline one\nline two\nend\n");
        const QString newText = QStringLiteral("keep\nend\nnew one\n");
        Host host;
        Outcome outcome;
        DiffCheckerDialog *dialog = open(host, oldText, newText, &outcome);
        DiffScrollPane *left = dialog->leftColumn();
        const QList<int> deleted = segmentsOf(dialog, DiffSegmentKind::deletedText);
        // One change over three lines: "line one", "line two", "end".
        QCOMPARE(deleted.size(), 3);
        // The first and third deleted pieces share one diffIndex, so all three belong to a single
        // change.
        QCOMPARE(dialog->model().segments()[deleted[0]].diffIndex, dialog->model().segments()[deleted[2]].diffIndex);

        const QPoint from = centreOf(left, deleted[0]);
        // The release point sits inside the second line's piece, so the drag covers two pieces of
        // the same change.
        const QPoint to = centreOf(left, deleted[1]) + QPoint(5, 0);
        QTest::mousePress(left->viewport(), Qt::LeftButton, {}, from);
        // The first move, away from the press point, starts the drag; dragSelection must be set
        // before the end point is reached and cleared on release.
        QTest::mouseMove(left->viewport(), from + QPoint(20, 4));
        QVERIFY(dialog->dragSelection());
        QTest::mouseMove(left->viewport(), to);
        QTest::mouseRelease(left->viewport(), Qt::LeftButton, {}, to);
        QVERIFY(!dialog->dragSelection());
        // Switched once (kept), not twice (back to dropped).
        for (int i : deleted)
            QVERIFY(dialog->model().segments()[i].selected);
        // The insertion was never under the drag, so it keeps its default accepted state.
        QVERIFY(dialog->model().segments()[segmentsOf(dialog, DiffSegmentKind::insertedText).first()].selected);
        dialog->confirm();
        // As the expected text shows, keeping both the deletion and the insertion puts their two
        // "end" pieces side by side with no break, giving "endend".
        QCOMPARE(outcome.text, std::optional<QString>(QStringLiteral("keep\nline one\nline two\nendend\nnew one\n")));
    }

    // The drag runs in window coordinates through startDrag, moveDrag and finishDrag, starting on
    // the deletion in the left column and ending on the insertion in the right one. Each piece
    // under it switches: the dropped deletion becomes kept and the accepted insertion becomes
    // rejected, which rebuilds the old text.
    void dragOverBothColumnsSwitchesDeletionAndInsertion()
    {
        Host host;
        Outcome outcome;
        DiffCheckerDialog *dialog =
            open(host, QStringLiteral("same\nkept\nsame\n"), QStringLiteral("same\nwxyz\nsame\n"), &outcome);
        const int deleted = segmentsOf(dialog, DiffSegmentKind::deletedText).first();
        const int inserted = segmentsOf(dialog, DiffSegmentKind::insertedText).first();
        const QRectF a = *dialog->leftColumn()->segmentBoxInWindow(deleted);
        const QRectF b = *dialog->rightColumn()->segmentBoxInWindow(inserted);
        dialog->startDrag(a.center());
        // One pixel above the box's bottom edge keeps the end point inside the inserted piece.
        dialog->moveDrag(QPointF(b.center().x(), b.bottom() - 1));
        dialog->finishDrag();
        QVERIFY(dialog->model().segments()[deleted].selected);
        QVERIFY(!dialog->model().segments()[inserted].selected);
        dialog->confirm();
        QCOMPARE(outcome.text, std::optional<QString>(QStringLiteral("same\nkept\nsame\n")));
    }

    // Each row gives two texts and the row count both columns must show, with rows numbered 1 to
    // rowCount.
    void everyLineIsARowOnBothSides_data()
    {
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<int>("rowCount");
        QTest::newRow("blank lines unchanged") << QStringLiteral("# Title\n\nbody\n\nmore\nend\n")
                                               << QStringLiteral("# Title\n\nbody\n\nmore\nEND\n") << 6;
        QTest::newRow("two blank lines in a row, CRLF")
            << QStringLiteral("1\r\n2\r\n3\r\n4\r\n\r\n\r\n7\r\n8\r\n")
            << QStringLiteral("1\r\n2\r\nthree\r\n4\r\n\r\n\r\n7\r\n8\r\n") << 8;
        QTest::newRow("starts with a blank line") << QStringLiteral("\nx\ny\n") << QStringLiteral("\nx\nz\n") << 3;
        QTest::newRow("blank line added") << QStringLiteral("a\nb\n") << QStringLiteral("a\n\nb\n") << 3;
        // The break added at the end makes a last row: its mark on the right, nothing on the left.
        QTest::newRow("break added at the end")
            << QStringLiteral("1\n2\n3\n4\n\n\n7\n8") << QStringLiteral("1\n2\n3\n4\n\n\n7\n8\n") << 9;
    }

    void everyLineIsARowOnBothSides()
    {
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        QFETCH(int, rowCount);
        Host host;
        Outcome outcome;
        DiffCheckerDialog *dialog = open(host, oldText, newText, &outcome);
        QList<int> expected;
        for (int n = 1; n <= rowCount; ++n)
            expected.append(n);
        QCOMPARE(rowNumbers(dialog->leftColumn()), expected);
        QCOMPARE(rowNumbers(dialog->rightColumn()), expected);
        // Blank rows shift nothing: each piece sits on its own line's row.
        for (const DiffScrollPane *pane : {dialog->leftColumn(), dialog->rightColumn()}) {
            const DiffPaneRows &rows = pane->rows();
            for (int i = 0; i < rows.elements().size(); ++i) {
                const DiffSegment &segment = dialog->model().segments()[rows.elements()[i].segment];
                // lineNumber counts from zero and row numbers from one, so a piece on line index 2
                // must sit on row 3.
                QCOMPARE(rows.rows()[rows.rowOfElement(i)].number, segment.lineNumber + 1);
            }
        }
        // Before any choice, the model rebuilds the new text; flipping both bulk buttons then
        // rebuilds the old one.
        QCOMPARE(dialog->model().rebuildTextFromSelection(), newText);
        dialog->toggleOldCode();
        dialog->toggleNewCode();
        dialog->confirm();
        QCOMPARE(outcome.text, std::optional<QString>(oldText));
    }

    // The only difference is a line break added at the end, which gets a row of its own.
    void marksAndCodeColumns()
    {
        Host host;
        DiffCheckerDialog *dialog =
            open(host, QStringLiteral("1\n2\n3\n4\n\n\n7\n8"), QStringLiteral("1\n2\n3\n4\n\n\n7\n8\n"));
        const DiffPaneRows &right = dialog->rightColumn()->rows();
        const DiffPaneRows::Row last = right.rows().last();
        // That last row holds a single mark element on the right, and starts with an empty element
        // on the left.
        QCOMPARE(last.elementCount, 1);
        QCOMPARE(right.elements()[last.firstElement].kind, DiffPaneRows::ElementKind::mark);
        const DiffPaneRows &left = dialog->leftColumn()->rows();
        QCOMPARE(left.elements()[left.rows().last().firstElement].kind, DiffPaneRows::ElementKind::empty);
        // Code lines up in columns: on both sides, narrow and wide characters take the same room
        // (what the user sees, whatever fontconfig says of the face).
        for (const DiffScrollPane *pane : {dialog->leftColumn(), dialog->rightColumn()}) {
            const QFontMetricsF metrics(pane->font());
            // Ten of the widest glyph give the width that each other ten-character line must match
            // exactly.
            const qreal wide = metrics.horizontalAdvance(QStringLiteral("WWWWWWWWWW"));
            for (const char *line : {"iiiiiiiiii", "          ", "..........", "{}[]()|;:,", "mmmmmmmmmm"})
                QCOMPARE(metrics.horizontalAdvance(QLatin1String(line)), wide);
        }
    }

    void keysActOnTheCurrentChangeAndAScreenReaderHearsIt()
    {
        Host host;
        // The window is made active so setFocus and key clicks reach the columns.
        QApplication::setActiveWindow(&host.window);
        const QString oldText = QStringLiteral("alpha line\nXXXX\nbravo line\n\nYYYY\ncharlie line\n");
        const QString newText = QStringLiteral("alpha line\nbravo line\n\ncharlie line\nZZZZ\n");
        Outcome outcome;
        DiffCheckerDialog *dialog = open(host, oldText, newText, &outcome);
        DiffScrollPane *left = dialog->leftColumn();
        DiffScrollPane *right = dialog->rightColumn();
        const QList<int> deleted = segmentsOf(dialog, DiffSegmentKind::deletedText);
        const QList<int> inserted = segmentsOf(dialog, DiffSegmentKind::insertedText);
        QCOMPARE(deleted.size(), 2);
        QCOMPARE(inserted.size(), 1);
        // The navigator's first stop is the change the keys start on.
        QTRY_COMPARE(dialog->currentChange(), deleted[0]);

        QAccessibleInterface *column = QAccessible::queryAccessibleInterface(left);
        QCOMPARE(column->role(), QAccessible::List);
        QCOMPARE(column->text(QAccessible::Name), QStringLiteral("Old Text"));
        QCOMPARE(QAccessible::queryAccessibleInterface(right)->text(QAccessible::Name), QStringLiteral("New Text"));
        // Each row is one accessible child, and a child's name starts with its row number: child 3
        // is row 4.
        QCOMPARE(column->childCount(), left->rows().rows().size());
        QCOMPARE(column->child(3)->text(QAccessible::Name), QStringLiteral("4"));
        // The name of the column's focused child, or an empty string when no child has focus.
        const auto heard = [&] {
            return column->focusChild() ? column->focusChild()->text(QAccessible::Name) : QString();
        };

        left->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(left->hasFocus());
        // Tab focus puts the current change in focus, and its name gives the row, the text and the
        // state.
        QCOMPARE(heard(), QStringLiteral("2 XXXX (Dropped)"));
        QTest::keyClick(left, Qt::Key_Space);
        QVERIFY(dialog->model().segments()[deleted[0]].selected);
        QCOMPARE(heard(), QStringLiteral("2 XXXX (Kept)"));
        QTest::keyClick(left, Qt::Key_Down);
        QCOMPARE(dialog->currentChange(), deleted[1]);
        QCOMPARE(heard(), QStringLiteral("5 YYYY (Dropped)"));
        QTest::keyClick(left, Qt::Key_Down); // the last of this column: it stays
        QCOMPARE(dialog->currentChange(), deleted[1]);
        // Up goes back to the first deletion, and Return switches it from kept to dropped; the
        // second was never switched.
        QTest::keyClick(left, Qt::Key_Up);
        QTest::keyClick(left, Qt::Key_Return);
        QVERIFY(!dialog->model().segments()[deleted[0]].selected);
        QVERIFY(!dialog->model().segments()[deleted[1]].selected);

        // The new text's column steps through the insertions.
        right->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(right->hasFocus());
        // Focusing the right column moves the current change to its first insertion.
        QCOMPARE(dialog->currentChange(), inserted[0]);
        QTest::keyClick(right, Qt::Key_Space);
        QCOMPARE(QAccessible::queryAccessibleInterface(right)->focusChild()->text(QAccessible::Name),
                 QStringLiteral("7 ZZZZ (Rejected)"));
        // N leaves the current change on the column's only insertion.
        QTest::keyClick(right, Qt::Key_N);
        QCOMPARE(dialog->currentChange(), inserted[0]);

        // The bulk buttons keep their names and say their state.
        QAccessibleInterface *keepAll = QAccessible::queryAccessibleInterface(dialog->oldCodeButton());
        QAccessibleInterface *acceptAll = QAccessible::queryAccessibleInterface(dialog->newCodeButton());
        QCOMPARE(keepAll->text(QAccessible::Name), QStringLiteral("Keep All Old Code"));
        QCOMPARE(acceptAll->text(QAccessible::Name), QStringLiteral("Accept All New Code"));
        // As checked here, the bulk buttons start with keep-all unchecked and accept-all checked;
        // only keep-all's state changes on its click.
        QVERIFY(!keepAll->state().checked);
        QVERIFY(acceptAll->state().checked);
        dialog->oldCodeButton()->click();
        QCOMPARE(keepAll->text(QAccessible::Name), QStringLiteral("Keep All Old Code"));
        QVERIFY(keepAll->state().checked);
        // The date only tells: no focus stop.
        QCOMPARE(dialog->findChild<QWidget *>(QStringLiteral("diffDate"))->focusPolicy(), Qt::NoFocus);

        dialog->confirm();
        QCOMPARE(outcome.text, std::optional<QString>(oldText));
    }

    // The probe dialog measures one row's height so the changes can be placed by pixel distance.
    // With a 20-pixel row, the changed lines are 5, 15, 35 and 58. Four changes give only three
    // stops, and stop 1 is on row changed[2] - 1, so the change 200 pixels down joins the first
    // stop. Each next stop lies at least minStopDistance below the one before.
    void navigatorStopsAtChangesFarApartAndLandsBelowTheTop()
    {
        Host host(QSize(1000, 600));
        // Measure a row first, then place changes 200, 600 and 1050 pixels after the first one.
        DiffCheckerDialog *probe = open(host, QStringLiteral("a\n"), QStringLiteral("b\n"));
        const double rowHeight = probe->leftColumn()->rows().rowHeight();
        const int first = 5;
        const QList<int> changed{first, first + int(std::ceil(200 / rowHeight)),
                                 first + int(std::ceil(600 / rowHeight)), first + int(std::ceil(1050 / rowHeight))};
        const auto line = [](int i) { return QStringLiteral("line %1").arg(i); };
        const QString oldText = numbered(300, line);
        const QString newText =
            numbered(300, [&](int i) { return changed.contains(i) ? QStringLiteral("CHANGED %1").arg(i) : line(i); });
        DiffCheckerDialog *dialog = open(host, oldText, newText);
        DiffChangeNavigator *navigator = dialog->navigator();
        QTRY_COMPARE(navigator->stops().size(), 3);
        QCOMPARE(navigator->positionText(), QStringLiteral("1/3"));
        DiffScrollPane *left = dialog->leftColumn();
        QList<double> tops;
        for (int stop : navigator->stops())
            tops.append(left->segmentBox(stop)->top());
        QVERIFY(tops[1] - tops[0] >= DiffChangeNavigator::minStopDistance);
        QVERIFY(tops[2] - tops[1] >= DiffChangeNavigator::minStopDistance);
        // Rows are indexed from zero, while the changed list holds one-based line numbers.
        QCOMPARE(left->rows().rowOfElement(left->rows().elementOfSegment(navigator->stops()[1])), changed[2] - 1);

        // The first stop is near the top: the columns stay at 0 rather than going negative.
        QCOMPARE(left->verticalScrollBar()->value(), 0);
        navigator->findChild<QToolButton *>(QStringLiteral("nextChange"))->click();
        QTRY_COMPARE(navigator->positionText(), QStringLiteral("2/3"));
        const auto landed = [&] {
            return qRound(left->segmentBoxInWindow(navigator->stops()[1])->top() - left->viewportTopInWindow());
        };
        // A stop lands 100 pixels below the viewport's top, polled while the scroll settles, and
        // the right column follows to the same value.
        QTRY_COMPARE(landed(), 100);
        QCOMPARE(dialog->rightColumn()->verticalScrollBar()->value(), left->verticalScrollBar()->value());

        navigator->next();
        QTRY_COMPARE(navigator->positionText(), QStringLiteral("3/3"));
        // Next from the last stop wraps to the first, and previous from the first wraps to the
        // last.
        navigator->next();
        QTRY_COMPARE(navigator->positionText(), QStringLiteral("1/3"));
        navigator->previous();
        QTRY_COMPARE(navigator->positionText(), QStringLiteral("3/3"));
    }

    void blankChangesAreNoStops()
    {
        Host host;
        DiffCheckerDialog *dialog = open(host, QStringLiteral("a\nb\n"), QStringLiteral("a\n\n\nb\n"));
        // The wait and event pass let the deferred stop search finish, so an empty list means no
        // stops rather than not yet computed.
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QVERIFY(dialog->navigator()->stops().isEmpty());
        // With no stops, the next button is hidden.
        QVERIFY(!dialog->navigator()->findChild<QToolButton *>(QStringLiteral("nextChange"))->isVisibleTo(dialog));
    }

    void columnsScrollTogetherAndPaintOnlyWhatShows()
    {
        Host host(QSize(900, 500));
        // Ten thousand rows, with one 3000-character line on the new side, make the right column
        // far wider than the left.
        const QString oldText = numbered(10000, [](int i) { return QStringLiteral("row %1").arg(i); });
        const QString newText = numbered(
            10000, [](int i) { return i == 5000 ? QString(3000, QLatin1Char('x')) : QStringLiteral("row %1").arg(i); });
        DiffCheckerDialog *dialog = open(host, oldText, newText);
        DiffScrollPane *left = dialog->leftColumn();
        DiffScrollPane *right = dialog->rightColumn();
        QCOMPARE(left->rows().rows().size(), 10000);

        // Moving one column's vertical bar moves the other's to the same value.
        left->verticalScrollBar()->setValue(4000);
        QCOMPARE(right->verticalScrollBar()->value(), 4000);
        right->viewport()->repaint();
        QVERIFY(right->paintedRowCount() > 0);
        // Only the rows the viewport shows are painted: the viewport height over the row height,
        // plus two for rows cut at the top and bottom.
        QVERIFY(right->paintedRowCount() <= right->viewport()->height() / right->rows().rowHeight() + 2);

        // Sideways the right column is much wider; the left one stops at its own end.
        QVERIFY(right->horizontalScrollBar()->maximum() > left->horizontalScrollBar()->maximum());
        right->horizontalScrollBar()->setValue(right->horizontalScrollBar()->maximum());
        // The left value is clamped at its own maximum when the right one goes past it.
        QCOMPARE(left->horizontalScrollBar()->value(), left->horizontalScrollBar()->maximum());

        // The wide column's thumb is as short as it gets; dragging it to the end shows the end.
        DiffHorizontalThumb *thumb = right->horizontalThumb();
        QCOMPARE(thumb->length(), DiffHorizontalThumb::minLength);
        right->horizontalScrollBar()->setValue(0);
        // A drag far beyond the track stops at the scroll maximum.
        thumb->dragBy(10000);
        QCOMPARE(right->horizontalScrollBar()->value(), right->horizontalScrollBar()->maximum());
        QVERIFY(thumb->isVisible());
        // As expected here, the left column's thumb has zero length and stays hidden.
        QCOMPARE(left->horizontalThumb()->length(), 0.0);
        QVERIFY(!left->horizontalThumb()->isVisible());
    }

    void confirmedCheckerWritesAndRecordsANewEntry()
    {
        // History is global, so it is cleared first for the size check to count only this slot's
        // entry.
        ActionHistory::resetForTesting();
        WidgetApplyUi ui;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("notes.txt"));
        QVERIFY(TestSupport::writeFile(path, "one\ntwo\n"));
        // Inside the active workspace's project: the write is not asked about.
        auto workspace = std::make_shared<Workspace>();
        workspace->userCurrentlyUsingThisOne = true;
        workspace->importedProjectFolderPaths = {dir.path()};
        // Replaces the global workspace list with one active workspace whose project folder holds
        // the file.
        WorkspaceStore::userWorkspaces() = {workspace};
        // A pending update: the file is as the change found it, so nothing is asked.
        auto recorded = change(path, ButtonOption::update);
        recorded->oldContent = QStringLiteral("one\ntwo\n");
        recorded->targetString = QStringLiteral("one\n2\n");
        // The diff is built from the same two texts the change records, so the dialog opens on
        // exactly this edit.
        recorded->diffInfo = computeDiffInfo(recorded->oldContent, recorded->targetString);
        Host host;
        QObject context;

        // Closed without confirming: nothing is written.
        QFuture<void> dismissed = AnswerApplier::openDiffCheckerAndApply(ui, &context, *recorded);
        QTRY_VERIFY(top<DiffCheckerDialog>(host));
        top<DiffCheckerDialog>(host)->dismiss();
        // A dismissed checker still settles its future, and the file keeps its old bytes.
        QVERIFY(settle(dismissed));
        QCOMPARE(TestSupport::readFile(path), QByteArray("one\ntwo\n"));

        QFuture<void> applied = AnswerApplier::openDiffCheckerAndApply(ui, &context, *recorded);
        QTRY_VERIFY(top<DiffCheckerDialog>(host));
        top<DiffCheckerDialog>(host)->confirm();
        QVERIFY(settle(applied));
        QCOMPARE(TestSupport::readFile(path), QByteArray("one\n2\n"));
        QCOMPARE(ActionHistory::actionBlocksHistory().size(), 1);
        QCOMPARE(ActionHistory::actionBlocksHistory().first().codeBlockInfos.first()->buttonOption,
                 ButtonOption::updated);
        // The history entry says updated while the recorded change still says update, so the
        // history holds a separate entry rather than the recorded change itself.
        QCOMPARE(recorded->buttonOption, ButtonOption::update);
    }
};

// Generates main, which creates the application object and runs every private slot in order.
QTEST_MAIN(TestDiffCheckerDialog)
#include "tst_diffcheckerdialog.moc"

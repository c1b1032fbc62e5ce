#pragma once

#include "apply/DiffInfo.h"
#include "apply/DiffLineModel.h"
#include "apply/ui/DiffCheckerResult.h"
#include "common/LocalTime.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <optional>

class DiffChangeNavigator;
class DiffScrollPane;
class DragSelectionPainter;
class QToolButton;

// The "Difference Checker" page: the old text left and the new text right, line by line, where
// the user keeps or drops each deleted piece and accepts or rejects each inserted one. It closes
// with the text those choices give, or with nothing; it never waits for anything itself.
class DiffCheckerDialog : public QWidget
{
    Q_OBJECT
public:
    DiffCheckerDialog(const QString &filePath, const LocalTime &time, const DiffInfo &diffInfo,
                      const QString &confirmLabel, QWidget *parent = nullptr);
    ~DiffCheckerDialog() override;

    // Pushes a new Difference Checker on the app's navigator; null when there is none.
    static DiffCheckerDialog *open(const QString &filePath, const LocalTime &time, const DiffInfo &diffInfo,
                                   const QString &confirmLabel);

    const DiffLineModel &model() const { return m_model; }
    DiffScrollPane *leftColumn() const { return m_left; }
    DiffScrollPane *rightColumn() const { return m_right; }
    DiffChangeNavigator *navigator() const { return m_navigator; }
    QToolButton *oldCodeButton() const { return m_oldCodeButton; }
    QToolButton *newCodeButton() const { return m_newCodeButton; }
    QToolButton *confirmButton() const { return m_confirmButton; }
    DragSelectionPainter *dragSelection() const;

    void toggleOldCode();
    void toggleNewCode();
    void confirm();
    void dismiss();
    // A tap on a changed piece.
    void toggleSegment(int segment);
    // The change the keys act on, by its first segment; -1 before the first.
    int currentChange() const { return m_current < 0 ? -1 : m_changes[m_current]; }
    // A drag in window coordinates: every change under the rectangle switches once.
    void startDrag(const QPointF &start);
    void moveDrag(const QPointF &current);
    void finishDrag();

signals:
    // Exactly once: the rebuilt text on confirm, nothing on any other way out.
    void finished(const std::optional<DiffCheckerResult> &result);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void close(const std::optional<DiffCheckerResult> &result);
    void redraw();
    void updateBulkButtons();
    void removeDragSelection();
    bool showsChange(const DiffScrollPane *pane, int change) const;
    // The first change the column shows past `from` going by `delta`, -1 for none.
    int nextShownChange(const DiffScrollPane *pane, int from, int delta) const;
    // Keys in a column: its next or previous change, a switch of the current one.
    void stepChange(DiffScrollPane *pane, int delta);
    void toggleCurrentChange(DiffScrollPane *pane);
    void columnFocusMoved(DiffScrollPane *pane, bool in, bool byKeys);
    void setCurrentChange(int change, bool reveal, bool followedByNavigator = true);
    void tellChoices();

    QString m_filePath;
    DiffLineModel m_model;
    bool m_oldCode = false;
    bool m_newCode = true;
    bool m_closed = false;
    bool m_shownOnce = false;
    DiffScrollPane *m_left = nullptr;
    DiffScrollPane *m_right = nullptr;
    DiffChangeNavigator *m_navigator = nullptr;
    QToolButton *m_oldCodeButton = nullptr;
    QToolButton *m_newCodeButton = nullptr;
    QToolButton *m_confirmButton = nullptr;
    QList<int> m_changes;           // the first segment of each change, in order
    QHash<int, int> m_changeOfDiff; // diff index -> index into m_changes
    int m_current = -1;
    QPointF m_dragStart;
    QPointer<DragSelectionPainter> m_dragPainter;
};

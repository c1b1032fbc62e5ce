#include "apply/ui/DiffCheckerDialog.h"

#include "apply/ui/ActionHistoryListing.h"
#include "apply/ui/DiffChangeNavigator.h"
#include "apply/ui/DiffScrollPane.h"
#include "apply/ui/DragSelectionPainter.h"
#include "apply/ui/ElidedTextButton.h"
#include "common/PathRules.h"
#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/Navigator.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"
#include "workspace/ui/OpenWithDefaultApp.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString dateText(const QDate &date)
{
    return QString::number(date.year()) + QLatin1Char('/') +
           QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0')) + QLatin1Char('/') +
           QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0'));
}

QToolButton *headerButton(const QString &icon, const QString &tooltip, std::function<void()> onPressed,
                          const char *name)
{
    QToolButton *button = UiKit::compactIconButton(icon, std::move(onPressed), tooltip);
    button->setObjectName(QLatin1String(name));
    return button;
}

} // namespace

DiffCheckerDialog::DiffCheckerDialog(const QString &filePath, const LocalTime &time, const DiffInfo &diffInfo,
                                     const QString &confirmLabel, QWidget *parent)
    : QWidget(parent), m_filePath(filePath), m_model(DiffLineModel::buildDiffLineModel(diffInfo.toDiffs()))
{
    setObjectName(QStringLiteral("diffCheckerDialog"));
    const ThemeData &t = Theme::current();
    const QFont font = t.bodyMedium;

    // Laid out once; choices only repaint.
    const QFont code = DiffScrollPane::codeFont();
    const double gutter = DiffPaneRows::gutterWidthFor(m_model, code);
    m_left =
        new DiffScrollPane(&m_model, DiffPaneRows::buildDiffPaneRows(m_model, DiffPaneRows::Side::left, code, gutter));
    m_right =
        new DiffScrollPane(&m_model, DiffPaneRows::buildDiffPaneRows(m_model, DiffPaneRows::Side::right, code, gutter));
    m_left->setPartner(m_right);
    m_right->setPartner(m_left);
    for (DiffScrollPane *pane : {m_left, m_right}) {
        connect(pane, &DiffScrollPane::tapped, this, &DiffCheckerDialog::toggleSegment);
        connect(pane, &DiffScrollPane::dragStarted, this, &DiffCheckerDialog::startDrag);
        connect(pane, &DiffScrollPane::dragMoved, this, &DiffCheckerDialog::moveDrag);
        connect(pane, &DiffScrollPane::dragFinished, this, &DiffCheckerDialog::finishDrag);
    }
    m_navigator = new DiffChangeNavigator(&m_model, m_left, m_right);
    connect(m_navigator, &DiffChangeNavigator::landed, this, [this](int segment) {
        setCurrentChange(m_changeOfDiff.value(m_model.segments()[segment].diffIndex, -1), false, false);
    });
    m_left->setAccessibleName(translate(QStringLiteral("Old Text")));
    m_right->setAccessibleName(translate(QStringLiteral("New Text")));
    for (DiffScrollPane *pane : {m_left, m_right}) {
        connect(pane, &DiffScrollPane::stepRequested, this, [this, pane](int delta) { stepChange(pane, delta); });
        connect(pane, &DiffScrollPane::toggleRequested, this, [this, pane] { toggleCurrentChange(pane); });
        connect(pane, &DiffScrollPane::focusMoved, this,
                [this, pane](bool in, bool byKeys) { columnFocusMoved(pane, in, byKeys); });
    }
    // Every change the keys can reach, a blank one too: each by its first piece.
    const QList<DiffSegment> &segments = m_model.segments();
    for (int i = 0; i < segments.size(); ++i) {
        const DiffSegment &segment = segments[i];
        if ((segment.isDeletion() || segment.isInsertion()) && !m_changeOfDiff.contains(segment.diffIndex)) {
            m_changeOfDiff.insert(segment.diffIndex, int(m_changes.size()));
            m_changes.append(i);
        }
    }

    QToolButton *back = headerButton(
        QStringLiteral("arrow_back"), QString(), [this] { dismiss(); }, "diffBack");
    UiKit::TextOptions bold;
    bold.font = font;
    bold.font->setBold(true);
    bold.wrap = false;
    QLabel *title = UiKit::themedText(translate(QStringLiteral("Difference Checker")), bold);

    const auto [deleted, inserted] = ActionHistoryListing::diffCounts(diffInfo);
    UiKit::TextOptions plain;
    plain.wrap = false;
    QLabel *counts = UiKit::themedText(
        QStringLiteral("- ") + QString::number(deleted) + QStringLiteral(" + ") + QString::number(inserted), plain);
    counts->setObjectName(QStringLiteral("diffCounts"));
    counts->setLayoutDirection(Qt::LeftToRight); // "- 0 + 1", never "1 + 0 -"
    UiKit::withStyledTooltip(counts, translateWith(QStringLiteral("%d deletion & %i insertion"),
                                                   {{QStringLiteral("%d"), QString::number(deleted)},
                                                    {QStringLiteral("%i"), QString::number(inserted)}}));
    auto *gap = new QWidget;
    gap->setFixedWidth(UiMetrics::px(8));
    auto *fileName = new ElidedTextButton(PathRules::baseName(filePath));
    fileName->setTextDirection(Qt::LeftToRight);
    fileName->setObjectName(QStringLiteral("diffFileName"));
    fileName->setMinimumWidth(fileName->sizeHint().width());
    UiKit::withStyledTooltip(fileName, filePath);
    connect(fileName, &QAbstractButton::clicked, this, [filePath] { openWithDefaultApp(filePath); });
    // Only tells the date: a label, not a button that does nothing.
    QLabel *date = UiKit::themedIcon(QStringLiteral("calendar_today"));
    date->setObjectName(QStringLiteral("diffDate"));
    const QString dateTip = translateWith(QStringLiteral("Date: %d Date Format: Year/Month/Day"),
                                          {{QStringLiteral("%d"), dateText(time.toDateTime().date())}});
    UiKit::withStyledTooltip(date, dateTip);
    date->setAccessibleName(dateTip);

    QList<QWidget *> actions{counts, gap, fileName, m_navigator, date};
    if (m_model.hasDeletion()) {
        m_oldCodeButton = headerButton(
            QStringLiteral("remove_circle_outline"), QString(), [this] { toggleOldCode(); }, "oldCodeButton");
        // Named for what it does; checked while every deletion is kept.
        m_oldCodeButton->setCheckable(true);
        UiKit::setShortName(m_oldCodeButton, translate(QStringLiteral("Keep All Old Code")));
        actions.append(m_oldCodeButton);
    }
    if (m_model.hasInsertion()) {
        m_newCodeButton = headerButton(
            QStringLiteral("add_circle_outline"), QString(), [this] { toggleNewCode(); }, "newCodeButton");
        m_newCodeButton->setCheckable(true);
        UiKit::setShortName(m_newCodeButton, translate(QStringLiteral("Accept All New Code")));
        actions.append(m_newCodeButton);
    }
    m_confirmButton = headerButton(
        QStringLiteral("check"), confirmLabel, [this] { confirm(); }, "diffConfirm");
    actions.append(m_confirmButton);
    QWidget *header = UiKit::dialogHeaderBar(back, title, actions);

    auto *body = new QWidget;
    // Old text on the left and new on the right in every language, as code reads.
    body->setLayoutDirection(Qt::LeftToRight);
    auto *columns = new QHBoxLayout(body);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(UiMetrics::px(8));
    auto *divider = new QFrame;
    divider->setFixedWidth(qMax(1, UiMetrics::px(2)));
    divider->setAutoFillBackground(true);
    QPalette palette = divider->palette();
    palette.setColor(QPalette::Window, t.outlineVariant);
    divider->setPalette(palette);
    columns->addWidget(m_left, 1);
    columns->addWidget(divider);
    columns->addWidget(m_right, 1);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(UiKit::dialogFrame(header, body));
    updateBulkButtons();
}

DiffCheckerDialog::~DiffCheckerDialog()
{
    // The columns outlive this part of the page a moment, and lose the focus as they go.
    m_left->disconnect(this);
    m_right->disconnect(this);
    m_navigator->disconnect(this);
    removeDragSelection();
    if (!m_closed) {
        m_closed = true;
        emit finished(std::nullopt);
    }
}

DiffCheckerDialog *DiffCheckerDialog::open(const QString &filePath, const LocalTime &time, const DiffInfo &diffInfo,
                                           const QString &confirmLabel)
{
    Navigator *navigator = appNavigator();
    if (!navigator)
        return nullptr;
    auto *dialog = new DiffCheckerDialog(filePath, time, diffInfo, confirmLabel);
    navigator->push(dialog);
    return dialog;
}

void DiffCheckerDialog::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // Once the columns have their size, find the stops and go to the first.
    QTimer::singleShot(0, m_navigator, &DiffChangeNavigator::collectStops);
}

void DiffCheckerDialog::updateBulkButtons()
{
    if (m_oldCodeButton) {
        m_oldCodeButton->setChecked(m_oldCode);
        UiKit::withStyledTooltip(m_oldCodeButton, m_oldCode ? translate(QStringLiteral("Delete All Old (Orange) Code"))
                                                            : translate(QStringLiteral("Keep All Old (Red) Code")));
    }
    if (m_newCodeButton) {
        m_newCodeButton->setChecked(m_newCode);
        UiKit::withStyledTooltip(m_newCodeButton, m_newCode ? translate(QStringLiteral("Delete All New (Green) Code"))
                                                            : translate(QStringLiteral("Accept All New (Blue) Code")));
    }
}

void DiffCheckerDialog::redraw()
{
    m_left->viewport()->update();
    m_right->viewport()->update();
    m_navigator->redraw();
}

void DiffCheckerDialog::toggleOldCode()
{
    m_model.setAllDeletionsKept(!m_oldCode);
    m_oldCode = !m_oldCode;
    updateBulkButtons();
    redraw();
    tellChoices();
}

void DiffCheckerDialog::toggleNewCode()
{
    m_model.setAllInsertionsAccepted(!m_newCode);
    m_newCode = !m_newCode;
    updateBulkButtons();
    redraw();
    tellChoices();
}

void DiffCheckerDialog::toggleSegment(int segment)
{
    if (segment < 0 || segment >= m_model.segments().size())
        return;
    m_model.toggleChange(m_model.segments()[segment]);
    // The change switched last is the one the keys go on from.
    setCurrentChange(m_changeOfDiff.value(m_model.segments()[segment].diffIndex, m_current), false);
    redraw();
    tellChoices();
}

bool DiffCheckerDialog::showsChange(const DiffScrollPane *pane, int change) const
{
    const DiffSegment &segment = m_model.segments()[m_changes[change]];
    return pane == m_left ? segment.isDeletion() : segment.isInsertion();
}

int DiffCheckerDialog::nextShownChange(const DiffScrollPane *pane, int from, int delta) const
{
    // Each column steps through the changes it shows: deletions on the left, insertions on the right.
    for (int i = from + delta; i >= 0 && i < m_changes.size(); i += delta) {
        if (showsChange(pane, i))
            return i;
    }
    return -1;
}

void DiffCheckerDialog::stepChange(DiffScrollPane *pane, int delta)
{
    const int from = m_current >= 0 ? m_current : (delta > 0 ? -1 : int(m_changes.size()));
    if (const int next = nextShownChange(pane, from, delta); next >= 0)
        setCurrentChange(next, true);
}

void DiffCheckerDialog::toggleCurrentChange(DiffScrollPane *pane)
{
    if (m_current >= 0 && showsChange(pane, m_current))
        toggleSegment(m_changes[m_current]);
}

void DiffCheckerDialog::columnFocusMoved(DiffScrollPane *pane, bool in, bool byKeys)
{
    int change = m_current;
    if (in && (change < 0 || !showsChange(pane, change))) {
        // The nearest change this column shows, the next one first.
        const int after = nextShownChange(pane, change, 1);
        change = after >= 0 ? after : nextShownChange(pane, change < 0 ? int(m_changes.size()) : change, -1);
        if (change < 0)
            change = m_current;
    }
    setCurrentChange(change, in && byKeys);
}

void DiffCheckerDialog::setCurrentChange(int change, bool reveal, bool followedByNavigator)
{
    m_current = change;
    const int segment = currentChange();
    const bool ringed = m_left->hasFocus() || m_right->hasFocus();
    m_left->setCurrentChange(segment, ringed);
    m_right->setCurrentChange(segment, ringed);
    if (segment < 0)
        return;
    if (reveal)
        (showsChange(m_left, change) ? m_left : m_right)->revealSegment(segment);
    if (followedByNavigator)
        m_navigator->follow(segment);
    for (DiffScrollPane *pane : {m_left, m_right}) {
        if (pane->hasFocus())
            pane->tellCurrentRow(true);
    }
}

void DiffCheckerDialog::tellChoices()
{
    for (DiffScrollPane *pane : {m_left, m_right}) {
        if (pane->hasFocus())
            pane->tellCurrentRow(false);
    }
}

void DiffCheckerDialog::startDrag(const QPointF &start)
{
    removeDragSelection();
    if (QWidget *w = window()) {
        m_dragPainter = new DragSelectionPainter(w);
        m_dragStart = start;
        m_dragPainter->setCorners(start, start);
    }
}

void DiffCheckerDialog::moveDrag(const QPointF &current)
{
    if (m_dragPainter)
        m_dragPainter->setCorners(m_dragStart, current);
}

void DiffCheckerDialog::finishDrag()
{
    if (!m_dragPainter)
        return;
    const QRectF r = m_dragPainter->selection();
    removeDragSelection();
    // Strict overlap on every side, so an empty piece counts only when it lies inside.
    const auto overlaps = [&r](const QRectF &box) {
        return r.right() > box.left() && r.left() < box.right() && r.bottom() > box.top() && r.top() < box.bottom();
    };
    const QList<DiffSegment> &segments = m_model.segments();
    QSet<int> switched;
    QList<int> toSwitch;
    for (DiffScrollPane *pane : {m_left, m_right}) {
        for (int i = 0; i < segments.size(); ++i) {
            const std::optional<QRectF> box = pane->segmentBoxInWindow(i);
            if (!box || !overlaps(*box))
                continue;
            if (!switched.contains(segments[i].diffIndex)) {
                switched.insert(segments[i].diffIndex);
                toSwitch.append(i);
            }
        }
    }
    // One switch per change, however many of its pieces the rectangle covers.
    for (int i : std::as_const(toSwitch))
        m_model.toggleChange(segments[i]);
    QTimer::singleShot(0, this, &DiffCheckerDialog::redraw);
}

void DiffCheckerDialog::removeDragSelection()
{
    if (m_dragPainter)
        delete m_dragPainter.data();
}

void DiffCheckerDialog::confirm()
{
    close(DiffCheckerResult{m_model.rebuildTextFromSelection()});
}

void DiffCheckerDialog::dismiss()
{
    close(std::nullopt);
}

void DiffCheckerDialog::close(const std::optional<DiffCheckerResult> &result)
{
    if (m_closed)
        return;
    m_closed = true;
    removeDragSelection();
    emit finished(result);
    if (Navigator *navigator = navigatorOf(this); navigator && navigator->indexOf(this) >= 0)
        navigator->remove(this);
    else
        deleteLater();
}

DragSelectionPainter *DiffCheckerDialog::dragSelection() const
{
    return m_dragPainter;
}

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
    QToolButton *date = headerButton(
        QStringLiteral("calendar_today"),
        translateWith(QStringLiteral("Date: %d Date Format: Year/Month/Day"),
                      {{QStringLiteral("%d"), dateText(time.toDateTime().date())}}),
        [] {}, "diffDate");

    QList<QWidget *> actions{counts, gap, fileName, m_navigator, date};
    if (m_model.hasDeletion()) {
        m_oldCodeButton = headerButton(
            QStringLiteral("remove_circle_outline"), QString(), [this] { toggleOldCode(); }, "oldCodeButton");
        actions.append(m_oldCodeButton);
    }
    if (m_model.hasInsertion()) {
        m_newCodeButton = headerButton(
            QStringLiteral("add_circle_outline"), QString(), [this] { toggleNewCode(); }, "newCodeButton");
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
        UiKit::withStyledTooltip(m_oldCodeButton, m_oldCode ? translate(QStringLiteral("Delete All Old (Orange) Code"))
                                                            : translate(QStringLiteral("Keep All Old (Red) Code")));
    }
    if (m_newCodeButton) {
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
}

void DiffCheckerDialog::toggleNewCode()
{
    m_model.setAllInsertionsAccepted(!m_newCode);
    m_newCode = !m_newCode;
    updateBulkButtons();
    redraw();
}

void DiffCheckerDialog::toggleSegment(int segment)
{
    if (segment < 0 || segment >= m_model.segments().size())
        return;
    m_model.toggleChange(m_model.segments()[segment]);
    redraw();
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

#include "send/ui/InsertedEntityBar.h"

#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/LiveAppearance.h"
#include "shell/ui/UiKit.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <memory>

namespace {
constexpr double kMaxWindowShare = 0.12;
// Placing chips gives the event loop a turn this often, so thousands of names never block it.
constexpr int kPlaceSliceMs = 8;
// Names repeat in a project (index.js, README.md), so their widths are kept, but only this many:
// a cache of a million names would be rehashed in one go on the UI thread as it grows.
constexpr qsizetype kKeptNameWidths = 4096;
} // namespace

InsertedEntityBar::InsertedEntityBar(ScriptTarget &target, QWidget *parent)
    : QAbstractScrollArea(parent), m_model(new InsertedEntityModel(target, this)),
      m_clearAll(new QToolButton(viewport())), m_probe(std::make_unique<InsertedEntityChip>([](int) {}))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);

    m_clearAll->setObjectName(QStringLiteral("clearAll"));
    QFont bold = m_clearAll->font();
    bold.setBold(true);
    m_clearAll->setFont(bold);
    m_clearAll->setAutoRaise(true);
    m_clearAll->installEventFilter(this);
    connect(m_clearAll, &QToolButton::clicked, this, &InsertedEntityBar::confirmClearAll);

    m_placeMore.setSingleShot(true);
    m_placeMore.setInterval(0);
    connect(&m_placeMore, &QTimer::timeout, this, &InsertedEntityBar::placeMore);
    connect(m_model, &InsertedEntityModel::entitiesChanged, this, &InsertedEntityBar::rebuild);
    // Sizes and the "Open" tooltip follow the theme and the language.
    LiveAppearance::onAppearanceChange(this, [this] { remeasure(); });
    LiveAppearance::onLanguageChange(this, [this] { remeasure(); });
    rebuild();
}

void InsertedEntityBar::onInsertedEntityEvent(const InsertedEntityEvent &event)
{
    m_model->onInsertedEntityEvent(event);
}

void InsertedEntityBar::remeasure()
{
    // Chips are made again too: their sizes, names and tooltips were set for the old look.
    dropAllChips();
    m_nameWidths.clear();
    m_metricsValid = false;
    rebuild();
}

void InsertedEntityBar::rebuild()
{
    const QList<InsertedEntity> &entities = m_model->entities();
    m_placeMore.stop();
    m_measured = 0;
    if (entities.isEmpty()) {
        m_flow.reset(0, 0, {});
        hide();
        dropAllChips();
        return;
    }
    m_clearAll->setText(QString::number(entities.size()));
    UiKit::withStyledTooltip(m_clearAll, translate(QStringLiteral("Clear all")));
    // Measured once per look: building the probe's buttons is a good part of a rebuild.
    if (!m_metricsValid) {
        m_probe->setFont(viewport()->font());
        m_metrics = m_probe->metrics();
        m_metricsValid = true;
    }
    const int gap = UiMetrics::px(4);
    m_flow.reset(qMax(m_metrics.height, m_clearAll->sizeHint().height()), gap,
                 QMargins(UiMetrics::px(4), UiMetrics::px(2), UiMetrics::px(4), UiMetrics::px(2)));
    m_flow.setWidth(viewport()->width());
    m_flow.reserve(int(entities.size()) + 1);
    m_flow.append(m_clearAll->sizeHint().width());
    placeMore();
    show();
}

void InsertedEntityBar::placeMore()
{
    const QList<InsertedEntity> &entities = m_model->entities();
    const QFontMetrics metrics(m_probe->font());
    QElapsedTimer slice;
    slice.start();
    while (m_measured < entities.size()) {
        const QString name = InsertedEntityChip::shownName(entities.at(m_measured).path);
        auto width = m_nameWidths.constFind(name);
        if (width == m_nameWidths.cend()) {
            if (m_nameWidths.size() >= kKeptNameWidths)
                m_nameWidths.clear();
            width = m_nameWidths.insert(name, metrics.horizontalAdvance(name));
        }
        m_flow.append(m_metrics.widthFor(*width));
        ++m_measured;
        if (m_measured % 64 == 0 && slice.elapsed() >= kPlaceSliceMs)
            break;
    }
    if (m_measured < entities.size())
        m_placeMore.start();
    fitHeight();
    showRowsInView();
}

void InsertedEntityBar::fitHeight()
{
    if (m_flow.count() == 0)
        return;
    // The window's share caps the bar, but a chip never shows cut: at least one row is seen.
    const int all = m_flow.contentHeight();
    const int oneRow = m_flow.heightOfRows(1);
    const int limit = int(window()->height() * kMaxWindowShare);
    const int height = qMax(oneRow, qMin(all, limit));
    if (const Qt::ScrollBarPolicy policy = all > height ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
        policy != verticalScrollBarPolicy())
        setVerticalScrollBarPolicy(policy);
    setFixedHeight(height);
}

void InsertedEntityBar::showRowsInView()
{
    const QList<InsertedEntity> &entities = m_model->entities();
    const int viewHeight = viewport()->height();
    QScrollBar *bar = verticalScrollBar();
    bar->setRange(0, qMax(0, m_flow.contentHeight() - viewHeight));
    bar->setPageStep(viewHeight);
    bar->setSingleStep(m_flow.rowHeight());
    if (entities.isEmpty() || m_flow.count() == 0)
        return;

    const int top = bar->value();
    const auto visual = [this, top](const QRect &r) {
        return QStyle::visualRect(layoutDirection(), viewport()->rect(), r.translated(0, -top));
    };
    m_clearAll->setGeometry(visual(m_flow.rect(0)));

    // One row beyond each edge, so the next chip is there for Tab.
    const int pitch = m_flow.rowHeight();
    const auto [firstItem, endItem] = m_flow.itemsBetween(top - pitch, top + viewHeight + pitch);
    const int first = qMax(firstItem, 1) - 1;
    const int end = qMax(endItem, 1) - 1;
    QHash<int, InsertedEntityChip *> kept;
    QList<InsertedEntityChip *> spare;
    for (auto it = m_chips.cbegin(); it != m_chips.cend(); ++it) {
        if (it.key() >= first && it.key() < end)
            kept.insert(it.key(), it.value());
        else
            spare.append(it.value());
    }
    m_chips.clear();
    QWidget *previous = m_clearAll;
    for (int i = first; i < end; ++i) {
        InsertedEntityChip *chip = kept.value(i);
        if (!chip) {
            if (!spare.isEmpty()) {
                chip = spare.takeLast();
            } else {
                chip = new InsertedEntityChip([this](int index) { m_model->removeEntity(index); }, viewport());
                for (QWidget *control : chip->controls())
                    control->installEventFilter(this);
            }
        }
        chip->bind(i, entities.at(i));
        chip->setGeometry(visual(m_flow.rect(i + 1)));
        chip->show();
        m_chips.insert(i, chip);
        // Tab goes from chip to chip in list order, whichever widget shows which chip.
        for (QWidget *control : chip->controls()) {
            setTabOrder(previous, control);
            previous = control;
        }
    }
    for (InsertedEntityChip *chip : std::as_const(spare))
        dropChip(chip);
}

void InsertedEntityBar::dropChip(InsertedEntityChip *chip)
{
    // Later: the chip may be the one whose remove button is being pressed.
    chip->hide();
    chip->setObjectName(QString());
    chip->deleteLater();
}

void InsertedEntityBar::dropAllChips()
{
    for (InsertedEntityChip *chip : std::as_const(m_chips))
        dropChip(chip);
    m_chips.clear();
}

void InsertedEntityBar::scrollToItem(int item)
{
    if (item >= m_flow.count())
        return;
    const QRect r = m_flow.rect(item);
    QScrollBar *bar = verticalScrollBar();
    if (r.top() < bar->value())
        bar->setValue(r.top());
    else if (r.bottom() >= bar->value() + viewport()->height())
        bar->setValue(r.bottom() + 1 - viewport()->height());
}

void InsertedEntityBar::scrollContentsBy(int dx, int dy)
{
    Q_UNUSED(dx);
    Q_UNUSED(dy);
    showRowsInView();
}

void InsertedEntityBar::confirmClearAll()
{
    if (m_confirm)
        return;
    auto *box = new QMessageBox(QMessageBox::NoIcon, QString(),
                                translate(QStringLiteral("Are you sure to delete these in textarea?")),
                                QMessageBox::NoButton, this);
    box->setTextFormat(Qt::PlainText);
    QPushButton *no = box->addButton(translate(QStringLiteral("No")), QMessageBox::RejectRole);
    QPushButton *yes = box->addButton(translate(QStringLiteral("Yes")), QMessageBox::AcceptRole);
    box->setDefaultButton(no);
    box->setEscapeButton(no);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::buttonClicked, this, [this, yes](QAbstractButton *button) {
        if (button == yes)
            m_model->clearAll();
    });
    m_confirm = box;
    box->open();
}

void InsertedEntityBar::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    // The height limit follows the window's height.
    if (window() != m_window) {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = window();
        m_window->installEventFilter(this);
    }
    fitHeight();
}

bool InsertedEntityBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize)
        fitHeight();
    if (event->type() == QEvent::FocusIn) {
        // A chip reached with Tab scrolls into view.
        if (watched == m_clearAll)
            scrollToItem(0);
        else if (auto *chip = qobject_cast<InsertedEntityChip *>(watched->parent());
                 chip && m_chips.value(chip->index()) == chip)
            scrollToItem(chip->index() + 1);
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

void InsertedEntityBar::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    m_flow.setWidth(viewport()->width());
    fitHeight();
    showRowsInView();
}

void InsertedEntityBar::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        remeasure();
    else if (event->type() == QEvent::LayoutDirectionChange)
        showRowsInView();
}

void InsertedEntityBar::followPage(QWebEnginePage *page)
{
    auto shown = std::make_shared<QUrl>();
    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
            m_model->forgetPage();
    });
    connect(page, &QWebEnginePage::urlChanged, this, [this, shown](const QUrl &url) {
        const QUrl now = url.adjusted(QUrl::RemoveFragment);
        if (!shown->isEmpty() && now != *shown)
            m_model->forgetPage();
        *shown = now;
    });
}

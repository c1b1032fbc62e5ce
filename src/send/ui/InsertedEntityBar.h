#pragma once

#include "page/InsertedEntityEvent.h"
#include "send/InsertedEntityModel.h"
#include "send/ui/ChipFlowGeometry.h"
#include "send/ui/InsertedEntityChip.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <memory>

class QMessageBox;
class QToolButton;
class QWebEnginePage;
class ScriptTarget;

// The chips under a tab's web view: what the chat box holds, each with Open and remove, and
// "Clear all". Takes no space while there are no chips.
//
// A send can put thousands of entities in the chat box, so the bar places chips by arithmetic and
// keeps widgets only for the rows in view (and one row either side, so Tab can walk on); names
// are measured in short slices between events.
class InsertedEntityBar : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit InsertedEntityBar(ScriptTarget &target, QWidget *parent = nullptr);

    // The page bridge hands every "textarea_value_is_changed" of this tab here.
    void onInsertedEntityEvent(const InsertedEntityEvent &event);
    InsertedEntityModel *model() const { return m_model; }
    // The chips go when `page` reloads or shows another address (also one a chat site sets
    // without loading): that is a new chat box.
    void followPage(QWebEnginePage *page);

    // Every chip of the latest report has its place (the bar's full scroll range is known).
    bool allPlaced() const { return !m_model->refreshing() && m_measured == m_model->entities().size(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void rebuild();
    void placeMore();
    void fitHeight();
    void showRowsInView();
    void scrollToItem(int item);
    void dropChip(InsertedEntityChip *chip);
    void dropAllChips();
    void remeasure();
    void confirmClearAll();

    InsertedEntityModel *m_model;
    QToolButton *m_clearAll;
    std::unique_ptr<InsertedEntityChip> m_probe; // never shown: measures the chips' parts
    InsertedEntityChip::Metrics m_metrics;
    bool m_metricsValid = false;
    ChipFlowGeometry m_flow; // item 0 is "Clear all", item i + 1 the chip of entity i
    qsizetype m_measured = 0;
    QHash<QString, int> m_nameWidths;
    QTimer m_placeMore;
    QHash<int, InsertedEntityChip *> m_chips; // by entity index
    QPointer<QWidget> m_window;
    QPointer<QMessageBox> m_confirm;
};

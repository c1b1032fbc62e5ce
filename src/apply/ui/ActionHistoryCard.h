#pragma once

#include "apply/ActionBlock.h"
#include "apply/HistoryActions.h"

#include <QWidget>
#include <functional>

class ChangeRowList;
class QLabel;
class QToolButton;
class SendActions;
class SlicedWork;

// What the history's cards reach outside the history. All of it outlives the cards.
struct HistoryCardServices
{
    // The history actions' questions and failures.
    ApplyUi &ui;
    // A file's content into the chat box.
    SendActions &send;
    // An entry's site in a browser tab; none: the site icon only copies.
    std::function<void(const QString &url)> showUrlInTab;
};

// One history entry as a collapsible card: where and when it came from, and when expanded, its
// prompt and one block of buttons per changed file.
class ActionHistoryCard : public QWidget
{
    Q_OBJECT
public:
    // `context` is what the history actions report their failures on, through `services.ui`;
    // `refresh` rebuilds the panel; `work` makes the rows just beyond the view on later turns.
    ActionHistoryCard(const ActionBlock &entry, bool expanded, std::function<void(bool)> onExpansionChanged,
                      QObject *context, const HistoryCardServices &services, HistoryActions::Refresh refresh,
                      SlicedWork &work, QWidget *parent = nullptr);

    const ActionBlock &entry() const { return m_entry; }
    // True while `entry` (this card's entry as the history holds it now) shows as this card
    // does: the same changes, states, existence and counts.
    bool showsStateOf(const ActionBlock &entry) const;
    // Shows `entry` (this card's entry as the history holds it now) without making the card
    // again: its title's buttons and the rows built now follow it, the rest as they are built. False,
    // with nothing changed, where its rows are not the same files.
    bool showInPlace(const ActionBlock &entry);
    const QList<CodeBlockInfoPtr> &rows() const { return m_rows; }
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    // The time as shown on the card and in its tooltip.
    QString timeText() const;
    QString timeTooltip() const;
    // The side margin around a card, or a card's contents, `width` wide: it gives way in a narrow
    // panel before a button is cut.
    static int sideMargin(int width);
    // Row widgets there are now: those in view and a few around them.
    qsizetype builtRows() const;
    // The list of rows, whose widgets exist only around the view.
    ChangeRowList *rowList() const { return m_rowList; }
    // For a card on its way out: it builds no more rows, and each call of takeApartSome deletes
    // some of them (false once none is left).
    void retire();
    bool takeApartSome();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QWidget *buildTitle();
    QWidget *buildBody();
    // Save All and Undo All shown where the changes' states leave something to do.
    void showTitleButtons();
    // The last control above the rows, which Tab leaves for the first row.
    QWidget *lastControlAboveRows(QWidget *body) const;
    // Lets the row list make rows, once the rows' labels are known: a long card works them out
    // off the UI thread.
    void buildRows();
    // `nameLabel` is the label as the row's controls are named by it: short, still its own.
    QWidget *buildRow(const CodeBlockInfoPtr &change, const QString &label, const QString &nameLabel);
    // The name of a control of the card's own, above its rows: what it does and the card's time.
    QString cardControlName(const QString &action) const;
    bool onTitle(const QPointF &position) const;

    using ShownChange = std::tuple<const CodeBlockInfo *, ButtonOption, bool, QList<int>>;
    static QList<ShownChange> shownState(const ActionBlock &entry);

    ActionBlock m_entry;
    QList<ShownChange> m_shown;
    QList<CodeBlockInfoPtr> m_rows;
    bool m_expanded;
    std::function<void(bool)> m_onExpansionChanged;
    QObject *m_context;
    const HistoryCardServices m_services;
    HistoryActions::Refresh m_refresh;
    QString m_when;             // the time as the card shows it, and as its group and buttons are named
    QWidget *m_frame = nullptr; // the card's rounded box
    QWidget *m_title = nullptr;
    QWidget *m_body = nullptr;
    ChangeRowList *m_rowList = nullptr;
    QStringList m_labels;         // each row's shortest unique path, worked out once the card opens
    QStringList m_nameLabels;     // the same, as the row's controls are named by it
    bool m_labelsPending = false; // being worked out off the UI thread
    bool m_retired = false;
    SlicedWork &m_work;
    QLabel *m_arrow = nullptr;
    QToolButton *m_saveAll = nullptr;
    QToolButton *m_undoAll = nullptr;
};

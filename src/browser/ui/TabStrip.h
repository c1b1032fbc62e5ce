#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>

class BrowserTabManager;
class BrowserTabModel;
class QHBoxLayout;
class QKeyEvent;
class QScrollArea;
class QTimer;
class QToolButton;
class TabHeader;

// The bar of tab headers in tab order, then "+". Headers are dragged sideways to reorder (pinned
// tabs always stay first); the wheel scrolls the bar; a new tab scrolls it to the end. Each header
// is a keyboard stop; Ctrl+Tab and Ctrl+PgDn switch tabs from anywhere in the window (see
// BrowserTabManager).
class TabStrip : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 50;

    TabStrip(BrowserTabModel *model, BrowserTabManager *manager, QWidget *parent = nullptr);

    QList<TabHeader *> headers() const;
    TabHeader *header(int id) const { return m_headers.value(id); }
    QToolButton *addButton() const { return m_add; }
    QScrollArea *scrollArea() const { return m_scroll; }
    // Whether the scroll bar's thumb is drawn: over a tab, and while the strip scrolls.
    bool thumbShown() const { return m_thumbShown; }

    // Redraws every header.
    void rebuild();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void syncHeaders();
    void scrollStripToEnd();
    bool pointerOverTab() const;
    void setHoveringTab(bool hovering);
    void showThumb(bool shown);
    void dropDraggedHeader();
    void orderTabStops();
    // Enter / Space select the tab; the arrows, Home and End move among the headers.
    bool headerKey(TabHeader *header, QKeyEvent *key);

    QPointer<BrowserTabModel> m_model;
    QPointer<BrowserTabManager> m_manager;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_row = nullptr;
    QHBoxLayout *m_rowLayout = nullptr;
    QToolButton *m_add = nullptr;
    QHash<int, TabHeader *> m_headers;
    int m_lastTabCount = 0;
    bool m_isHoveringTab = false;
    static constexpr int kThumbFadeMs = 600;
    QTimer *m_thumbFade = nullptr;
    bool m_thumbShown = false;
    QColor m_thumbColour;

    QPointer<TabHeader> m_pressed;
    QPoint m_pressPos;
    int m_pressX = 0;
    bool m_dragging = false;
};

#pragma once

#include <QStringList>
#include <QWidget>

class ProjectOrderList;

// A page where the project folders of the active workspace are dragged into a new order. The
// order is kept on the page until "Go Back", which hands it to the projects panel and saves it.
class ProjectOrderScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ProjectOrderScreen(const QStringList &projectFolderPaths, QWidget *parent = nullptr);

    QStringList paths() const { return m_paths; }
    // `to` is the slot the entry was dropped on, counted before the move (0 to the entry count).
    void moveEntry(int from, int to);
    void goBack();

    ProjectOrderList *list() const { return m_list; }

private:
    QStringList m_paths;
    ProjectOrderList *m_list;
};

// The entries, one row each, dragged by the pointer from anywhere on the row. By keys it is one
// list: Up/Down choose an entry, Alt+Up/Down move it (or Space picks it up, the arrows carry it and
// Space or Enter put it down; Escape puts it back). A screen reader reads each entry as a list item.
class ProjectOrderList : public QWidget
{
    Q_OBJECT
public:
    explicit ProjectOrderList(QWidget *parent = nullptr);

    void setEntries(const QStringList &names);
    QStringList entries() const { return m_names; }
    QRect entryRect(int index) const;
    int rowHeight() const;
    int currentEntry() const { return m_current; }
    bool isCarrying() const { return m_carried >= 0; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void moved(int from, int to);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    int slotAt(int y) const;
    void setCurrent(int index);
    // Moves the current entry to `index`; the current entry goes with it.
    void moveCurrentTo(int index);
    void tellCurrent();

    QStringList m_names;
    int m_pressed = -1;
    QPoint m_pressPos;
    bool m_dragging = false;
    int m_dragY = 0;
    int m_current = -1;
    int m_carried = -1; // where the entry picked up by Space was, -1 when none is
};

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

// The entries, one row each, dragged by the pointer from anywhere on the row.
class ProjectOrderList : public QWidget
{
    Q_OBJECT
public:
    explicit ProjectOrderList(QWidget *parent = nullptr);

    void setEntries(const QStringList &names);
    QRect entryRect(int index) const;
    int rowHeight() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void moved(int from, int to);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int slotAt(int y) const;

    QStringList m_names;
    int m_pressed = -1;
    QPoint m_pressPos;
    bool m_dragging = false;
    int m_dragY = 0;
};

#pragma once

#include <QWidget>
#include <functional>

class QToolButton;

// Expands or collapses every listed history card; shows what pressing it will do.
class ExpandCollapseAllButton : public QWidget
{
    Q_OBJECT
public:
    ExpandCollapseAllButton(bool expanded, std::function<void()> onToggle, QWidget *parent = nullptr);

    void setExpanded(bool expanded);
    QToolButton *button() const { return m_button; }

private:
    QToolButton *m_button = nullptr;
    bool m_expanded = false;
};

#pragma once

#include <QWidget>

class QToolButton;

// Moves the action history panel between the right edge and the left column; shown in the history
// panel's header.
class HistorySideToggle : public QWidget
{
    Q_OBJECT
public:
    explicit HistorySideToggle(QWidget *parent = nullptr);

    QToolButton *button() const { return m_button; }
    void rebuild();
    void toggleHistorySide();

private:
    QToolButton *m_button = nullptr;
};

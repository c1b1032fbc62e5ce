#pragma once

#include <QWidget>

class QToolButton;

// The sidebar's button that shows or hides the action history panel. A red dot tells the user
// that files were written while the panel was hidden; pressing the button clears it.
class SummaryPanelToggle : public QWidget
{
    Q_OBJECT
public:
    // Registers itself under GlobalKeys::summaryToggle.
    explicit SummaryPanelToggle(QWidget *parent = nullptr);

    bool hasNewEntries() const { return m_hasNewEntries; }
    QToolButton *button() const { return m_button; }
    bool isDotShown() const;

    // Redraws icon, tooltip and dot from the layout record and the state; also after a language,
    // theme or scale change.
    void rebuild();
    void toggleSummaryPanel();

private:
    friend void markSummaryPanelUpdated(SummaryPanelToggle *toggle);

    bool m_hasNewEntries = false;
    QToolButton *m_button = nullptr;
    QWidget *m_dot = nullptr;
};

// After a file was written: shows the dot while the history panel is hidden. Null-safe, so callers
// can pass the key's state as it is.
void markSummaryPanelUpdated(SummaryPanelToggle *toggle);

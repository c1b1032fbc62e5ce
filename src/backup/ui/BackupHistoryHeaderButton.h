#pragma once

#include <QWidget>

class QToolButton;

// The history page's entry to the Delete Backup History dialog.
class BackupHistoryHeaderButton : public QWidget
{
    Q_OBJECT
public:
    explicit BackupHistoryHeaderButton(QWidget *page);

    QToolButton *button() const { return m_button; }

private:
    QToolButton *m_button = nullptr;
};

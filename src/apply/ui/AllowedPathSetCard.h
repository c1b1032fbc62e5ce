#pragma once

#include "apply/AllowedPathSet.h"

#include <QWidget>

class InsertSettingsDialog;
class QLabel;
class QVariantAnimation;

// One allowed-path set on the Insert Settings page: its title and toggles, and when expanded its
// folders and files.
class AllowedPathSetCard : public QWidget
{
    Q_OBJECT
public:
    AllowedPathSetCard(const AllowedPathSet &set, InsertSettingsDialog *page, QWidget *parent = nullptr);

    const AllowedPathSet &set() const { return m_set; }
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    double arrowTurn() const { return m_turn; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void turnArrow(double degrees);
    bool onTitleLine(const QPointF &position) const;

    AllowedPathSet m_set;
    InsertSettingsDialog *m_page;
    bool m_expanded;
    double m_turn = 0;
    QWidget *m_titleLine = nullptr;
    QWidget *m_paths = nullptr;
    QLabel *m_arrow = nullptr;
    QVariantAnimation *m_turnAnimation = nullptr;
};

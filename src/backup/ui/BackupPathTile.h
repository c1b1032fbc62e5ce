#pragma once

#include "backup/BackupPathOption.h"

#include <QWidget>

class BackupCreator;
class BackupPathsScreen;
class BackupStore;
class QToolButton;
class QVariantAnimation;

// One option on the Backup Paths screen: its title and actions, and when expanded its folders and
// files. Every change goes back to the screen, which saves, reloads and rebuilds.
class BackupPathTile : public QWidget
{
    Q_OBJECT
public:
    // `store` says whether the option's backup is running; `creator` makes its manual backup.
    BackupPathTile(const BackupPathOption &option, BackupPathsScreen *screen, const BackupStore &store,
                   BackupCreator &creator, QWidget *parent = nullptr);

    const BackupPathOption &option() const { return m_option; }
    bool isCurrent() const;
    bool isExpanded() const { return m_expanded; }

    void requestDelete();
    void toggleDefault();
    void useOrCancel();
    void manualBackup();
    void setExpanded(bool expanded);

private:
    QToolButton *action(const QString &icon, const QString &tooltip, std::function<void()> onPressed, const char *name,
                        bool highlighted = false);
    void turnArrow(double degrees);

    BackupPathOption m_option;
    BackupPathsScreen *m_screen;
    BackupCreator &m_creator;
    bool m_expanded = false;
    QWidget *m_paths = nullptr;
    QToolButton *m_arrow = nullptr;
    QVariantAnimation *m_turn = nullptr;
    double m_arrowAngle = 0;
};

#pragma once

#include <QWidget>
#include <functional>

class Pages;
class QToolButton;
class SummaryPanelToggle;
class WindowPinButton;

// The narrow rail at the left edge of the home page: summary panel, workspace, window pin, backup
// history, user profile and settings.
class HomeSidebar : public QWidget
{
    Q_OBJECT
public:
    // An empty action leaves its button inactive.
    struct Actions
    {
        std::function<void()> toggleLeftPanel;
        std::function<void()> openSettingsPage;
        std::function<void()> openAccountOrSignIn;
    };

    // `pages` builds the backup history button.
    HomeSidebar(const Actions &actions, Pages &pages, QWidget *parent = nullptr);

    // Follows the layout record (the tints of the panel toggles).
    void rebuild(bool showLeft);

    SummaryPanelToggle *summaryToggle() const { return m_summaryToggle; }
    QToolButton *workspaceButton() const { return m_workspace; }
    WindowPinButton *pinButton() const { return m_pin; }
    QWidget *backupHistoryButton() const { return m_backupHistory; }
    QToolButton *profileButton() const { return m_profile; }
    QToolButton *settingsButton() const { return m_settings; }

protected:
    void paintEvent(QPaintEvent *) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    SummaryPanelToggle *m_summaryToggle = nullptr;
    QToolButton *m_workspace = nullptr;
    WindowPinButton *m_pin = nullptr;
    QWidget *m_backupHistory = nullptr;
    QToolButton *m_profile = nullptr;
    QToolButton *m_settings = nullptr;
};

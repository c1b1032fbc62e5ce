#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

class Pages;
class QLabel;
class QPushButton;

// The first page of a new user's walk-through: an invitation to read the tutorial on the web
// site, and a "Continue" that unlocks after a 10-second countdown and leads to the shortcut
// set-up. Continuing without having opened the web site first shows a reminder.
class TutorialPage : public QWidget
{
    Q_OBJECT
public:
    // `pages` opens the shortcut set-up; `tickMs`: the countdown's period (tests drive tick()
    // themselves).
    explicit TutorialPage(Pages &pages, int tickMs = 1000, QWidget *parent = nullptr);

    int secondsLeft() const { return m_secondsLeft; }
    bool canContinue() const { return m_canContinue; }
    bool websiteOpened() const { return m_websiteOpened; }
    QPushButton *continueButton() const { return m_continue; }
    // The reminder while it is shown, else null.
    QWidget *reminder() const { return m_reminder; }

    void tick();
    void openTutorialsWebsite();
    void continueFromTutorial();
    void goToShortcutSetup();

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void retranslate();
    void showReminder();

    Pages &m_pages;
    int m_secondsLeft = 10;
    bool m_canContinue = false;
    bool m_websiteOpened = false;
    QTimer m_countdown;
    QLabel *m_title = nullptr;
    QLabel *m_advice = nullptr;
    QPushButton *m_website = nullptr;
    QPushButton *m_continue = nullptr;
    QPointer<QWidget> m_reminder;
};

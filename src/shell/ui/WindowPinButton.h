#pragma once

#include <QWidget>
#include <functional>

class QToolButton;
class Spinner;

// Keeps the program's window above all others. Each new button reads the stored choice and
// applies it; every press flips it and stores it at once.
class WindowPinButton : public QWidget
{
    Q_OBJECT
public:
    explicit WindowPinButton(QWidget *parent = nullptr);

    // The process-wide state; false until the stored choice has been applied.
    static bool isPinned() { return s_isPinned; }
    bool isBusy() const { return m_isBusy; }
    QToolButton *button() const { return m_button; }

    void toggleWindowPin(const std::function<void()> &then);

    // Switches keep-on-top through the window handle: re-creating the native window (as
    // QWidget::setWindowFlags does) would also re-create every web view in it.
    static void setKeepOnTop(QWidget *anyWidgetInWindow, bool on);

private:
    void applyWindowPin();
    void rebuild();
    void fitButton();

    static inline bool s_isPinned = false;
    bool m_isBusy = false;
    QToolButton *m_button = nullptr;
    Spinner *m_spinner = nullptr;
};

#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class QLineEdit;
class QToolButton;
class QWebEnginePage;
class UrlTextController;

// Back, forward and refresh, then the page address in a pill. A click on the address opens the
// address dialog; with URL entry switched off (sign-in popups) the address can be looked at only.
class BrowserNavBar : public QWidget
{
    Q_OBJECT
public:
    BrowserNavBar(UrlTextController *text, QWebEnginePage *page, bool allowUrlEntry,
                  std::function<void(const QString &)> load, QWidget *parent = nullptr);

    QToolButton *backButton() const { return m_back; }
    QToolButton *forwardButton() const { return m_forward; }
    QToolButton *refreshButton() const { return m_refresh; }
    QLineEdit *addressBox() const { return m_address; }

    void openUrlEntryDialog();
    void submitUrlEntry(const QString &text);
    // Re-reads the enabled states and redraws in the current theme.
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void setButton(QToolButton *button, const QString &icon, bool enabled);

    QPointer<UrlTextController> m_text;
    QPointer<QWebEnginePage> m_page;
    bool m_allowUrlEntry;
    std::function<void(const QString &)> m_load;
    QToolButton *m_back = nullptr;
    QToolButton *m_forward = nullptr;
    QToolButton *m_refresh = nullptr;
    QLineEdit *m_address = nullptr;
};

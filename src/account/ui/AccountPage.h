#pragma once

#include <QString>
#include <QWidget>
#include <optional>

class AccountPanel;
class Pages;

// Who is signed in, between signing in and working: the quotes beside the account panel.
class AccountPage : public QWidget
{
    Q_OBJECT
public:
    // `pages` builds the pages the account page leads to; it outlives the page.
    AccountPage(Pages &pages, std::optional<QString> username, std::optional<QString> email, bool openedFromHome,
                QWidget *parent = nullptr);

    bool openedFromHome() const { return m_openedFromHome; }
    AccountPanel *panel() const { return m_panel; }
    // Builds the page again in the current language and theme (after a settings change).
    void rebuild();

private:
    Pages &m_pages;
    std::optional<QString> m_username;
    std::optional<QString> m_email;
    bool m_openedFromHome;
    QWidget *m_content = nullptr;
    AccountPanel *m_panel = nullptr;
};

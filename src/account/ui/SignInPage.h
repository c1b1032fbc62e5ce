#pragma once

#include <QWidget>

class Pages;
class SignInPanel;

// The door to the program: the quotes on the wide side, the sign-in panel on the other. It first
// tries to restore the stored sign-in, then offers "Log in with Google".
class SignInPage : public QWidget
{
    Q_OBJECT
public:
    // `pages` builds the page a sign-in leads to.
    explicit SignInPage(Pages &pages, QWidget *parent = nullptr);
    SignInPanel *panel() const { return m_panel; }

private:
    SignInPanel *m_panel;
};

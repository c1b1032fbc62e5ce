#pragma once

#include "account/UserProfile.h"

#include <QWidget>

class GoogleSignIn;
class Pages;
class QLabel;
class QLineEdit;
class QStackedLayout;

// The sign-in side of the sign-in page: progress while the stored sign-in is checked or a sign-in
// runs, otherwise the "Log in with Google" button.
class SignInPanel : public QWidget
{
    Q_OBJECT
public:
    // `pages` builds the page a sign-in leads to.
    explicit SignInPanel(Pages &pages, QWidget *parent = nullptr);

    bool isBusy() const { return m_busy; }
    bool isChecking() const { return m_checking; }

    void restoreSignIn();
    void signInWithGoogle();

protected:
    void showEvent(QShowEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void setBusy(bool busy, bool checking);
    void failSignIn(const QString &message);
    void routeAfterSignIn(const UserProfile &user);
    void followSignIn(GoogleSignIn *client);
    void cancelSignIn();
    void showKeyringWait(bool waiting);

    Pages &m_pages;
    bool m_busy = true;
    bool m_checking = true;
    bool m_restoreStarted = false;
    bool m_cancelledHere = false; // the panel's Cancel ended the running sign-in
    QStackedLayout *m_states = nullptr;
    QWidget *m_idle = nullptr;
    QWidget *m_checkingView = nullptr;
    QWidget *m_signingInView = nullptr;
    QWidget *m_icon = nullptr;
    QLabel *m_browserHint = nullptr;
    QLineEdit *m_address = nullptr;
    QWidget *m_copyAddress = nullptr;
};

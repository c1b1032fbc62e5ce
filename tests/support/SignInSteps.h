#pragma once

#include "account/ui/SignInPage.h"
#include "account/ui/SignInPanel.h"
#include "shell/ui/Navigator.h"

#include <QPushButton>
#include <QtTest>

// From the sign-in page on top of `nav` (once it is there and idle), "Sign in with Google".
inline void signInWithGoogle(Navigator *nav)
{
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<SignInPage *>(nav->top()), 10000);
    auto *signIn = qobject_cast<SignInPage *>(nav->top());
    QTRY_VERIFY_WITH_TIMEOUT(!signIn->panel()->isBusy(), 10000); // nothing stored yet
    QTest::mouseClick(signIn->findChild<QPushButton *>(QStringLiteral("googleSignInButton")), Qt::LeftButton);
}

#pragma once

#include "account/ui/SignInPage.h"
#include "account/ui/SignInPanel.h"
#include "shell/ui/LanguagePage.h"
#include "shell/ui/LanguageTile.h"
#include "shell/ui/Navigator.h"

#include <QPushButton>
#include <QtTest>

// On the language page on top of `nav`: the tile named `tile`, then "Continue".
inline void chooseLanguage(Navigator *nav, const QString &tile)
{
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<LanguagePage *>(nav->top()), 10000);
    QWidget *page = nav->top();
    QTest::mouseClick(page->findChild<LanguageTile *>(tile), Qt::LeftButton);
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("continueButton")), Qt::LeftButton);
}

// From the sign-in page on top of `nav` (once it is there and idle), "Sign in with Google".
inline void signInWithGoogle(Navigator *nav)
{
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<SignInPage *>(nav->top()), 10000);
    auto *signIn = qobject_cast<SignInPage *>(nav->top());
    QTRY_VERIFY_WITH_TIMEOUT(!signIn->panel()->isBusy(), 10000); // nothing stored yet
    QTest::mouseClick(signIn->findChild<QPushButton *>(QStringLiteral("googleSignInButton")), Qt::LeftButton);
}

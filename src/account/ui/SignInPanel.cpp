#include "account/ui/SignInPanel.h"

#include "account/SessionStore.h"
#include "account/SignInExchange.h"
#include "account/ui/AccountRoutes.h"
#include "account/ui/GoogleAccountClient.h"
#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/Navigator.h"
#include "shell/ui/Pages.h"
#include "shell/ui/SnackBar.h"
#include "shell/ui/Spinner.h"
#include "shell/ui/SvgPicture.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The keyring may show a window of its own (a new keyring's password, or unlocking one) and hold
// the sign-in until it is answered; a call that takes longer than this is told on the page.
constexpr int kKeyringPatienceMs = 500;

QWidget *progressView(const QString &text, QVBoxLayout **columnOut = nullptr)
{
    auto *view = new QWidget;
    auto *column = new QVBoxLayout(view);
    column->addStretch(1);
    column->addWidget(new Spinner(view), 0, Qt::AlignHCenter);
    column->addSpacing(UiMetrics::px(16));
    UiKit::TextOptions centred;
    centred.alignment = Qt::AlignCenter;
    column->addWidget(UiKit::themedText(text, centred));
    QLabel *keyring = UiKit::themedText(
        translate(QStringLiteral("Waiting for the keyring. If it asks for a password in a window of its own, "
                                 "answer it there.")),
        centred);
    keyring->setObjectName(QStringLiteral("keyringHint"));
    keyring->setWordWrap(true);
    keyring->hide();
    column->addWidget(keyring);
    if (columnOut)
        *columnOut = column;
    column->addStretch(1);
    return view;
}
} // namespace

SignInPanel::SignInPanel(Pages &pages, QWidget *parent) : QWidget(parent), m_pages(pages)
{
    setObjectName(QStringLiteral("SignInPanel"));
    const ThemeData &t = Theme::current();
    m_states = new QStackedLayout(this);

    m_idle = new QWidget;
    auto *column = new QVBoxLayout(m_idle);
    column->addStretch(1);
    m_icon = new SvgPicture(QStringLiteral("tavrelune_new_icon.svg"), SvgPicture::Scale::fit, m_idle);
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    column->addSpacing(UiMetrics::px(24));
    UiKit::TextOptions title;
    title.font = t.titleLarge;
    title.alignment = Qt::AlignCenter;
    column->addWidget(UiKit::themedText(
        translateWith(QStringLiteral("Welcome %s"), {{QStringLiteral("%s"), QStringLiteral("Tavrelune")}}), title));
    column->addSpacing(UiMetrics::px(8));
    UiKit::TextOptions centred;
    centred.alignment = Qt::AlignCenter;
    column->addWidget(UiKit::themedText(translate(QStringLiteral("Please Sign In")), centred));
    column->addSpacing(UiMetrics::px(24));
    QPushButton *google = UiKit::outlinedButton(translate(QStringLiteral("Log in with Google")), m_idle);
    google->setObjectName(QStringLiteral("googleSignInButton"));
    google->setIcon(QIcon(QStringLiteral(":/assets/google_icon.svg")));
    google->setIconSize(QSize(int(t.iconSize), int(t.iconSize)));
    connect(google, &QPushButton::clicked, this, &SignInPanel::signInWithGoogle);
    column->addWidget(google, 0, Qt::AlignHCenter);
    column->addStretch(1);

    m_checkingView = progressView(translate(QStringLiteral("Checking authentication...")));
    QVBoxLayout *signingIn = nullptr;
    m_signingInView = progressView(translate(QStringLiteral("Signing in...")), &signingIn);
    // The browser's address stays in view: where no browser opens, the user can take it to one.
    int at = signingIn->count() - 1; // before the closing stretch
    UiKit::TextOptions wrapped;
    wrapped.alignment = Qt::AlignCenter;
    m_browserHint = UiKit::themedText(QString(), wrapped);
    m_browserHint->setObjectName(QStringLiteral("browserHint"));
    m_browserHint->setWordWrap(true);
    signingIn->insertSpacing(at++, UiMetrics::px(16));
    signingIn->insertWidget(at++, m_browserHint);
    m_address = new QLineEdit(m_signingInView);
    m_address->setObjectName(QStringLiteral("signInAddress"));
    m_address->setReadOnly(true);
    m_address->setAccessibleName(translate(QStringLiteral("Sign-in address")));
    signingIn->insertWidget(at++, m_address);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton *copy = UiKit::outlinedButton(translate(QStringLiteral("Copy address")), m_signingInView);
    copy->setObjectName(QStringLiteral("copyAddressButton"));
    connect(copy, &QPushButton::clicked, this, [this] {
        QGuiApplication::clipboard()->setText(m_address->text());
        showSuccessSnackBar(translate(QStringLiteral("Address copied")));
    });
    m_copyAddress = copy;
    buttons->addWidget(copy);
    QPushButton *cancel = UiKit::outlinedButton(translate(QStringLiteral("Cancel")), m_signingInView);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setFlat(true);
    connect(cancel, &QPushButton::clicked, this, &SignInPanel::cancelSignIn);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    signingIn->insertLayout(at, buttons);

    m_states->addWidget(m_idle);
    m_states->addWidget(m_checkingView);
    m_states->addWidget(m_signingInView);
    setBusy(true, true);

    auto *patience = new QTimer(this);
    patience->setSingleShot(true);
    patience->setInterval(kKeyringPatienceMs);
    connect(patience, &QTimer::timeout, this, [this] { showKeyringWait(true); });
    connect(&currentSession(), &SessionStore::keyringWaitChanged, this, [this, patience](bool waiting) {
        if (waiting)
            return patience->start();
        patience->stop();
        showKeyringWait(false);
    });
}

void SignInPanel::showKeyringWait(bool waiting)
{
    const QList<QLabel *> hints = findChildren<QLabel *>(QStringLiteral("keyringHint"));
    for (QLabel *hint : hints)
        hint->setVisible(waiting);
    // The browser's part is over by the time the keyring is asked.
    if (waiting) {
        m_browserHint->hide();
        m_address->hide();
        m_copyAddress->hide();
    }
}

void SignInPanel::setBusy(bool busy, bool checking)
{
    m_busy = busy;
    m_checking = checking;
    QWidget *shown = !busy ? m_idle : checking ? m_checkingView : m_signingInView;
    m_states->setCurrentWidget(shown);
    // The page arrived while nothing on it took the keys (the check of a stored sign-in): they
    // sat on the page itself. Its first control has them once it shows one.
    QWidget *focus = QApplication::focusWidget();
    const bool keysOnPage = focus && (focus == this || focus->isAncestorOf(this) || isAncestorOf(focus)) &&
                            !shown->isAncestorOf(focus) && navigatorOf(this) != focus;
    if (keysOnPage && isVisible()) {
        if (QWidget *first = UiKit::firstFocusStop(shown))
            first->setFocus(Qt::OtherFocusReason);
    }
}

void SignInPanel::showEvent(QShowEvent *)
{
    if (m_restoreStarted)
        return;
    m_restoreStarted = true;
    QTimer::singleShot(100, this, &SignInPanel::restoreSignIn);
}

void SignInPanel::resizeEvent(QResizeEvent *)
{
    const int side = int(window()->width() * 0.16);
    m_icon->setFixedSize(side, side);
}

void SignInPanel::restoreSignIn()
{
    setBusy(true, true);
    currentSession().initializeAuth(this, [this](AuthInitResult result) {
        const std::optional<UserProfile> &user = currentSession().user;
        if (result.authenticated && user) {
            routeAfterSignIn(*user);
            return;
        }
        GoogleAccountClient::resetGoogleSignIn();
        setBusy(false, false);
    });
}

void SignInPanel::followSignIn(GoogleSignIn *client)
{
    // The browser may have been asked already, before this runs.
    const auto show = [this, client = QPointer<GoogleSignIn>(client)] {
        const QUrl address = client ? client->browserAddress() : QUrl();
        if (address.isEmpty()) {
            m_browserHint->setText(translate(QStringLiteral("Opening your browser...")));
        } else if (client->browserFailed()) {
            m_browserHint->setText(translate(QStringLiteral("No browser could be opened. Open this address in a "
                                                            "browser to sign in:")));
        } else {
            m_browserHint->setText(translate(QStringLiteral("Finish signing in in your browser. If it did not open, "
                                                            "open this address in a browser:")));
        }
        m_address->setText(address.toString(QUrl::FullyEncoded));
        m_address->setCursorPosition(0);
        m_address->setVisible(!address.isEmpty());
        m_copyAddress->setVisible(!address.isEmpty());
    };
    if (client) {
        connect(client, &GoogleSignIn::browserAddressReady, this, show);
        connect(client, &GoogleSignIn::browserOpenFailed, this, show);
    }
    show();
}

void SignInPanel::cancelSignIn()
{
    m_cancelledHere = true;
    setBusy(false, false);
    // The listener stops at once; the sign-in ends as a cancelled one.
    if (GoogleSignIn *client = GoogleAccountClient::googleSignInClient())
        client->cancel();
}

void SignInPanel::signInWithGoogle()
{
    setBusy(true, false);
    m_cancelledHere = false;
    GoogleAccountClient::signInGoogleAccount(this, [this](GoogleSignIn::Result result) {
        if (!result.error.isEmpty())
            return failSignIn(result.error);
        // The user's own Cancel: back to the page without a word. Declining in the browser, or
        // no answer in time, is told.
        if (!result.account && m_cancelledHere)
            return setBusy(false, false);
        if (!result.account)
            return failSignIn(QStringLiteral("Sign-in was cancelled"));
        if (result.account->idToken.isEmpty())
            return failSignIn(QStringLiteral("Failed to get authentication token"));
        SignInExchange::exchangeIdToken(
            result.account->idToken, this, [this](std::optional<UserProfile> user, QString error) {
                if (!user)
                    return failSignIn(error);
                setBusy(false, false);
                if (!currentSession().isRemembered())
                    showSnackBar(translate(QStringLiteral("The keyring did not keep your sign-in: it will not be "
                                                          "remembered after this run.")));
                routeAfterSignIn(*user);
            });
    });
    followSignIn(GoogleAccountClient::googleSignInClient());
}

void SignInPanel::failSignIn(const QString &message)
{
    showErrorSnackBar(translateWith(QStringLiteral("Sign-in failed: %s"),
                                    {{QStringLiteral("%s"), QStringLiteral("Exception: ") + message}}));
    setBusy(false, false);
}

void SignInPanel::routeAfterSignIn(const UserProfile &user)
{
    QWidget *next = user.triedGuidance.newUserSetup ? AccountRoutes::accountPageAfterSignIn(m_pages, user)
                                                    : m_pages.createTutorialPage();
    replacePage(this, next); // the whole sign-in page leaves the stack
}

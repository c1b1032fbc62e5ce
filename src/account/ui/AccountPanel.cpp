#include "account/ui/AccountPanel.h"

#include "account/SessionStore.h"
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

#include <QDialog>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// A centred progress indicator over the window while signing out; neither a click outside nor
// Escape closes it.
class ProgressDialog : public QDialog
{
public:
    explicit ProgressDialog(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    {
        setModal(true);
        setObjectName(QStringLiteral("signOutProgress"));
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(new Spinner(this), 0, Qt::AlignCenter);
    }
    void reject() override {}
};
} // namespace

AccountPanel::AccountPanel(Pages &pages, std::optional<QString> username, std::optional<QString> email,
                           bool openedFromHome, QWidget *parent)
    : QWidget(parent), m_pages(pages), m_openedFromHome(openedFromHome)
{
    setObjectName(QStringLiteral("AccountPanel"));
    const ThemeData &t = Theme::current();
    auto *column = new QVBoxLayout(this);
    column->addStretch(1);
    m_icon = new SvgPicture(QStringLiteral("tavrelune_new_icon.svg"), SvgPicture::Scale::fit, this);
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    column->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(UiKit::compactIconButton(
        QStringLiteral("logout"), [this] { signOut(); }, translate(QStringLiteral("Sign Out"))));
    buttons->addWidget(UiKit::compactIconButton(
        QStringLiteral("settings"), [this] { navigatorOf(this)->push(m_pages.createSettingsPage()); },
        translate(QStringLiteral("Setting"))));
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);

    m_info = new QWidget(this);
    auto *info = new QVBoxLayout(m_info);
    info->setContentsMargins(0, 0, 0, 0);
    info->addWidget(accountInfoRow(QStringLiteral("person_outline"), translate(QStringLiteral("Username")), username,
                                   QStringLiteral("usernameValue")));
    info->addWidget(accountInfoRow(QStringLiteral("mail_outline"), translate(QStringLiteral("Email")), email,
                                   QStringLiteral("emailValue")));
    column->addWidget(m_info, 0, Qt::AlignHCenter);
    column->addStretch(1);

    QPushButton *next = UiKit::filledButton(translate(QStringLiteral("Continue")), this);
    next->setObjectName(QStringLiteral("continueButton"));
    // Sign Out comes first in the Tab order, but Enter on arrival must never sign out.
    UiKit::markStartFocus(next);
    next->setIcon(UiKit::themedIconSet(QStringLiteral("arrow_forward"), {}, t.onPrimary));
    connect(next, &QPushButton::clicked, this, [this] {
        QWidget *page = this;
        while (page && !page->inherits("AccountPage"))
            page = page->parentWidget();
        AccountRoutes::enterHomeLayout(m_pages, page ? page : this, m_openedFromHome);
    });
    column->addWidget(next, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

QWidget *AccountPanel::accountInfoRow(const QString &icon, const QString &label, const std::optional<QString> &value,
                                      const QString &valueName)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(UiMetrics::px(8), UiMetrics::px(4), UiMetrics::px(8), UiMetrics::px(4));
    layout->setSpacing(UiMetrics::px(16));
    layout->addWidget(UiKit::themedIcon(icon));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    // A label too long for a narrow window is cut at its end, like the value below it.
    UiKit::TextOptions oneLine;
    oneLine.elide = true;
    texts->addWidget(UiKit::themedText(label, oneLine));
    UiKit::TextOptions small;
    small.font = Theme::current().bodySmall;
    small.color = Theme::current().outline;
    // One line: an address has nowhere to wrap; a long one is cut at its end, whole in the tooltip.
    small.elide = true;
    // "Not available" is shown as it stands in every language.
    QLabel *shown = UiKit::themedText(value.value_or(QStringLiteral("Not available")), small);
    shown->setObjectName(valueName);
    UiKit::withStyledTooltip(shown, shown->text());
    texts->addWidget(shown);
    layout->addLayout(texts, 1);
    return row;
}

void AccountPanel::resizeEvent(QResizeEvent *)
{
    const int windowWidth = window()->width();
    const int side = int(windowWidth * 0.2);
    m_icon->setFixedSize(side, side);
    m_info->setFixedWidth(int(windowWidth * 0.3));
}

void AccountPanel::signOut()
{
    if (m_progress)
        return;
    m_progress = new ProgressDialog(window());
    m_progress->open();
    QPointer<QDialog> progress = m_progress;
    // The session here ends first, keyring entry included, so nothing Google does or fails to do
    // can keep it. Google is told afterwards, in the background and within its time limit; a
    // revoke that failed is said once it is known.
    currentSession().clearSession(this, [this, progress] {
        delete progress;
        GoogleAccountClient::signOutGoogle(nullptr, [](QString error) {
            if (!error.isEmpty())
                showErrorSnackBar(translateWith(QStringLiteral("Signed out here, but Google was not told: %s"),
                                                {{QStringLiteral("%s"), error}}));
        });
        // Nothing is left to go back to.
        if (Navigator *nav = navigatorOf(this))
            nav->resetTo(m_pages.createSignInPage());
    });
}

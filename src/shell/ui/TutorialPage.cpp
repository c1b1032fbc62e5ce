#include "shell/ui/TutorialPage.h"

#include "shell/Translate.h"
#include "shell/TutorialsLink.h"
#include "shell/UiMetrics.h"
#include "shell/ui/Pages.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The reminder: a card over a dimmed page, a dialog to a screen reader. A click beside the card,
// or Escape, closes it and leaves the user on the page, the keys where they were; while it is
// open Tab stays on its card.
class ReminderOverlay : public QWidget
{
public:
    ReminderOverlay(std::function<void()> onContinue, QWidget *parent)
        : QWidget(parent), m_returnFocus(QApplication::focusWidget())
    {
        setObjectName(QStringLiteral("reminderDialog"));
        UiKit::setAccessibleRole(this, QAccessible::Dialog);
        setAccessibleName(translate(QStringLiteral("Reminder")));
        auto *outer = new QVBoxLayout(this);
        outer->setAlignment(Qt::AlignCenter);

        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(UiMetrics::px(16));
        UiKit::TextOptions bold;
        bold.font = Theme::current().titleMedium;
        column->addWidget(UiKit::themedText(translate(QStringLiteral("Reminder")), bold));
        // The web site's host is filled in after translating, so every host reads in the UI language.
        QLabel *text = UiKit::themedText(
            translateWith(QStringLiteral("You can visit \"%s\" or check the settings page to view the tutorial again."),
                          {{QStringLiteral("%s"), leftToRight(webSiteHost())}}));
        text->setObjectName(QStringLiteral("reminderText"));
        column->addWidget(text);
        QPushButton *next = UiKit::filledButton(translate(QStringLiteral("Continue")));
        next->setObjectName(QStringLiteral("reminderContinue"));
        next->setDefault(true);
        connect(next, &QPushButton::clicked, this, [this, onContinue] {
            dismiss(); // the page that follows gives the keys back to the page's own Continue
            onContinue();
        });
        column->addWidget(next, 0, Qt::AlignRight);
        m_card = UiKit::appCard(body, true, Theme::current().dialogBackground);
        m_card->setMaximumWidth(UiMetrics::px(560));
        outer->addWidget(m_card);
        next->setFocus();
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 128)); }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (!m_card->geometry().contains(event->position().toPoint()))
            dismiss();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape)
            dismiss();
        else
            QWidget::keyPressEvent(event);
    }
    bool focusNextPrevChild(bool next) override
    {
        // The page behind is out of reach while the reminder is open.
        const QList<QWidget *> stops = UiKit::focusStopsIn(m_card);
        if (stops.isEmpty())
            return true;
        const int at = int(stops.indexOf(QApplication::focusWidget()));
        const int count = int(stops.size());
        const int to = at < 0 ? 0 : (at + (next ? 1 : count - 1)) % count;
        stops.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }

private:
    void dismiss()
    {
        QPointer<QWidget> back = m_returnFocus;
        close();
        deleteLater();
        if (back && back->isVisible() && back->isEnabled())
            back->setFocus(Qt::OtherFocusReason);
    }
    QWidget *m_card = nullptr;
    QPointer<QWidget> m_returnFocus;
};

} // namespace

TutorialPage::TutorialPage(Pages &pages, int tickMs, QWidget *parent) : QWidget(parent), m_pages(pages)
{
    setObjectName(QStringLiteral("TutorialPage"));
    UiKit::TextOptions bold;
    bold.font = Theme::current().titleMedium;
    m_title = UiKit::themedText(QString(), bold);
    QWidget *header = UiKit::dialogHeaderBar(nullptr, m_title);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setSpacing(UiMetrics::px(24));
    column->addStretch(1);
    m_website = UiKit::filledButton(QString(), content);
    m_website->setObjectName(QStringLiteral("viewTutorialOnWebsite"));
    connect(m_website, &QPushButton::clicked, this, &TutorialPage::openTutorialsWebsite);
    column->addWidget(m_website, 0, Qt::AlignHCenter);
    UiKit::TextOptions centred;
    centred.alignment = Qt::AlignCenter;
    m_advice = UiKit::themedText(QString(), centred, content);
    column->addWidget(m_advice);
    m_continue = UiKit::filledButton(QString(), content);
    m_continue->setObjectName(QStringLiteral("continueButton"));
    m_continue->setEnabled(false);
    connect(m_continue, &QPushButton::clicked, this, &TutorialPage::continueFromTutorial);
    column->addWidget(m_continue, 0, Qt::AlignHCenter);
    column->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(UiKit::dialogFrame(header, content));
    retranslate();

    // Stopped with the page: the timer is a member.
    connect(&m_countdown, &QTimer::timeout, this, &TutorialPage::tick);
    m_countdown.start(tickMs);
}

void TutorialPage::tick()
{
    if (m_canContinue)
        return;
    if (m_secondsLeft > 0) {
        --m_secondsLeft;
    } else {
        // Unlocked on the tick after the label showed 0.
        m_secondsLeft = 0;
        m_canContinue = true;
        m_countdown.stop();
    }
    retranslate();
}

void TutorialPage::retranslate()
{
    m_title->setText(translate(QStringLiteral("Tutorial")));
    m_website->setText(translate(QStringLiteral("View Tutorial On Website")));
    m_advice->setText(
        translate(QStringLiteral("Strongly recommend user to learn how to use Tavrelune before continue")));
    const QString next = translate(QStringLiteral("Continue"));
    m_continue->setText(
        m_canContinue ? next : next + QStringLiteral(" (") + QString::number(m_secondsLeft) + QStringLiteral("s)"));
    m_continue->setEnabled(m_canContinue);
}

void TutorialPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void TutorialPage::resizeEvent(QResizeEvent *)
{
    if (m_reminder)
        m_reminder->setGeometry(rect());
}

void TutorialPage::openTutorialsWebsite()
{
    m_websiteOpened = true;
    openTutorialsPage();
}

void TutorialPage::continueFromTutorial()
{
    if (!m_canContinue)
        return;
    if (m_websiteOpened)
        goToShortcutSetup();
    else
        showReminder();
}

void TutorialPage::showReminder()
{
    if (m_reminder)
        return;
    m_reminder = new ReminderOverlay([this] { goToShortcutSetup(); }, this);
    m_reminder->setGeometry(rect());
    m_reminder->show();
    m_reminder->raise();
}

void TutorialPage::goToShortcutSetup()
{
    m_pages.openShortcutSetupPage(this, false);
}

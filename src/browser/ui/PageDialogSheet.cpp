#include "browser/ui/PageDialogSheet.h"

#include "browser/ui/CommittedUrl.h"
#include "common/ShownText.h"
#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNavigationRequest>

namespace {
// A page's question longer than this is no name for the answer field.
constexpr qsizetype kLongestFieldName = 40;

// "scheme://host:port" of an address, the host in its ASCII form so that no look-alike letters
// pass for another site's; "" when it has no host (a frame without an origin of its own).
QString originText(const QUrl &url)
{
    const QString host = url.host(QUrl::EncodeUnicode);
    if (host.isEmpty())
        return QString();
    QString text = url.scheme() + QStringLiteral("://") + host;
    if (url.port() >= 0)
        text += QLatin1Char(':') + QString::number(url.port());
    return text;
}
} // namespace

PageDialogSheet::PageDialogSheet(ContainedDialogsPage *page, QWidget *area) : QWidget(area), m_page(page)
{
    setObjectName(QStringLiteral("pageDialogSheet"));
    UiKit::setAccessibleRole(this, QAccessible::AlertMessage);
    applyTexts();

    connect(page, &ContainedDialogsPage::dialogRequested, this, &PageDialogSheet::onDialogRequested);
    connect(page, &ContainedDialogsPage::questionAsked, this, &PageDialogSheet::onQuestionAsked);
    connect(page, &ContainedDialogsPage::questionWithdrawn, this, &PageDialogSheet::onQuestionWithdrawn);
    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        switch (info.status()) {
        case QWebEngineLoadingInfo::LoadStartedStatus:
            // A new document may ask again, and its next message counts as its first.
            m_beforeLoad = Counts{m_blocked, m_countSinceLoad};
            m_blocked = false;
            m_countSinceLoad = 0;
            markOld(true);
            break;
        case QWebEngineLoadingInfo::LoadStoppedStatus:
            // No new document came (a navigation refused or stopped): the page is the one it was.
            if (m_beforeLoad) {
                m_blocked = m_blocked || m_beforeLoad->blocked;
                m_countSinceLoad += m_beforeLoad->count;
            }
            m_beforeLoad.reset();
            markOld(false);
            break;
        case QWebEngineLoadingInfo::LoadSucceededStatus:
        case QWebEngineLoadingInfo::LoadFailedStatus:
            m_beforeLoad.reset();
            dropOld();
            break;
        }
    });
    // A navigation started while the page still loads brings no second load start.
    connect(page, &QWebEnginePage::navigationRequested, this, [this](QWebEngineNavigationRequest &request) {
        const QUrl to = request.url();
        const bool sameDocument =
            to.hasFragment() && request.navigationType() != QWebEngineNavigationRequest::ReloadNavigation && m_page &&
            to.adjusted(QUrl::RemoveFragment) == committedUrl(m_page).adjusted(QUrl::RemoveFragment);
        if (request.isMainFrame() && !sameDocument)
            markOld(true);
    });
    // The engine reports the new document's address (or its first title) as it commits, before
    // that document's scripts run: what the old one said goes then.
    connect(page, &QWebEnginePage::urlChanged, this, [this] {
        if (m_navigating)
            dropOld();
    });
    connect(page, &QWebEnginePage::titleChanged, this, [this] {
        if (m_navigating)
            dropOld();
    });
    // The page under an open message never takes the keys back, whoever focuses it.
    connect(qApp, &QApplication::focusChanged, this, [this, area](QWidget *, QWidget *now) {
        if (now && m_shown && isVisible() && area->isAncestorOf(now) && !isAncestorOf(now))
            takeKeyboard();
    });
    area->installEventFilter(this);
    // Escape answers the message wherever the keys are in its tab, as in a dialog.
    m_tab = area->parentWidget() ? area->parentWidget() : area;
    m_tab->installEventFilter(this);
    setGeometry(area->rect());
    hide();
}

// Most pages never show a message: the card is made with the first, which keeps a page's set-up short.
void PageDialogSheet::buildCard()
{
    if (m_card)
        return;
    const ThemeData &t = Theme::current();
    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("pageDialogCard"));
    m_card->setAttribute(Qt::WA_StyledBackground);
    m_card->setStyleSheet(QStringLiteral("#pageDialogCard { background: %1; border-radius: %2px; }")
                              .arg(Theme::css(t.dialogBackground))
                              .arg(UiMetrics::px(12)));
    auto *column = new QVBoxLayout(m_card);
    const int inset = UiMetrics::px(20);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(UiMetrics::px(12));
    UiKit::TextOptions titleOptions;
    titleOptions.font = t.titleMedium;
    titleOptions.wrapAnywhere = true; // a long host name too
    m_title = UiKit::themedText(QString(), titleOptions, m_card);
    column->addWidget(m_title);
    // What a page says is its own text, never markup; a word too long for a line is broken.
    UiKit::TextOptions textOptions;
    textOptions.wrapAnywhere = true;
    m_text = UiKit::themedText(QString(), textOptions, nullptr);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text->setObjectName(QStringLiteral("pageDialogText"));
    // A long message scrolls inside the card, which keeps its buttons in view.
    m_textArea = new QScrollArea(m_card);
    m_textArea->setObjectName(QStringLiteral("pageDialogTextArea"));
    m_textArea->setFrameShape(QFrame::NoFrame);
    m_textArea->setWidgetResizable(true);
    m_textArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_textArea->setWidget(m_text);
    m_textArea->viewport()->setAutoFillBackground(false);
    m_text->setAutoFillBackground(false);
    column->addWidget(m_textArea);
    m_field = new QLineEdit(m_card);
    m_field->setObjectName(QStringLiteral("pageDialogField"));
    column->addWidget(m_field);
    UiKit::TextOptions noteOptions;
    noteOptions.font = t.bodySmall;
    noteOptions.color = t.outline;
    m_note = UiKit::themedText(QString(), noteOptions, m_card);
    m_note->setWordWrap(true);
    column->addWidget(m_note);
    // On a line of its own, so that a narrow tab still shows it whole beside OK and Cancel.
    m_block = UiKit::outlinedButton(QString(), m_card);
    m_block->setObjectName(QStringLiteral("blockPageDialogs"));
    column->addWidget(m_block, 0, Qt::AlignLeft);
    auto *buttons = new QHBoxLayout;
    m_cancel = UiKit::outlinedButton(QString(), m_card);
    m_cancel->setObjectName(QStringLiteral("pageDialogCancel"));
    m_ok = UiKit::filledButton(QString(), m_card);
    m_ok->setObjectName(QStringLiteral("pageDialogOk"));
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_ok);
    column->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, [this] { finish(true); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { finish(false); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { finish(true); });
    connect(m_block, &QPushButton::clicked, this, &PageDialogSheet::blockFurther);
    m_card->show();
}

QString PageDialogSheet::shownText() const
{
    return isVisible() && m_text ? m_text->text() : QString();
}

QString PageDialogSheet::titleText() const
{
    return m_shown && m_title ? m_title->text() : QString();
}

bool PageDialogSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    if (watched == m_tab && event->type() == QEvent::KeyPress && m_shown && isVisible()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            finish(false);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool PageDialogSheet::focusNextPrevChild(bool next)
{
    // Tab and Shift+Tab go round the message's own controls, as in a dialog.
    QList<QWidget *> stops;
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled())
            stops.append(w);
    }
    if (stops.isEmpty())
        return QWidget::focusNextPrevChild(next);
    const int at = int(stops.indexOf(QApplication::focusWidget()));
    const int size = int(stops.size());
    const int to = at < 0 ? (next ? 0 : size - 1) : (at + (next ? 1 : size - 1)) % size;
    stops.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void PageDialogSheet::paintEvent(QPaintEvent *)
{
    // The page under the message is dimmed and takes no clicks until the message is closed.
    QPainter(this).fillRect(rect(), QColor(0, 0, 0, 110));
}

void PageDialogSheet::resizeEvent(QResizeEvent *)
{
    placeCard();
}

void PageDialogSheet::placeCard()
{
    if (!m_card)
        return;
    const int margin = UiMetrics::px(20);
    const int width = qMin(UiMetrics::px(480), qMax(UiMetrics::px(200), this->width() - 2 * margin));
    m_card->setFixedWidth(width);
    // The message gets what the area leaves after the card's other rows, and scrolls beyond that.
    QLayout *rows = m_card->layout();
    m_text->setContentsMargins(0, 0, 0, 0);
    const int full = m_text->heightForWidth(width - rows->contentsMargins().left() - rows->contentsMargins().right());
    m_textArea->setFixedHeight(full);
    rows->activate();
    const int rest = (rows->hasHeightForWidth() ? rows->heightForWidth(width) : m_card->sizeHint().height()) - full;
    const int room = qMax(m_text->fontMetrics().lineSpacing() * 2, height() - 2 * margin - rest);
    // With the scroll bar beside it the text keeps a gap from the bar, on the bar's side.
    if (full > room) {
        const int gap = UiMetrics::px(12);
        m_text->setContentsMargins(isRightToLeft() ? gap : 0, 0, isRightToLeft() ? 0 : gap, 0);
        // Narrower, so taller: it scrolls anyway.
        m_textArea->setFixedHeight(room);
    }
    // A keyboard stop only where there is something to scroll.
    m_textArea->setFocusPolicy(full > room ? Qt::StrongFocus : Qt::NoFocus);
    m_card->adjustSize();
    m_card->move((this->width() - m_card->width()) / 2, qMax(0, (height() - m_card->height()) / 3));
}

void PageDialogSheet::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_shown) {
        finish(false);
        return;
    }
    QWidget::keyPressEvent(event);
}

void PageDialogSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Also shown when its tab comes back to front with a message waiting: the keys are the
    // sheet's then, after whatever the tab switch focused.
    QTimer::singleShot(0, this, [this] {
        if (isVisible() && m_shown)
            takeKeyboard();
    });
}

void PageDialogSheet::takeKeyboard()
{
    // A sheet in a background tab leaves the keys where the user is; it takes them when shown.
    if (!isVisible() || !m_card)
        return;
    if (QWidget *now = QApplication::focusWidget(); now && !isAncestorOf(now))
        m_returnFocus = now;
    const bool prompt = m_shown && m_shown->awaited && m_shown->kind == ContainedDialogsPage::DialogKind::prompt;
    if (prompt) {
        m_field->setFocus();
        m_field->selectAll();
    } else {
        m_ok->setFocus();
    }
}

void PageDialogSheet::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        applyTexts();
        if (m_shown)
            placeCard();
    }
    QWidget::changeEvent(event);
}

void PageDialogSheet::applyTexts()
{
    QString title = translate(QStringLiteral("This page says"));
    if (m_shown && !m_shown->origin.isEmpty())
        title =
            fillPlaceholder(translate(QStringLiteral("%s says")), QStringLiteral("%s"), leftToRight(m_shown->origin));
    else if (m_shown && !m_shown->pageOrigin.isEmpty())
        title = fillPlaceholder(translate(QStringLiteral("An embedded page on %s says")), QStringLiteral("%s"),
                                leftToRight(m_shown->pageOrigin));
    // Read as the alert's name and message when the sheet opens.
    setAccessibleName(title);
    setAccessibleDescription(m_shown ? m_shown->text : QString());
    if (!m_card)
        return;
    m_title->setText(title);
    m_textArea->setAccessibleName(title);
    // The prompt's label is the page's message when that is a few words; a longer one is the
    // field's description, and a prompt without one is named by the title.
    const QString asked = m_shown ? m_shown->text.trimmed() : QString();
    const bool shortQuestion =
        !asked.isEmpty() && asked.size() <= kLongestFieldName && !asked.contains(QLatin1Char('\n'));
    m_field->setAccessibleName(shortQuestion ? asked : asked.isEmpty() ? title : translate(QStringLiteral("Answer")));
    m_field->setAccessibleDescription(shortQuestion ? QString() : asked);
    m_ok->setText(translate(QStringLiteral("OK")));
    m_cancel->setText(translate(QStringLiteral("Cancel")));
    m_block->setText(translate(QStringLiteral("Block further dialogs from this page")));
    const bool question = m_shown && m_shown->kind != ContainedDialogsPage::DialogKind::alert;
    const bool toldCancel = question && !m_shown->awaited;
    m_note->setText(toldCancel ? translate(QStringLiteral("The page was told Cancel: it asked while it could not wait "
                                                          "for an answer."))
                               : QString());
    m_note->setVisible(toldCancel);
}

PageDialogSheet::Message PageDialogSheet::message(ContainedDialogsPage::DialogKind kind, const QString &text,
                                                  const QUrl &origin) const
{
    Message made;
    made.kind = kind;
    made.text = ::shownText(text, kMaxShownChars);
    made.origin = originText(origin);
    if (made.origin.isEmpty() && m_page)
        made.pageOrigin = originText(committedUrl(m_page));
    return made;
}

void PageDialogSheet::onDialogRequested(ContainedDialogsPage::DialogKind kind, const QString &text, const QUrl &origin)
{
    Message shown = message(kind, text, origin);
    // While the page is being left, what is only shown is most likely the old document's.
    shown.old = m_navigating;
    take(std::move(shown));
}

void PageDialogSheet::onQuestionAsked(ContainedDialogsPage::DialogKind kind, const QString &text,
                                      const QString &defaultValue, const QUrl &origin)
{
    Message question = message(kind, text, origin);
    question.awaited = true;
    question.defaultValue = defaultValue;
    // A question that is not taken must not keep the page waiting.
    if (!take(std::move(question)) && m_page)
        m_page->answerQuestion(false);
}

void PageDialogSheet::markOld(bool old)
{
    m_navigating = old;
    // Questions the page waits for go with the page's own withdrawal; the rest are marked here.
    for (Message &waiting : m_waiting)
        waiting.old = old && !waiting.awaited;
    if (m_shown)
        m_shown->old = old && !m_shown->awaited;
}

void PageDialogSheet::dropOld()
{
    m_navigating = false;
    std::erase_if(m_waiting, [](const Message &waiting) { return waiting.old; });
    if (m_shown && m_shown->old)
        showNext();
}

void PageDialogSheet::onQuestionWithdrawn()
{
    std::erase_if(m_waiting, [](const Message &message) { return message.awaited; });
    if (m_shown && m_shown->awaited)
        showNext();
}

bool PageDialogSheet::take(Message message)
{
    if (m_blocked)
        return false;
    if (m_shown && int(m_waiting.size()) >= kMaxWaiting)
        return false;
    m_waiting.push_back(std::move(message));
    if (!m_shown)
        showNext();
    return true;
}

void PageDialogSheet::showNext()
{
    if (m_waiting.empty()) {
        m_shown.reset();
        const QWidget *focus = QApplication::focusWidget();
        const bool hadKeys = isVisible() && (!focus || isAncestorOf(focus));
        hide();
        if (hadKeys)
            giveFocusBack();
        return;
    }
    m_shown = std::move(m_waiting.front());
    m_waiting.pop_front();
    ++m_countSinceLoad;
    buildCard();
    m_text->setText(m_shown->text);
    const bool prompt = m_shown->awaited && m_shown->kind == ContainedDialogsPage::DialogKind::prompt;
    m_field->setVisible(prompt);
    m_field->setText(prompt ? m_shown->defaultValue : QString());
    m_cancel->setVisible(m_shown->awaited && m_shown->kind != ContainedDialogsPage::DialogKind::alert);
    m_block->setVisible(m_countSinceLoad >= 2);
    applyTexts();
    setGeometry(parentWidget()->rect());
    raise();
    show();
    placeCard();
    m_textArea->verticalScrollBar()->setValue(0);
    takeKeyboard();
    if (isVisible()) {
        QAccessibleEvent alert(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
}

void PageDialogSheet::giveFocusBack()
{
    QWidget *back = m_returnFocus;
    m_returnFocus = nullptr;
    if (!back || !back->isVisible() || !back->isEnabled()) {
        // What had the keys went away: the page under the sheet has them.
        back = nullptr;
        for (QWidget *w : parentWidget()->findChildren<QWidget *>()) {
            if (w != this && !isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() &&
                w->isEnabled()) {
                back = w;
                break;
            }
        }
    }
    if (back)
        back->setFocus(Qt::OtherFocusReason);
}

void PageDialogSheet::finish(bool accepted)
{
    // Taken off before the page hears the answer, so that what it asks next finds no message shown.
    const std::optional<Message> shown = std::exchange(m_shown, std::nullopt);
    if (shown && shown->awaited && m_page)
        m_page->answerQuestion(accepted,
                               shown->kind == ContainedDialogsPage::DialogKind::prompt && m_field ? m_field->text()
                                                                                                   : QString());
    showNext();
}

void PageDialogSheet::blockFurther()
{
    m_blocked = true;
    m_waiting.clear();
    m_shown.reset();
    if (m_page)
        m_page->answerQuestion(false);
    showNext();
}

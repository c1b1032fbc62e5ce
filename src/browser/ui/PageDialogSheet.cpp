#include "browser/ui/PageDialogSheet.h"

#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>

PageDialogSheet::PageDialogSheet(ContainedDialogsPage *page, QWidget *area) : QWidget(area), m_page(page)
{
    setObjectName(QStringLiteral("pageDialogSheet"));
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
    m_title = UiKit::themedText(QString(), titleOptions, m_card);
    column->addWidget(m_title);
    m_text = UiKit::themedText(QString(), {}, m_card);
    // What a page says is its own text, never markup.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text->setObjectName(QStringLiteral("pageDialogText"));
    column->addWidget(m_text);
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
            break;
        case QWebEngineLoadingInfo::LoadStoppedStatus:
            // No new document came (a navigation refused or stopped): the page is the one it was.
            if (m_beforeLoad) {
                m_blocked = m_blocked || m_beforeLoad->blocked;
                m_countSinceLoad += m_beforeLoad->count;
            }
            m_beforeLoad.reset();
            break;
        case QWebEngineLoadingInfo::LoadSucceededStatus:
        case QWebEngineLoadingInfo::LoadFailedStatus:
            m_beforeLoad.reset();
            break;
        }
    });
    area->installEventFilter(this);
    setGeometry(area->rect());
    hide();
}

QString PageDialogSheet::shownText() const
{
    return isVisible() ? m_text->text() : QString();
}

bool PageDialogSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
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
    const int width = qMin(UiMetrics::px(480), qMax(UiMetrics::px(200), this->width() - UiMetrics::px(40)));
    m_card->setFixedWidth(width);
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

void PageDialogSheet::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        applyTexts();
    QWidget::changeEvent(event);
}

void PageDialogSheet::applyTexts()
{
    m_title->setText(translate(QStringLiteral("This page says")));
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

void PageDialogSheet::onDialogRequested(ContainedDialogsPage::DialogKind kind, const QString &message)
{
    take(Message{kind, message.left(kMaxShownChars)});
}

void PageDialogSheet::onQuestionAsked(ContainedDialogsPage::DialogKind kind, const QString &message,
                                      const QString &defaultValue)
{
    // A question that is not taken must not keep the page waiting.
    if (!take(Message{kind, message.left(kMaxShownChars), true, defaultValue}) && m_page)
        m_page->answerQuestion(false);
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
        hide();
        return;
    }
    m_shown = std::move(m_waiting.front());
    m_waiting.pop_front();
    ++m_countSinceLoad;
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
    if (prompt) {
        m_field->setFocus();
        m_field->selectAll();
    } else {
        m_ok->setFocus();
    }
}

void PageDialogSheet::finish(bool accepted)
{
    // Taken off before the page hears the answer, so that what it asks next finds no message shown.
    const std::optional<Message> shown = std::exchange(m_shown, std::nullopt);
    if (shown && shown->awaited && m_page)
        m_page->answerQuestion(accepted,
                               shown->kind == ContainedDialogsPage::DialogKind::prompt ? m_field->text() : QString());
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

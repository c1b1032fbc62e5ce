#include "apply/ui/ActionHistoryPanel.h"

#include "apply/ActionHistory.h"
#include "apply/ui/ActionHistoryCard.h"
#include "apply/ui/ActionHistoryListing.h"
#include "apply/ui/ElidedTextButton.h"
#include "apply/ui/HistorySearchHeader.h"
#include "apply/ui/SlicedWork.h"
#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/GlobalKeys.h"
#include "shell/ui/LiveAppearance.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The cards in view come at once; the rest of the page follows a few at a time.
constexpr qsizetype kCardsAtOnce = 3;
} // namespace

ActionHistoryPanel::ActionHistoryPanel(HistoryCardServices services, QWidget *parent)
    : QWidget(parent), m_shownCount(ActionHistoryListing::pageSize), m_services(std::move(services))
{
    setObjectName(QStringLiteral("actionHistoryPanel"));
    GlobalKeys::set(GlobalKeys::actionHistoryPanel, this);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#actionHistoryPanel { background: %1; }")
                      .arg(Theme::css(Theme::current().surfaceContainer)));
    m_header = new HistorySearchHeader(
        m_expandAll, [this] { toggleExpandAll(); }, [this](const QString &text) { setHistorySearch(text); });
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("historyList"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lists come and go inside one holder, so a new list is styled once, where it stays, and an
    // old one is not styled again on its way out.
    auto *holder = new QWidget;
    m_lists = new QVBoxLayout(holder);
    m_lists->setContentsMargins(0, 0, 0, 0);
    m_lists->setSpacing(0);
    m_scroll->setWidget(holder);
    m_work = new SlicedWork(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(m_scroll, 1);
    rebuild();
    // Cards are built again in the new language or theme; their expansion is kept.
    LiveAppearance::onLanguageChange(this, [this] { rebuild(); });
    LiveAppearance::onAppearanceChange(this, [this] {
        setStyleSheet(QStringLiteral("QWidget#actionHistoryPanel { background: %1; }")
                          .arg(Theme::css(Theme::current().surfaceContainer)));
        rebuild();
    });
    // Cards of the very first build start closed, whatever expand-all says.
    QTimer::singleShot(0, this, [this] { m_firstFrame = false; });
}

const CodeBlockInfo *ActionHistoryPanel::entryKey(const ActionBlock &entry)
{
    return entry.codeBlockInfos.isEmpty() ? nullptr : entry.codeBlockInfos.first().get();
}

ActionHistoryPanel::Expansion *ActionHistoryPanel::expansionOf(const ActionBlock &entry)
{
    auto it = m_entryExpansion.find(entryKey(entry));
    return it == m_entryExpansion.end() ? nullptr : &it.value();
}

QList<ActionHistoryCard *> ActionHistoryPanel::cards() const
{
    return m_list ? m_list->findChildren<ActionHistoryCard *>(Qt::FindDirectChildrenOnly)
                  : QList<ActionHistoryCard *>();
}

QString ActionHistoryPanel::emptyText() const
{
    QLabel *label = m_list ? m_list->findChild<QLabel *>(QStringLiteral("emptyHistory")) : nullptr;
    return label ? label->text() : QString();
}

void ActionHistoryPanel::rebuild()
{
    const QList<ActionBlock> &history = ActionHistory::actionBlocksHistory();
    const QList<qsizetype> matches = ActionHistoryListing::matchingEntries(history, m_searchText);
    const qsizetype listed = qMin<qsizetype>(m_shownCount, matches.size());

    // Keep the expansion of listed entries only; new ones start closed (or open, after the first
    // frame, while expand-all is on).
    QSet<const CodeBlockInfo *> keep;
    for (qsizetype i = 0; i < listed; ++i) {
        const ActionBlock &entry = history[matches[i]];
        const CodeBlockInfo *key = entryKey(entry);
        keep.insert(key);
        auto it = m_entryExpansion.find(key);
        if (it != m_entryExpansion.end() && it->owner.lock().get() != key)
            it = m_entryExpansion.end(); // an earlier entry's address, now reused
        if (it == m_entryExpansion.end())
            m_entryExpansion.insert(key, {entry.codeBlockInfos.first(), !m_firstFrame && m_expandAll});
    }
    m_entryExpansion.removeIf([&keep](const auto &item) { return !keep.contains(item.key()); });

    const int scrolled = m_scroll->verticalScrollBar()->value();
    if (m_list)
        retire(m_list);
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("historyCards"));
    // The list keeps the panel's width, however narrow: nothing here scrolls sideways, so the
    // cards wrap and elide in it rather than reach out of sight.
    QSizePolicy policy = list->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Ignored);
    list->setSizePolicy(policy);
    list->installEventFilter(this);
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(UiMetrics::px(8), UiMetrics::px(4), UiMetrics::px(8), UiMetrics::px(8));
    column->setSpacing(UiMetrics::px(8));
    if (listed == 0) {
        UiKit::TextOptions centred;
        centred.alignment = Qt::AlignCenter;
        centred.wrapAnywhere = true; // a word too long for a narrow panel wraps rather than being cut
        QLabel *empty =
            UiKit::themedText(m_searchText.isEmpty() ? translate(QStringLiteral("No action history available"))
                                                     : translate(QStringLiteral("No results found")),
                              centred, list);
        empty->setObjectName(QStringLiteral("emptyHistory"));
        column->addStretch(1);
        column->addWidget(empty);
        column->addStretch(1);
    }
    m_more = nullptr;
    if (matches.size() > m_shownCount) {
        m_more = new ElidedTextButton(
            translateWith(QStringLiteral("More (%v)"),
                          {{QStringLiteral("%v"), QString::number(matches.size() - m_shownCount)}}),
            1, list);
        m_more->setObjectName(QStringLiteral("moreHistory"));
        connect(m_more, &QAbstractButton::clicked, this, &ActionHistoryPanel::showMore);
        column->addWidget(m_more, 0, Qt::AlignHCenter);
    }
    if (listed > 0)
        column->addStretch(1);
    m_lists->addWidget(list, 1);
    list->show();
    m_list = list;
    m_toList.clear();
    for (qsizetype i = 0; i < listed; ++i)
        m_toList.append(history[matches[i]]); // the history may change before the last card is built
    m_listedSoFar = 0;
    const quint64 build = ++m_build;
    // The cards are built in place, so each one's styling is paid as it comes.
    for (qsizetype i = 0; i < kCardsAtOnce; ++i) {
        if (!addCard(build))
            break;
    }
    if (m_listedSoFar < m_toList.size())
        m_work->add(list, [this, build] { return addCard(build); });
    m_wantedScroll = scrolled;
    m_scroll->verticalScrollBar()->setValue(scrolled);
    m_header->setExpandAll(m_expandAll);
}

bool ActionHistoryPanel::addCard(quint64 build)
{
    if (build != m_build || !m_list || m_listedSoFar >= m_toList.size())
        return false;
    auto *column = static_cast<QVBoxLayout *>(m_list->layout());
    QPointer<ActionHistoryPanel> self(this);
    const HistoryActions::Refresh refresh = [self] {
        if (self)
            self->rebuild();
    };
    const ActionBlock &entry = m_toList[m_listedSoFar];
    const CodeBlockInfo *key = entryKey(entry);
    auto *card = new ActionHistoryCard(
        entry, m_entryExpansion.value(key).expanded,
        [self, key](bool expanded) {
            if (!self)
                return;
            auto it = self->m_entryExpansion.find(key);
            if (it != self->m_entryExpansion.end())
                it->expanded = expanded;
        },
        this, m_services, refresh, *m_work, m_list);
    column->insertWidget(int(m_listedSoFar), card);
    card->show();
    if (++m_listedSoFar < m_toList.size())
        return true;
    // The place the reader was at, once the page is long enough again.
    m_scroll->verticalScrollBar()->setValue(m_wantedScroll);
    return false;
}

void ActionHistoryPanel::retire(QWidget *list)
{
    // Out of sight rather than hidden: hiding walks every widget of the list at once, which for a
    // card of thousands of rows is a long stop. Focus leaves it.
    m_lists->removeWidget(list);
    list->move(-list->width() - UiMetrics::px(100), 0);
    if (QWidget *focused = QApplication::focusWidget(); focused && list->isAncestorOf(focused))
        m_scroll->setFocus(Qt::OtherFocusReason);
    for (ActionHistoryCard *card : list->findChildren<ActionHistoryCard *>(Qt::FindDirectChildrenOnly))
        card->retire();
    m_work->add(list, [list] {
        const QList<ActionHistoryCard *> cards = list->findChildren<ActionHistoryCard *>(Qt::FindDirectChildrenOnly);
        if (cards.isEmpty()) {
            delete list;
            return false;
        }
        if (!cards.last()->takeApartSome())
            delete cards.last();
        return true;
    });
}

bool ActionHistoryPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::Resize) {
        QLayout *column = m_list->layout();
        const int side = ActionHistoryCard::sideMargin(m_list->width());
        const QMargins m = column->contentsMargins();
        if (m.left() != side)
            column->setContentsMargins(side, m.top(), side, m.bottom());
    }
    return QWidget::eventFilter(watched, event);
}

void ActionHistoryPanel::setHistorySearch(const QString &text)
{
    m_searchText = text;
    m_shownCount = ActionHistoryListing::pageSize;
    rebuild();
}

void ActionHistoryPanel::showMore()
{
    m_shownCount += ActionHistoryListing::pageSize;
    rebuild();
}

void ActionHistoryPanel::toggleExpandAll()
{
    m_expandAll = !m_expandAll;
    for (Expansion &expansion : m_entryExpansion)
        expansion.expanded = m_expandAll;
    rebuild();
}

void ActionHistoryPanel::refreshActionHistoryPanel()
{
    rebuild();
    QTimer::singleShot(0, this, &ActionHistoryPanel::expandNewest);
}

void ActionHistoryPanel::expandNewest()
{
    const QList<ActionBlock> &history = ActionHistory::actionBlocksHistory();
    for (qsizetype i = history.size() - 1; i >= 0; --i) {
        if (!ActionHistoryListing::hasDisplayableChange(history[i]))
            continue;
        // Only a listed entry has its expansion; a search or the count may hide it.
        if (Expansion *expansion = expansionOf(history[i])) {
            expansion->expanded = true;
            for (ActionHistoryCard *card : cards()) {
                if (entryKey(card->entry()) == entryKey(history[i]))
                    card->setExpanded(true);
            }
        }
        return;
    }
}

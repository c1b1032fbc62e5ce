#include "apply/ui/HistorySearchHeader.h"

#include "apply/ui/ElidedTextButton.h"
#include "apply/ui/ExpandCollapseAllButton.h"
#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/HistorySideToggle.h"
#include "shell/ui/Theme.h"
#include "shell/ui/FlowRowLayout.h"
#include "shell/ui/UiKit.h"
#include "shell/ui/LiveAppearance.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

namespace {
// One row of size45; in a panel too narrow for it, the buttons wrap below the first item.
QWidget *rowPage(const QList<QWidget *> &items, int stretchIndex)
{
    auto *page = new QWidget;
    auto *row = new FlowRowLayout(page);
    const auto metrics = [row] {
        row->setContentsMargins(UiMetrics::px(8), 0, UiMetrics::px(4), 0);
        row->setSpacing(UiMetrics::px(2));
        row->setMinimumRowHeight(UiMetrics::px(45));
    };
    metrics();
    LiveAppearance::onAppearanceChange(page, metrics);
    for (int i = 0; i < items.size(); ++i) {
        FlowRowLayout::Options options;
        if (i == stretchIndex) {
            options.stretch = 1;
            // A title keeps its whole text while the row has room for it and the buttons.
            if (auto *label = qobject_cast<QLabel *>(items[i]))
                options.minimumWidth = FlowRowLayout::textWidthUpTo(label, 0.5);
        }
        row->addWidget(items[i], options);
    }
    return page;
}
} // namespace

HistorySearchHeader::HistorySearchHeader(bool expandAll, std::function<void()> toggleExpandAll,
                                         std::function<void(const QString &)> setHistorySearch, QWidget *parent)
    : QWidget(parent), m_setHistorySearch(std::move(setHistorySearch))
{
    setObjectName(QStringLiteral("historySearchHeader"));
    const ThemeData &t = Theme::current();
    const QString hint = translate(QStringLiteral("Search history by file name or prompt"));

    UiKit::TextOptions titleStyle;
    titleStyle.font = t.bodyLarge;
    titleStyle.font->setBold(true);
    titleStyle.wrap = false;
    titleStyle.elide = true;
    QLabel *title = UiKit::themedText(translate(QStringLiteral("History")), titleStyle);
    title->setObjectName(QStringLiteral("historyTitle"));
    QToolButton *search = UiKit::compactIconButton(
        QStringLiteral("search"), [this] { startSearch(); }, hint);
    search->setObjectName(QStringLiteral("startSearch"));
    m_normalExpand = new ExpandCollapseAllButton(expandAll, toggleExpandAll);
    QWidget *normal = rowPage({title, search, m_normalExpand, new HistorySideToggle}, 0);

    m_field = new QLineEdit;
    m_field->setObjectName(QStringLiteral("historySearchField"));
    m_field->setPlaceholderText(hint);
    connect(m_field, &QLineEdit::returnPressed, this, &HistorySearchHeader::confirm);
    QToolButton *confirmButton = UiKit::compactIconButton(
        QStringLiteral("check"), [this] { confirm(); }, translate(QStringLiteral("Confirm")));
    confirmButton->setObjectName(QStringLiteral("confirmSearch"));
    QToolButton *inputBack = UiKit::compactIconButton(
        QStringLiteral("arrow_back"), [this] { back(); }, translate(QStringLiteral("Back")));
    inputBack->setObjectName(QStringLiteral("searchBack"));
    QWidget *inputting = rowPage({m_field, confirmButton, inputBack}, 0);

    m_queryButton = new ElidedTextButton(QString());
    m_queryButton->setObjectName(QStringLiteral("appliedQuery"));
    m_queryButton->setTextColor(t.textColor);
    connect(m_queryButton, &QAbstractButton::clicked, this, &HistorySearchHeader::editQuery);
    m_resultsExpand = new ExpandCollapseAllButton(expandAll, toggleExpandAll);
    QToolButton *resultsBack = UiKit::compactIconButton(
        QStringLiteral("arrow_back"), [this] { back(); }, translate(QStringLiteral("Back")));
    resultsBack->setObjectName(QStringLiteral("searchBack"));
    QWidget *results = rowPage({m_queryButton, m_resultsExpand, resultsBack}, 0);

    m_pages = new QStackedWidget(this);
    m_pages->addWidget(normal);
    m_pages->addWidget(inputting);
    m_pages->addWidget(results);
    auto *column = new QHBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_pages);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Texts in the new language; a search typed so far stays.
    LiveAppearance::onLanguageChange(this, [this, title, search, confirmButton, inputBack, resultsBack] {
        const QString hint = translate(QStringLiteral("Search history by file name or prompt"));
        title->setText(translate(QStringLiteral("History")));
        UiKit::withStyledTooltip(search, hint);
        m_field->setPlaceholderText(hint);
        UiKit::withStyledTooltip(confirmButton, translate(QStringLiteral("Confirm")));
        UiKit::withStyledTooltip(inputBack, translate(QStringLiteral("Back")));
        UiKit::withStyledTooltip(resultsBack, translate(QStringLiteral("Back")));
    });
}

void HistorySearchHeader::setExpandAll(bool expandAll)
{
    m_normalExpand->setExpanded(expandAll);
    m_resultsExpand->setExpanded(expandAll);
}

void HistorySearchHeader::setMode(Mode mode)
{
    m_mode = mode;
    m_pages->setCurrentIndex(int(mode));
}

void HistorySearchHeader::startSearch()
{
    setMode(Mode::inputting);
    m_field->clear();
    QTimer::singleShot(0, m_field, [field = m_field] { field->setFocus(); });
}

void HistorySearchHeader::confirm()
{
    const QString text = m_field->text().trimmed();
    if (text.isEmpty())
        return;
    m_query = text;
    m_queryButton->setText(text);
    setMode(Mode::results);
    m_field->clearFocus();
    if (m_setHistorySearch)
        m_setHistorySearch(text);
}

void HistorySearchHeader::back()
{
    setMode(Mode::normal);
    m_query.clear();
    m_field->clear();
    if (m_setHistorySearch)
        m_setHistorySearch(QString());
}

void HistorySearchHeader::editQuery()
{
    setMode(Mode::inputting);
    m_field->setText(m_query);
    QTimer::singleShot(0, m_field, [field = m_field] {
        field->setFocus();
        field->selectAll();
    });
}

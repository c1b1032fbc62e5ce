#include "shell/ui/QuotesPanel.h"

#include "shell/QuoteTable.h"
#include "shell/UiMetrics.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QHBoxLayout>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// The sayings' column keeps the panel's width, however narrow: its margins give way first, then
// the sayings wrap, inside a word when one is too long for a line.
class QuotesColumn : public QWidget
{
public:
    QuotesColumn()
    {
        QSizePolicy policy = sizePolicy();
        policy.setHorizontalPolicy(QSizePolicy::Ignored);
        setSizePolicy(policy);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        const int side = qMin(UiMetrics::px(32), width() / 10);
        const QMargins m = layout()->contentsMargins();
        if (m.left() != side)
            layout()->setContentsMargins(side, m.top(), side, m.bottom());
    }
};
} // namespace

QuotesPanel::QuotesPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("QuotesPanel"));
    m_shown = QuoteTable::pickTwoQuotes(QuoteTable::quotes(),
                                        [](int n) { return int(QRandomGenerator::global()->bounded(n)); });

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The sayings are no control: Tab goes from the page's controls to the next, never to them.
    scroll->setFocusPolicy(Qt::NoFocus);
    outer->addWidget(scroll);

    auto *content = new QuotesColumn;
    auto *column = new QVBoxLayout(content);
    const int gap = UiMetrics::px(32);
    column->setContentsMargins(gap, gap, gap, gap);
    column->setSpacing(gap);
    column->addStretch(1);
    for (const Quote &quote : m_shown)
        column->addWidget(buildQuoteCard(quote));
    column->addStretch(1);
    scroll->setWidget(content);
}

QWidget *QuotesPanel::buildQuoteCard(const Quote &quote)
{
    const ThemeData &t = Theme::current();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(UiMetrics::px(24) - UiMetrics::px(16), UiMetrics::px(32) - UiMetrics::px(16),
                               UiMetrics::px(24) - UiMetrics::px(16), UiMetrics::px(32) - UiMetrics::px(16));
    column->setSpacing(0);
    column->addWidget(UiKit::themedIcon(QStringLiteral("format_quote"), {}, t.primary), 0, Qt::AlignHCenter);
    column->addSpacing(UiMetrics::px(24));

    UiKit::TextOptions saying;
    QFont bold = t.bodyMedium;
    bold.setWeight(QFont::Bold);
    saying.font = bold;
    saying.alignment = Qt::AlignCenter;
    saying.wrapAnywhere = true;
    QLabel *text = UiKit::themedText(quote.text, saying);
    text->setObjectName(QStringLiteral("quoteText"));
    column->addWidget(text);
    column->addSpacing(UiMetrics::px(32));

    UiKit::TextOptions byline;
    QFont italic = t.bodyMedium;
    italic.setItalic(true);
    italic.setWeight(QFont::Medium);
    byline.font = italic;
    byline.alignment = Qt::AlignCenter;
    byline.wrapAnywhere = true;
    column->addWidget(UiKit::themedText(QStringLiteral("— ") + quote.author, byline));

    // The card's own inset is 16; the sizes above make up the rest.
    const std::optional<QColor> background =
        !t.dark ? std::optional<QColor>(Theme::rgba(255, 255, 255, 0.6)) : std::nullopt;
    return UiKit::appCard(content, false, background);
}

QuotesBeside::QuotesBeside(QWidget *panel, QWidget *parent) : QWidget(parent), m_quotes(new QuotesPanel), m_panel(panel)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_quotes, 60);
    row->addWidget(m_panel, 40);
}

void QuotesBeside::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int needed = m_panel->sizeHint().width();
    const int spacing = layout()->spacing();
    const bool room = width() - needed - spacing >= UiMetrics::px(200);
    m_panel->setMinimumWidth(room ? needed : 0);
    m_quotes->setVisible(room);
}

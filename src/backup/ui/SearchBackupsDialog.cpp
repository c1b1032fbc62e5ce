#include "backup/ui/SearchBackupsDialog.h"

#include "backup/ui/BackupSearchButton.h"
#include "backup/ui/BackupUiKit.h"
#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/KitButtons.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
constexpr int kMaxFieldLines = 5;
} // namespace

SearchBackupsDialog::SearchBackupsDialog(BackupSearchButton *button)
    : BackupDialog(button, translate(QStringLiteral("Search Backups"))), m_button(button), m_mode(button->searchMode()),
      m_filter(button->favoriteFilterMode())
{
    setObjectName(QStringLiteral("searchBackupsDialog"));
    const QSize window = button->window()->size();
    setFixedWidth(int(0.9 * qMin(window.width(), window.height())));

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(UiMetrics::px(8));
    m_field = new QPlainTextEdit(*button->searchText(), body);
    m_field->setPlaceholderText(QStringLiteral("Search...")); // untranslated
    m_field->setAccessibleName(translate(QStringLiteral("Search Backups")));
    // A search text holds no tabs: Tab moves on to the choices, as from any field.
    m_field->setTabChangesFocus(true);
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        *m_button->searchText() = m_field->toPlainText();
        fitFieldHeight();
    });
    column->addWidget(m_field);

    // The six words stand as they are in every language; their tooltips are translated.
    column->addWidget(BackupUi::heading(translate(QStringLiteral("Filter 1"))));
    column->addWidget(choiceRow({{QStringLiteral("Both"), QStringLiteral("Search Both Title and Prompt")},
                                 {QStringLiteral("Label"), QStringLiteral("Search by Label")},
                                 {QStringLiteral("Prompt"), QStringLiteral("Search by Prompt")}},
                                int(m_mode), [this](int i) { m_mode = SearchMode(i); }));
    column->addWidget(BackupUi::heading(translate(QStringLiteral("Filter 2"))));
    column->addWidget(
        choiceRow({{QStringLiteral("All"), QStringLiteral("Search Both Favorite and Non-favorite Backups")},
                   {QStringLiteral("Favorites"), QStringLiteral("Favorite backups only")},
                   {QStringLiteral("Non-fav"), QStringLiteral("Non-favorite backups only")}},
                  int(m_filter), [this](int i) { m_filter = FavoriteFilterMode(i); }));

    m_scroll = BackupUi::bodyScroll();
    m_scroll->setWidget(body);
    m_scroll->setMaximumHeight(int(0.7 * window.height()));
    content()->addWidget(m_scroll);
    refresh();
    fitFieldHeight();
    // What the body holds grows once styles and fonts reach it (as the window is shown, the chips'
    // outline and padding, the headings' font): the height follows, or the last row is cut.
    body->installEventFilter(this);

    if (button->isSearchApplied())
        addButton(translate(QStringLiteral("Clear Search")), ButtonKind::plain, [this] { clearSearch(); });
    addCloseButton(translate(QStringLiteral("Cancel")));
    addButton(translate(QStringLiteral("Search")), ButtonKind::emphasised, [this] { search(); });
}

QWidget *SearchBackupsDialog::choiceRow(const QList<QPair<QString, QString>> &words, int selected,
                                        std::function<void(int)> onSelect)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(UiMetrics::px(8));
    // One chosen in each row, and a screen reader hears which.
    auto *group = new QButtonGroup(row);
    group->setExclusive(true);
    for (int i = 0; i < words.size(); ++i) {
        auto *choice = new KitSwitchButton(words.at(i).first, row);
        choice->setAutoDefault(false);
        choice->setCheckable(true);
        choice->setChecked(i == selected);
        group->addButton(choice);
        UiKit::withStyledTooltip(choice, translate(words.at(i).second));
        connect(choice, &QPushButton::clicked, this, [this, i, onSelect] {
            onSelect(i);
            refresh();
        });
        m_choices.append(choice);
        layout->addWidget(choice);
    }
    layout->addStretch(1);
    return row;
}

void SearchBackupsDialog::refresh()
{
    const QString outline = Theme::css(Theme::current().primary);
    for (QPushButton *choice : std::as_const(m_choices)) {
        choice->setStyleSheet(choice->isChecked()
                                  ? QStringLiteral("QPushButton { border: 2px solid %1; border-radius: 6px;"
                                                   " padding: 4px 12px; }")
                                        .arg(outline)
                                  : QStringLiteral("QPushButton { border: 2px solid transparent; border-radius: 6px;"
                                                   " padding: 4px 12px; }"));
    }
}

void SearchBackupsDialog::fitFieldHeight()
{
    // Grows with its text up to five lines, then scrolls.
    const int lines = qBound(1, m_field->document()->lineCount(), kMaxFieldLines);
    const QMargins margins = m_field->contentsMargins();
    m_field->setFixedHeight(m_field->fontMetrics().lineSpacing() * lines + margins.top() + margins.bottom() +
                            2 * int(m_field->document()->documentMargin()) + UiMetrics::px(8));
    fitBodyHeight();
}

void SearchBackupsDialog::fitBodyHeight()
{
    // The content takes the height it needs, up to its limit; beyond that it scrolls.
    QWidget *body = m_scroll->widget();
    body->adjustSize();
    m_scroll->setMinimumHeight(qMin(body->sizeHint().height(), m_scroll->maximumHeight()));
}

bool SearchBackupsDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll->widget() && event->type() == QEvent::LayoutRequest)
        fitBodyHeight();
    return BackupDialog::eventFilter(watched, event);
}

void SearchBackupsDialog::search()
{
    m_button->applySearch(m_mode, m_field->toPlainText(), m_filter);
    close();
}

void SearchBackupsDialog::clearSearch()
{
    m_button->clearSearch();
    close();
}

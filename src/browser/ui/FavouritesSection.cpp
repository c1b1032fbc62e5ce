#include "browser/ui/FavouritesSection.h"

#include "browser/FavouritesStore.h"
#include "browser/ui/FavouriteTile.h"
#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

FavouritesSection::FavouritesSection(FavouritesStore &favourites, std::function<void(const QString &)> open,
                                     QWidget *parent)
    : QWidget(parent), m_favourites(favourites), m_open(std::move(open))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, UiMetrics::px(40));
    column->setSpacing(0);
    m_header = new QWidget(this);
    auto *headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(UiMetrics::px(6));
    headerRow->addWidget(
        UiKit::themedIcon(QStringLiteral("star"), Theme::current().iconSize * 0.85, QColor(0xFF, 0xAB, 0x40)));
    m_title = new QLabel(m_header);
    m_title->setTextFormat(Qt::PlainText);
    headerRow->addWidget(m_title);
    headerRow->addStretch(1);
    column->addWidget(m_header);
    column->addSpacing(UiMetrics::px(10));
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(UiMetrics::px(8));
    column->addLayout(m_rows);
    connect(&m_favourites, &FavouritesStore::changed, this, &FavouritesSection::refresh);
    refresh();
}

void FavouritesSection::setSectionWidth(int width)
{
    setFixedWidth(width);
}

int FavouritesSection::rowCount() const
{
    return m_rows->count();
}

void FavouritesSection::refresh()
{
    const QStringList urls = m_favourites.favouriteUrls();
    // Rows go later: the remove button of one of them may be what changed the list.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *row = item->widget()) {
            row->hide();
            row->deleteLater();
        }
        delete item;
    }
    setVisible(!urls.isEmpty());
    if (urls.isEmpty())
        return;
    const ThemeData &theme = Theme::current();
    QFont titleFont = theme.bodyMedium;
    titleFont.setWeight(QFont::Bold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    m_title->setFont(titleFont);
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(theme.textColor)));
    m_title->setText(translate(QStringLiteral("Favourites")));
    const int rowHeight = UiMetrics::px(60);
    for (const QString &url : urls) {
        m_rows->addWidget(new FavouriteTile(
            url, rowHeight, m_open,
            [this](const QString &address) { m_favourites.removeFavourite(address); }, this));
    }
}

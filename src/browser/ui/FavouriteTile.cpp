#include "browser/ui/FavouriteTile.h"

#include "browser/SiteLabel.h"
#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

FavouriteTile::FavouriteTile(const QString &url, int rowHeight, std::function<void(const QString &)> open,
                             std::function<void(const QString &)> remove, QWidget *parent)
    : QWidget(parent), m_url(url), m_colour(QColor::fromRgba(SiteLabel::avatarColourFor(url))),
      m_letter(SiteLabel::hostInitial(url)), m_rowHeight(rowHeight), m_open(std::move(open))
{
    setFixedHeight(rowHeight);
    setCursor(Qt::PointingHandCursor);
    const ThemeData &theme = Theme::current();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(UiMetrics::px(16) + qRound(rowHeight * 0.58) + UiMetrics::px(12), 0, UiMetrics::px(16), 0);
    row->setSpacing(0);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    QFont labelFont = theme.bodyMedium;
    labelFont.setWeight(QFont::DemiBold);
    UiKit::TextOptions labelOptions;
    labelOptions.font = labelFont;
    labelOptions.color = QColor(0x21, 0x21, 0x21);
    labelOptions.elide = true;
    labelOptions.wrap = false;
    texts->addWidget(UiKit::themedText(SiteLabel::hostLabel(url), labelOptions, this));
    UiKit::TextOptions addressOptions;
    addressOptions.font = theme.bodySmall;
    addressOptions.color = QColor(0x75, 0x75, 0x75);
    addressOptions.elide = true;
    addressOptions.wrap = false;
    texts->addWidget(UiKit::themedText(url, addressOptions, this));
    row->addLayout(texts, 1);
    auto *star = UiKit::compactIconButton(
        QStringLiteral("star"), [url, remove] { remove(url); }, translate(QStringLiteral("Remove from favourites")),
        this, QColor(0xFF, 0xAB, 0x40));
    row->addWidget(star);
}

void FavouriteTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = box.height() / 2;
    if (m_hovered) {
        QColor fill = m_colour;
        fill.setAlphaF(0.8);
        p.setPen(QPen(fill, 1));
        p.setBrush(fill);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 242));
    }
    p.drawRoundedRect(box, radius, radius);

    const double d = m_rowHeight * 0.58;
    const QRectF avatar(UiMetrics::px(16), (height() - d) / 2, d, d);
    QLinearGradient gradient(avatar.topLeft(), avatar.bottomRight());
    QColor faded = m_colour;
    faded.setAlphaF(0.65);
    gradient.setColorAt(0, m_colour);
    gradient.setColorAt(1, faded);
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawEllipse(avatar);
    QFont font = Theme::current().bodyMedium;
    font.setWeight(QFont::Bold);
    font.setPixelSize(qMax(1, qRound(Theme::current().bodyMedium.pixelSize() * 1.1)));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(avatar, Qt::AlignCenter, m_letter);
}

void FavouriteTile::enterEvent(QEnterEvent *)
{
    if (!m_hovered) {
        m_hovered = true;
        update();
    }
}

void FavouriteTile::leaveEvent(QEvent *)
{
    if (m_hovered) {
        m_hovered = false;
        update();
    }
}

void FavouriteTile::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_open)
        m_open(m_url);
}

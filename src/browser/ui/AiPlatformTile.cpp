#include "browser/ui/AiPlatformTile.h"

#include "browser/ui/PageIcons.h"
#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/KitButtons.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVariantAnimation>

AiPlatformTile::AiPlatformTile(const AiPlatform &platform, QWidget *parent) : QWidget(parent), m_platform(platform)
{
    setMouseTracking(true);
    // The tile itself is the stop that opens the site; its name button sets the default.
    setFocusPolicy(Qt::StrongFocus);
    UiKit::setAccessibleRole(this, QAccessible::Button); // before anything asks a screen reader about it
    setAccessibleName(m_platform.name);
    m_name = new KitSwitchButton(m_platform.name, this);
    m_name->setFlat(true);
    m_name->setCheckable(true);
    m_name->setCursor(Qt::PointingHandCursor);
    connect(m_name, &QPushButton::clicked, this, &AiPlatformTile::defaultToggled);
    m_scale = new QVariantAnimation(this);
    m_scale->setDuration(200);
    m_scale->setStartValue(1.0);
    m_scale->setEndValue(1.0);
    connect(m_scale, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void AiPlatformTile::setGeometryRule(int side, double iconSize, bool isDefault)
{
    m_iconSize = iconSize;
    m_circle = 1.7 * iconSize;
    m_isDefault = isDefault;
    m_icon = PageIcons::aiServiceIcon(m_platform.startUrl, iconSize);
    setFixedSize(side, side);
    const ThemeData &theme = Theme::current();
    QFont font = theme.bodyMedium;
    font.setWeight(isDefault ? QFont::Bold : QFont::Normal);
    m_name->setFont(font);
    m_name->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; }")
                              .arg(Theme::css(theme.textColor)));
    m_tooltip =
        isDefault ? translate(QStringLiteral("Cancel Default URL")) : translate(QStringLiteral("Set Default URL"));
    UiKit::withStyledTooltip(m_name, m_tooltip);
    // Checked while the service is the default; the tooltip tells what a press does.
    m_name->setChecked(isDefault);
    m_name->setAccessibleDescription(m_tooltip);
    // The tile itself carries the site's name; this one says what it sets.
    m_name->setAccessibleName(UiKit::entryName(translate(QStringLiteral("Default")), m_platform.name));
    const int nameHeight = m_name->sizeHint().height();
    const int top = int(std::ceil(m_circle * 1.1)) + UiMetrics::px(8);
    m_name->setGeometry(0, std::min(top, side - nameHeight), side, nameHeight);
    update();
}

QRectF AiPlatformTile::circleRect(double scale) const
{
    const double d = m_circle * scale;
    const double centreY = m_circle * 1.1 / 2;
    return QRectF(width() / 2.0 - d / 2, centreY - d / 2, d, d);
}

void AiPlatformTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double scale = m_scale->currentValue().isValid() ? m_scale->currentValue().toDouble() : 1.0;
    const QRectF circle = circleRect(scale);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 30));
    p.drawEllipse(circle.translated(0, 2));
    p.setBrush(Qt::white);
    p.drawEllipse(circle);
    const double icon = m_iconSize * scale;
    p.drawPixmap(QRectF(circle.center().x() - icon / 2, circle.center().y() - icon / 2, icon, icon), m_icon,
                 QRectF(m_icon.rect()));
}

void AiPlatformTile::setHovered(bool hovered)
{
    if (hovered == m_platform.hovered)
        return;
    m_platform.hovered = hovered;
    const double from = m_scale->currentValue().isValid() ? m_scale->currentValue().toDouble() : 1.0;
    m_scale->stop();
    m_scale->setStartValue(from);
    m_scale->setEndValue(hovered ? 1.1 : 1.0);
    m_scale->start();
    setCursor(hovered ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void AiPlatformTile::mouseMoveEvent(QMouseEvent *event)
{
    setHovered(circleRect(1.0).contains(event->position()));
}

void AiPlatformTile::leaveEvent(QEvent *)
{
    setHovered(false);
}

void AiPlatformTile::keyPressEvent(QKeyEvent *event)
{
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && !event->isAutoRepeat() &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        emit openRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AiPlatformTile::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit openRequested();
}

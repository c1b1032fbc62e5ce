#include "shell/ui/LanguageTile.h"

#include "shell/UiMetrics.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QPainter>

LanguageTile::LanguageTile(const QString &nativeName, QWidget *parent) : QAbstractButton(parent)
{
    setText(nativeName);
    setObjectName(nativeName);
    setCheckable(true);
    // One language of six: a radio button that says whether it is the chosen one.
    UiKit::setAccessibleRole(this, QAccessible::RadioButton);
    setCursor(Qt::PointingHandCursor);
    setFont(Theme::current().bodyMedium);
    m_animation.setDuration(200);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_fill = v.value<QColor>();
        update();
    });
}

void LanguageTile::setSelected(bool selected)
{
    // Checked reports the chosen language to a screen reader; a click toggles it, this sets it back.
    setChecked(selected);
    if (selected == m_selected)
        return;
    m_selected = selected;
    m_animation.stop();
    m_animation.setStartValue(m_fill);
    m_animation.setEndValue(selected ? Theme::current().highlight : QColor(Qt::transparent));
    m_animation.start();
}

QSize LanguageTile::sizeHint() const
{
    const QFontMetrics fm(font());
    return QSize(fm.horizontalAdvance(text()) + 2 * UiMetrics::px(16), fm.height() + 2 * UiMetrics::px(8));
}

void LanguageTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_fill);
    const qreal radius = height() / 2.0;
    p.drawRoundedRect(rect(), radius, radius);
    p.setPen(Theme::current().textColor);
    p.setFont(font());
    // Too narrow for the name, the tile cuts it at its end in the name's own direction.
    const QRect area = rect().adjusted(UiMetrics::px(16), 0, -UiMetrics::px(16), 0);
    p.setLayoutDirection(Qt::LayoutDirectionAuto);
    p.drawText(area, Qt::AlignCenter, fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
}

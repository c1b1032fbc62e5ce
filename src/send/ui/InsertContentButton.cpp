#include "send/ui/InsertContentButton.h"

#include "common/PathRules.h"
#include "send/SendActions.h"
#include "shell/Translate.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"
#include "workspace/ui/FileTypeIcons.h"

#include <QEasingCurve>
#include <QPainter>
#include <numbers>

InsertContentButton::InsertContentButton(SendActions &send, const QString &filePath, std::optional<double> iconSize,
                                         QWidget *parent)
    : QAbstractButton(parent), m_send(send), m_filePath(filePath), m_iconSize(int(iconSize.value_or(24) + 0.5))
{
    setCursor(Qt::PointingHandCursor);
    // As a plain widget it was: in a narrow row the icon gives way before the name beside it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    UiKit::withStyledTooltip(this, translate(QStringLiteral("Insert content into AI")), 500);

    // One anticlockwise turn, eased in and out.
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    m_spin.setDuration(kSpinMs);
    m_spin.setStartValue(0.0);
    m_spin.setEndValue(-2 * std::numbers::pi);
    m_spin.setEasingCurve(curve);
    connect(&m_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_angle = value.toDouble();
        update();
    });
    connect(&m_spin, &QVariantAnimation::finished, this, [this] {
        m_angle = 0;
        update();
    });
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A click during a turn starts the turn again; the send is not waited for.
        m_spin.stop();
        m_spin.start();
        m_send.sendFileToChat(m_filePath, PressedShortCutKeyPurpose::all);
    });
}

QSize InsertContentButton::sizeHint() const
{
    return {m_iconSize, m_iconSize};
}

void InsertContentButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(m_angle * 180.0 / std::numbers::pi);
    const QPixmap picture = icon();
    painter.drawPixmap(QRectF(-m_iconSize / 2.0, -m_iconSize / 2.0, m_iconSize, m_iconSize), picture,
                       QRectF(picture.rect()));
}

QPixmap InsertContentButton::icon() const
{
    // The file's own type; the default glyph when none fits. Drawn once per extension and size.
    return FileTypeIcons::fileTypeIcon(PathRules::extensionOf(m_filePath), m_iconSize);
}

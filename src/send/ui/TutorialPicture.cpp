/*
 * Loads a picture from the resources, scaled down on screens below 2x, and draws it centred with
 * rounded corners. Its width is capped by the given maximum and, when the fraction is positive, by
 * that share of its window's width; its height follows from the picture's aspect ratio through
 * height-for-width layout. While a fraction is set, the widget watches its window's resizes from
 * the first time it is shown, so the layout asks for a new size when the window changes.
 */
#include "send/ui/TutorialPicture.h"

#include "common/LogCategories.h"
#include "shell/UiMetrics.h"

#include <QEvent>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

TutorialPicture::TutorialPicture(const QString &asset, int maxWidth, double windowFraction, QWidget *parent)
    : QWidget(parent), m_maxWidth(maxWidth), m_windowFraction(windowFraction)
{
    setObjectName(asset);
    QImageReader reader(QStringLiteral(":/") + asset);
    // The pictures are drawn at twice their shown size; a screen below 2x reads them at its own ratio.
    const double ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // An 800×600 file is read as 400×300 at ratio 1 and as 600×450 at ratio 1.5; at 2 or above it
    // keeps its full size.
    if (const QSize full = reader.size(); full.isValid() && ratio < 2)
        reader.setScaledSize(full * (ratio / 2));
    const QImage image = reader.read();
    if (image.isNull()) {
        qCWarning(lcSend).noquote() << QStringLiteral("Error loading image ") + asset + QStringLiteral(": ") +
                                           reader.errorString();
        // m_picture stays null, so isLoaded is false and every size and paint method below returns
        // nothing.
        setFixedSize(0, 0);
        return;
    }
    m_picture = QPixmap::fromImage(image);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int TutorialPicture::pictureWidth(int available) const
{
    // The final qMax keeps a negative width given by the layout from reaching the height and paint
    // arithmetic.
    int width = qMin(available, m_maxWidth);
    if (m_windowFraction > 0 && window())
        width = qMin(width, int(m_windowFraction * window()->width()));
    return qMax(0, width);
}

QSize TutorialPicture::sizeHint() const
{
    if (!isLoaded())
        return {0, 0};
    // Asks for the largest allowed width, so the hint follows the window share as the window is
    // resized.
    const int width = pictureWidth(m_maxWidth);
    return {width, heightForWidth(width)};
}

int TutorialPicture::heightForWidth(int width) const
{
    // The zero-width check prevents a division by zero in the ratio below.
    if (!isLoaded() || m_picture.width() == 0)
        return 0;
    const int shown = pictureWidth(width);
    // Rounds to the nearest pixel: a 400×300 picture shown 300 px wide is 225 px tall.
    return int(double(shown) * m_picture.height() / m_picture.width() + 0.5);
}

void TutorialPicture::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The width follows the window's when it is a share of it.
    if (m_windowFraction > 0 && window() != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
        updateGeometry();
    }
}

bool TutorialPicture::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::Resize)
        updateGeometry();
    // Returning false lets the window handle its own resize as usual.
    return false;
}

void TutorialPicture::paintEvent(QPaintEvent *)
{
    if (!isLoaded())
        return;
    const int width = pictureWidth(this->width());
    // Goes through pictureWidth with the same width as the line above, so the height matches the
    // drawn width.
    const int height = heightForWidth(this->width());
    // When the widget is wider than the capped picture, the picture is centred horizontally and
    // stays at the top.
    const QRect target(QPoint((this->width() - width) / 2, 0), QSize(width, height));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath rounded;
    const double radius = UiMetrics::px(12);
    rounded.addRoundedRect(QRectF(target), radius, radius);
    // Clipping to the rounded path before drawing is what rounds the picture's corners.
    painter.setClipPath(rounded);
    painter.drawPixmap(target, m_picture);
}

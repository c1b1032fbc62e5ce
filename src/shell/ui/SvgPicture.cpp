#include "shell/ui/SvgPicture.h"

#include <QPainter>

SvgPicture::SvgPicture(const QString &asset, Scale scale, QWidget *parent)
    : QWidget(parent), m_renderer(QStringLiteral(":/assets/") + asset), m_scale(scale)
{
    setObjectName(asset);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SvgPicture::paintEvent(QPaintEvent *)
{
    if (!m_renderer.isValid())
        return;
    QSizeF size = m_renderer.defaultSize();
    if (size.isEmpty())
        return;
    size.scale(QSizeF(this->size()), m_scale == Scale::cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    const QRectF target((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRect(rect());
    m_renderer.render(&p, target);
}

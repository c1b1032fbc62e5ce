#pragma once

#include "browser/AiPlatform.h"

#include <QPixmap>
#include <QWidget>

class QPushButton;
class QVariantAnimation;

// One service on the start page: its icon in a white circle that grows a little under the mouse,
// and its name, which sets or cancels the service as the default address. A click on the tile, or
// Enter / Space while it has focus, opens the site.
class AiPlatformTile : public QWidget
{
    Q_OBJECT
public:
    AiPlatformTile(const AiPlatform &platform, QWidget *parent = nullptr);

    const AiPlatform &platform() const { return m_platform; }
    bool isHovered() const { return m_platform.hovered; }
    bool isDefault() const { return m_isDefault; }
    QPushButton *nameButton() const { return m_name; }
    QString nameTooltip() const { return m_tooltip; }

    // A square of `side`, the icon at `iconSize`, the name in bold for the default service.
    void setGeometryRule(int side, double iconSize, bool isDefault);

signals:
    void openRequested();
    void defaultToggled();

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QRectF circleRect(double scale) const;
    void setHovered(bool hovered);

    AiPlatform m_platform;
    QPushButton *m_name = nullptr;
    QVariantAnimation *m_scale = nullptr;
    QPixmap m_icon;
    QString m_tooltip;
    double m_iconSize = 31;
    double m_circle = 52;
    bool m_isDefault = false;
};

#pragma once

#include <QSvgRenderer>
#include <QWidget>

// A picture from the program's SVG assets, scaled to fit its box or to cover it (cropped).
class SvgPicture : public QWidget
{
    Q_OBJECT
public:
    enum class Scale { fit, cover };
    // `asset` is a path under assets/, such as "login_background.svg".
    SvgPicture(const QString &asset, Scale scale, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QSvgRenderer m_renderer;
    Scale m_scale;
};

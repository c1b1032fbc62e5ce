#pragma once

#include <QWidget>
#include <functional>

class QLabel;

// One favourite: a coloured letter avatar, the host and the full address, and a star that
// removes it. A click elsewhere on the row opens the address.
class FavouriteTile : public QWidget
{
    Q_OBJECT
public:
    FavouriteTile(const QString &url, int rowHeight, std::function<void(const QString &)> open,
                  std::function<void(const QString &)> remove, QWidget *parent = nullptr);

    QString url() const { return m_url; }
    bool isHovered() const { return m_hovered; }

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_url;
    QColor m_colour;
    QString m_letter;
    int m_rowHeight;
    std::function<void(const QString &)> m_open;
    bool m_hovered = false;
};

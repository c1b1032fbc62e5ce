#pragma once

#include <QStyledItemDelegate>
#include <functional>

// Draws the rows of the project tree: a chevron and the name for a folder, the file-type icon
// (turned while it spins) and the name for a file. Names outside the monitored folders are
// italic; the file of the last reveal has a tinted background.
class ProjectTreeDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    struct RowLayout
    {
        QRect icon;
        QRect name; // as wide as the shown (possibly cut) name
    };

    explicit ProjectTreeDelegate(QObject *parent = nullptr);

    // The rotation of a file's icon in degrees, by path.
    void setRotationSource(std::function<qreal(const QString &)> rotation) { m_rotation = std::move(rotation); }

    static QFont fontFor(const QModelIndex &index);
    // In a right-to-left tree the row is mirrored: the icon at the right, the name to its left.
    static RowLayout layoutFor(const QRect &rowRect, const QModelIndex &index,
                               Qt::LayoutDirection direction = Qt::LeftToRight);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    std::function<qreal(const QString &)> m_rotation;
};

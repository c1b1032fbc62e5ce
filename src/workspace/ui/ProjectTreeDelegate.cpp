#include "workspace/ui/ProjectTreeDelegate.h"

#include <QPen>

#include "common/PathRules.h"
#include "shell/UiMetrics.h"
#include "shell/ui/MaterialIcon.h"
#include "shell/ui/Theme.h"
#include "workspace/ProjectTreeModel.h"
#include "workspace/ui/FileTypeIcons.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>

namespace {

int iconSize()
{
    return qRound(Theme::current().iconSize);
}

} // namespace

ProjectTreeDelegate::ProjectTreeDelegate(QObject *parent) : QStyledItemDelegate(parent)
{
}

QFont ProjectTreeDelegate::fontFor(const QModelIndex &index)
{
    QFont font = Theme::current().bodyMedium;
    font.setItalic(!index.data(ProjectTreeModel::MonitoredRole).toBool());
    return font;
}

ProjectTreeDelegate::RowLayout ProjectTreeDelegate::layoutFor(const QRect &rowRect, const QModelIndex &index,
                                                              Qt::LayoutDirection direction)
{
    const bool folder = index.data(ProjectTreeModel::IsFolderRole).toBool();
    const int size = iconSize();
    // One indentation step more than the view gives, so a file lines up with its sibling folders.
    int x = rowRect.left() + UiMetrics::px(UiMetrics::treeIndent) + (folder ? 0 : UiMetrics::px(5));
    RowLayout layout;
    layout.icon = QRect(x, rowRect.top() + (rowRect.height() - size) / 2, size, size);
    x = layout.icon.right() + 1 + (folder ? UiMetrics::px(4) : UiMetrics::px(12));
    const QFontMetrics metrics(fontFor(index));
    const int available = qMax(0, rowRect.right() - x);
    const int width = qMin(metrics.horizontalAdvance(index.data().toString()), available);
    layout.name = QRect(x, rowRect.top(), width, rowRect.height());
    if (direction == Qt::RightToLeft) {
        const auto mirror = [&rowRect](const QRect &r) {
            return QRect(rowRect.left() + rowRect.right() - r.right(), r.top(), r.width(), r.height());
        };
        layout.icon = mirror(layout.icon);
        layout.name = mirror(layout.name);
    }
    return layout;
}

void ProjectTreeDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ThemeData &theme = Theme::current();
    painter->save();
    if (index.data(ProjectTreeModel::HighlightRole).toBool())
        painter->fillRect(option.rect,
                          Theme::rgba(theme.primary.red(), theme.primary.green(), theme.primary.blue(), 0.1));
    else if (option.state & QStyle::State_MouseOver)
        painter->fillRect(option.rect, theme.hover);

    const bool rtl = option.direction == Qt::RightToLeft;
    const RowLayout layout = layoutFor(option.rect, index, option.direction);
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    if (index.data(ProjectTreeModel::IsFolderRole).toBool()) {
        const bool expanded = index.data(ProjectTreeModel::ExpandedRole).toBool();
        const QPixmap chevron =
            MaterialIcon::pixmap(expanded ? QStringLiteral("expand_more")
                                          : (rtl ? QStringLiteral("chevron_left") : QStringLiteral("chevron_right")),
                                 layout.icon.width(), theme.iconColor, dpr);
        painter->drawPixmap(layout.icon, chevron);
    } else {
        const QString path = index.data(ProjectTreeModel::PathRole).toString();
        const QPixmap icon =
            FileTypeIcons::fileTypeIcon(PathRules::extensionOf(PathRules::baseName(path)), layout.icon.width());
        const qreal angle = m_rotation ? m_rotation(path) : 0.0;
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        if (angle != 0.0) {
            painter->translate(QRectF(layout.icon).center());
            painter->rotate(angle);
            painter->translate(-QRectF(layout.icon).center());
        }
        painter->drawPixmap(layout.icon, icon);
        painter->restore();
    }

    // The keyboard's row: a ring the user can follow with the arrow keys.
    if (option.state & QStyle::State_HasFocus) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(theme.primary, 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(option.rect).adjusted(1, 1, -1, -1), 4, 4);
        painter->restore();
    }

    painter->setFont(fontFor(index));
    painter->setPen(theme.textColor);
    // The name runs from its place to the row's far end; a file name reads left to right in
    // either direction.
    // Only the part the view shows counts: in a panel narrower than the column, the name is cut
    // with its ellipsis where it can be seen.
    QRect nameArea = rtl ? QRect(option.rect.left(), option.rect.top(), layout.name.right() - option.rect.left(),
                                 option.rect.height())
                         : QRect(layout.name.left(), option.rect.top(), option.rect.right() - layout.name.left(),
                                 option.rect.height());
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
        nameArea = nameArea.intersected(QRect(0, nameArea.top(), view->viewport()->width(), nameArea.height()));
    const QString name =
        painter->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, qMax(0, nameArea.width()));
    painter->setLayoutDirection(Qt::LeftToRight);
    painter->drawText(
        nameArea, (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter | Qt::TextSingleLine,
        name);
    painter->restore();
}

QSize ProjectTreeDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const QFontMetrics metrics(fontFor(index));
    const int height = qMax(iconSize(), metrics.height()) + 2 * UiMetrics::px(UiMetrics::rowPadding);
    const int width = UiMetrics::px(UiMetrics::treeIndent) + iconSize() + UiMetrics::px(17) +
                      metrics.horizontalAdvance(index.data().toString());
    return {width, height};
}

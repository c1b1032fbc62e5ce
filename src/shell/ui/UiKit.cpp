#include "shell/ui/UiKit.h"

#include "common/ShownText.h"
#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/UserPreferences.h"
#include "shell/ui/KitButtons.h"
#include "shell/ui/LiveAppearance.h"
#include "shell/ui/MaterialIcon.h"
#include "shell/ui/Navigator.h"
#include "shell/ui/Theme.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <climits>
#include <cmath>

namespace UiKit {

namespace {

// Colour and radius are read at paint time, so a theme or scale change shows on the next paint.
class PaintedBox : public QWidget
{
public:
    PaintedBox(std::function<QColor()> color, std::function<double()> radius, QWidget *parent)
        : QWidget(parent), m_color(std::move(color)), m_radius(std::move(radius))
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QColor color = m_color();
        if (color.alpha() == 0)
            return;
        const double radius = m_radius();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRoundedRect(rect(), radius, radius);
    }

private:
    std::function<QColor()> m_color;
    std::function<double()> m_radius;
};

double noRadius()
{
    return 0;
}

bool isDirectional(const QString &iconName)
{
    static const QStringList s_names = {QStringLiteral("arrow_back"), QStringLiteral("arrow_forward"),
                                        QStringLiteral("arrow_back_ios"), QStringLiteral("arrow_forward_ios")};
    return s_names.contains(iconName);
}

QIcon mirrored(const QIcon &icon)
{
    QIcon out;
    for (const QSize &size : icon.availableSizes()) {
        const QPixmap pm = icon.pixmap(size);
        QPixmap flipped = QPixmap::fromImage(pm.toImage().mirrored(true, false));
        flipped.setDevicePixelRatio(pm.devicePixelRatio());
        out.addPixmap(flipped);
    }
    return out;
}

class TooltipFilter : public QObject
{
public:
    TooltipFilter(QWidget *target, QString message, int waitMs)
        : QObject(target), m_target(target), m_message(std::move(message))
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(waitMs);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (m_target && m_target->underMouse())
                QToolTip::showText(QCursor::pos(), m_message, m_target);
        });
    }
    void setMessage(const QString &message) { m_message = message; }
    QString message() const { return m_message; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Enter:
            m_timer.start();
            break;
        case QEvent::Leave:
        case QEvent::MouseButtonPress:
            m_timer.stop();
            QToolTip::hideText();
            break;
        case QEvent::ToolTip:
            return true; // shown by our own timer
        default:
            break;
        }
        return false;
    }

private:
    QPointer<QWidget> m_target;
    QString m_message;
    QTimer m_timer;
};

// One line, cut with an ellipsis to the width it gets.
class ElidedLabel : public QLabel
{
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        p.setFont(font());
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
        // Left and right follow the layout direction, as QLabel's own drawing does; the text runs
        // in its own direction, so the ellipsis ends a Latin name even in a right-to-left page.
        const int align = int(QStyle::visualAlignment(layoutDirection(), alignment()));
        p.setLayoutDirection(Qt::LayoutDirectionAuto);
        p.drawText(contentsRect(), align, shown);
    }
};

// A page header's parts: the leading button, the title and the actions at the row's end, in one
// row while they fit. In a narrower page the title keeps the first row (wrapping when it must) and
// the actions move below it, at the end, in as many rows as they need: nothing is cut off or
// needs sideways scrolling.
class HeaderLayout : public QLayout
{
public:
    HeaderLayout(QWidget *leading, QWidget *title, const QList<QWidget *> &actions, QWidget *parent) : QLayout(parent)
    {
        m_leading = add(leading);
        m_title = add(title);
        for (QWidget *action : actions)
            if (QLayoutItem *item = add(action))
                m_actions.append(item);
    }
    ~HeaderLayout() override { qDeleteAll(m_items); }

    void addItem(QLayoutItem *item) override { m_items.append(item); }
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override
    {
        if (index < 0 || index >= m_items.size())
            return nullptr;
        QLayoutItem *item = m_items.takeAt(index);
        if (item == m_leading)
            m_leading = nullptr;
        if (item == m_title)
            m_title = nullptr;
        m_actions.removeOne(item);
        return item;
    }

    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override
    {
        const QMargins m = contentsMargins();
        const int width = oneRowWidth() + m.left() + m.right();
        return QSize(width, heightForWidth(width));
    }
    QSize minimumSize() const override
    {
        // The title can wrap and a long action be cut; the widest single part sets the least width.
        const QMargins m = contentsMargins();
        int widest = shown(m_leading) ? m_leading->sizeHint().width() : 0;
        for (QLayoutItem *action : m_actions)
            if (shown(action))
                widest = qMax(widest, action->minimumSize().width());
        return QSize(widest + m.left() + m.right(), 0);
    }
    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }

private:
    QLayoutItem *add(QWidget *widget)
    {
        if (!widget)
            return nullptr;
        addChildWidget(widget);
        auto *item = new QWidgetItem(widget);
        m_items.append(item);
        return item;
    }
    static bool shown(const QLayoutItem *item) { return item && !item->isEmpty(); }

    // The title's width on one line; a wrapping label's size hint is narrower than that.
    int titleWidth() const
    {
        if (!shown(m_title))
            return 0;
        auto *label = qobject_cast<QLabel *>(m_title->widget());
        if (!label || !label->wordWrap())
            return m_title->sizeHint().width();
        const QMargins m = label->contentsMargins();
        const QRect line = label->fontMetrics().boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX),
                                                             Qt::TextSingleLine, label->text());
        return line.width() + m.left() + m.right() + 2 * label->margin() + 1;
    }
    int actionsWidth() const
    {
        int width = 0;
        for (QLayoutItem *action : m_actions)
            if (shown(action))
                width += (width ? spacing() : 0) + action->sizeHint().width();
        return width;
    }
    int oneRowWidth() const
    {
        int width = 0;
        for (int part : {shown(m_leading) ? m_leading->sizeHint().width() : -1, shown(m_title) ? titleWidth() : -1,
                         actionsWidth() ? actionsWidth() : -1})
            if (part >= 0)
                width += (width ? spacing() : 0) + part;
        return width;
    }

    // Places the parts in `rect` when `apply`; gives the height they take.
    int arrange(const QRect &rect, bool apply) const
    {
        const QMargins m = contentsMargins();
        const QRect area = rect.marginsRemoved(m);
        const Qt::LayoutDirection direction =
            parentWidget() ? parentWidget()->layoutDirection() : QGuiApplication::layoutDirection();
        const auto place = [&](QLayoutItem *item, const QRect &r) {
            if (apply)
                item->setGeometry(QStyle::visualRect(direction, area, r));
        };
        const int gap = spacing();
        const int actions = actionsWidth();
        const bool oneRow = oneRowWidth() <= area.width();

        int y = area.top();
        int x = area.left();
        int rowHeight = 0;
        const QSize leading = shown(m_leading) ? m_leading->sizeHint() : QSize();
        int titleSpace =
            area.width() - (leading.isValid() ? leading.width() + gap : 0) - (oneRow && actions ? actions + gap : 0);
        titleSpace = qMax(0, titleSpace);
        int titleHeight = 0;
        if (shown(m_title))
            titleHeight =
                m_title->hasHeightForWidth() ? m_title->heightForWidth(titleSpace) : m_title->sizeHint().height();
        rowHeight = qMax(leading.isValid() ? leading.height() : 0, titleHeight);
        if (oneRow)
            for (QLayoutItem *action : m_actions)
                if (shown(action))
                    rowHeight = qMax(rowHeight, action->sizeHint().height());
        if (leading.isValid()) {
            place(m_leading, QRect(QPoint(x, y + (rowHeight - leading.height()) / 2), leading));
            x += leading.width() + gap;
        }
        if (shown(m_title))
            place(m_title, QRect(x, y + (rowHeight - titleHeight) / 2, titleSpace, titleHeight));

        // The actions, each row ending at the area's end.
        QList<QLayoutItem *> row;
        int rowWidth = 0;
        const auto placeRow = [&](int top, int height) {
            int ax = area.right() + 1 - rowWidth;
            for (QLayoutItem *action : std::as_const(row)) {
                const QSize size = action->sizeHint().boundedTo(QSize(area.width(), height));
                place(action, QRect(QPoint(ax, top + (height - size.height()) / 2), size));
                ax += size.width() + gap;
            }
        };
        if (oneRow) {
            for (QLayoutItem *action : m_actions)
                if (shown(action))
                    row.append(action);
            rowWidth = actions;
            placeRow(y, rowHeight);
            return y + rowHeight - rect.top() + m.bottom();
        }
        y += rowHeight;
        int actionRowHeight = 0;
        for (QLayoutItem *action : m_actions) {
            if (!shown(action))
                continue;
            // An action wider than the bar has a row of its own, as wide as the bar.
            const QSize size = action->sizeHint().boundedTo(QSize(area.width(), QWIDGETSIZE_MAX));
            if (!row.isEmpty() && rowWidth + gap + size.width() > area.width()) {
                y += gap;
                placeRow(y, actionRowHeight);
                y += actionRowHeight;
                row.clear();
                rowWidth = 0;
                actionRowHeight = 0;
            }
            rowWidth += (row.isEmpty() ? 0 : gap) + size.width();
            row.append(action);
            actionRowHeight = qMax(actionRowHeight, size.height());
        }
        if (!row.isEmpty()) {
            y += gap;
            placeRow(y, actionRowHeight);
            y += actionRowHeight;
        }
        return y - rect.top() + m.bottom();
    }

    QList<QLayoutItem *> m_items;
    QLayoutItem *m_leading = nullptr;
    QLayoutItem *m_title = nullptr;
    QList<QLayoutItem *> m_actions;
};

// Wraps at word boundaries, and inside a word too long for a line (paths, pasted code), so a long
// value never widens the page.
class WrapLabel : public QLabel
{
public:
    WrapLabel()
    {
        setWordWrap(true);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    }

    int heightForWidth(int width) const override
    {
        QTextLayout layout;
        const QMargins m = contentsMargins();
        return int(std::ceil(lay(layout, width - m.left() - m.right()))) + m.top() + m.bottom();
    }
    QSize sizeHint() const override
    {
        int widest = 0;
        for (const QString &line : text().split(QLatin1Char('\n')))
            widest = qMax(widest, fontMetrics().horizontalAdvance(line) + 1);
        const int width = qMin(widest, UiMetrics::px(400));
        return QSize(width, heightForWidth(width));
    }
    QSize minimumSizeHint() const override { return QSize(UiMetrics::px(40), fontMetrics().height()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QTextLayout layout;
        lay(layout, contentsRect().width());
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        layout.draw(&p, contentsRect().topLeft());
    }

private:
    // Lays the text out in `width`; returns its height.
    double lay(QTextLayout &layout, int width) const
    {
        QString shown = text();
        shown.replace(QLatin1Char('\n'), QChar::LineSeparator); // a layout breaks lines only there
        layout.setText(shown);
        layout.setFont(font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        if (alignment() & Qt::AlignHCenter) {
            option.setAlignment(Qt::AlignHCenter); // a centred message stays centred on every line
        } else {
            // The start side is the label's, not the text's own: in Arabic a value in Latin letters
            // sits at the right, beside what it belongs to.
            option.setAlignment(QStyle::visualAlignment(layoutDirection(), alignment()) & ~Qt::AlignVertical_Mask);
        }
        // A label set to read one way (a path, left to right) reads so on every line, whatever
        // script a folder's name is in.
        if (testAttribute(Qt::WA_SetLayoutDirection))
            option.setTextDirection(layoutDirection());
        layout.setTextOption(option);
        double height = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(qMax(1, width));
            line.setPosition(QPointF(0, height));
            height += line.height();
        }
        layout.endLayout();
        return height;
    }
};

// A push button whose icon and text stand together in its middle, the icon first in the reading
// direction. The style sheet's own drawing puts them far apart in a right-to-left page, and cuts a
// label too long for the button at both ends: here it is cut at its end, with an ellipsis.
class KitPushButton : public QPushButton
{
public:
    using QPushButton::QPushButton;

    // Room for the label as drawn here: the gap after the icon follows the scale, and a pixel
    // more keeps a label of fractional width from being cut.
    QSize sizeHint() const override
    {
        QSize hint = QPushButton::sizeHint();
        if (!text().isEmpty())
            hint.rwidth() += qMax(0, iconGap() - (icon().isNull() ? 0 : 4)) + 1;
        return hint;
    }

    // Narrower than its label, the button shows the label's start and an ellipsis.
    QSize minimumSizeHint() const override
    {
        const QSize whole = QPushButton::minimumSizeHint();
        if (text().isEmpty())
            return whole;
        const int label = fontMetrics().horizontalAdvance(text());
        const int ellipsis = fontMetrics().horizontalAdvance(QChar(0x2026));
        return {whole.width() - label + qMin(label, ellipsis), whole.height()};
    }

    // The label as drawn at the current width: whole, or its start and an ellipsis.
    QString shownLabel() const
    {
        QStyleOptionButton option;
        initStyleOption(&option);
        return shownLabel(style()->subElementRect(QStyle::SE_PushButtonContents, &option, this));
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        if (text().isEmpty()) {
            QPushButton::paintEvent(event);
            return;
        }
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        const QIcon picture = option.icon;
        option.text.clear();
        option.icon = QIcon();
        painter.drawControl(QStyle::CE_PushButton, option); // the button without its label
        const QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
        const QString label = shownLabel(area);
        const QSize iconSize = picture.isNull() ? QSize() : this->iconSize();
        const int gap = iconGap();
        const int textWidth = fontMetrics().horizontalAdvance(label);
        const int left = area.x() + qMax(0, (area.width() - iconSize.width() - gap - textWidth) / 2);
        const QRect iconRect(left, area.center().y() - iconSize.height() / 2, iconSize.width(), iconSize.height());
        const QRect textRect(left + iconSize.width() + gap, area.y(), textWidth, area.height());
        if (!picture.isNull())
            picture.paint(&painter, QStyle::visualRect(layoutDirection(), area, iconRect), Qt::AlignCenter,
                          isEnabled() ? QIcon::Normal : QIcon::Disabled);
        painter.setPen(palette().color(QPalette::ButtonText));
        // The label runs in its own direction, so its ellipsis stands at its reading end.
        painter.setLayoutDirection(Qt::LayoutDirectionAuto);
        painter.drawText(QStyle::visualRect(layoutDirection(), area, textRect), Qt::AlignCenter, label);
    }

private:
    int iconGap() const { return icon().isNull() ? 0 : UiMetrics::px(4); }
    QString shownLabel(const QRect &area) const
    {
        const int iconWidth = icon().isNull() ? 0 : iconSize().width();
        return fontMetrics().elidedText(text(), Qt::ElideRight, qMax(0, area.width() - iconWidth - iconGap()));
    }
};

} // namespace

QLabel *themedText(const QString &text, const TextOptions &options, QWidget *parent)
{
    const ThemeData &t = Theme::current();
    QLabel *label = nullptr;
    if (options.elide) {
        label = new ElidedLabel(parent);
    } else if (options.wrapAnywhere) {
        label = new WrapLabel;
        label->setParent(parent);
        // As high as its lines at the width it gets, like a wrapping QLabel.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        label->setSizePolicy(policy);
    } else {
        label = new QLabel(parent);
    }
    label->setTextFormat(Qt::PlainText);
    label->setFont(options.font.value_or(t.bodyMedium));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, options.color.value_or(t.textColor));
    label->setPalette(pal);
    // A value in Latin letters sits on the same side as its Arabic label: the side is taken from
    // the layout direction, not from the text's own direction.
    const auto align = [label, requested = options.alignment] {
        Qt::Alignment a = requested;
        if (!(a & Qt::AlignAbsolute) && (a & (Qt::AlignLeft | Qt::AlignRight)))
            a = QStyle::visualAlignment(QGuiApplication::layoutDirection(), a) | Qt::AlignAbsolute;
        label->setAlignment(a);
    };
    align();
    if (!(options.alignment & Qt::AlignAbsolute) && (options.alignment & (Qt::AlignLeft | Qt::AlignRight)))
        LiveAppearance::onLanguageChange(label, align);
    // A text from outside may be megabytes; a label shows a bounded prefix of it.
    label->setText(shownText(text));
    label->setWordWrap((options.wrap || options.wrapAnywhere) && !options.elide);
    if (options.maxLines > 0) {
        const QFontMetrics fm(label->font());
        label->setMaximumHeight(fm.lineSpacing() * options.maxLines + 2);
    }
    // The text style follows the scale; a default colour follows the theme.
    const double baseSize = label->font().pixelSize() / qMax(0.01, UiMetrics::scale);
    const bool themedColour = !options.color;
    LiveAppearance::onAppearanceChange(label, [label, baseSize, themedColour, maxLines = options.maxLines] {
        QFont f = label->font();
        f.setPixelSize(qMax(1, int(baseSize * UiMetrics::scale + 0.5)));
        label->setFont(f);
        if (themedColour) {
            QPalette pal = label->palette();
            pal.setColor(QPalette::WindowText, Theme::current().textColor);
            label->setPalette(pal);
        }
        if (maxLines > 0)
            label->setMaximumHeight(QFontMetrics(f).lineSpacing() * maxLines + 2);
    });
    return label;
}

QIcon themedIconSet(const QString &name, std::optional<double> size, std::optional<QColor> color)
{
    const ThemeData &t = Theme::current();
    const QIcon icon = MaterialIcon::icon(name, int(size.value_or(t.iconSize) + 0.5), color.value_or(t.iconColor));
    // Arrows point the way the text reads.
    return isDirectional(name) && QGuiApplication::layoutDirection() == Qt::RightToLeft ? mirrored(icon) : icon;
}

QLabel *themedIcon(const QString &name, std::optional<double> size, std::optional<QColor> color, QWidget *parent)
{
    const ThemeData &t = Theme::current();
    const int px = int(size.value_or(t.iconSize) + 0.5);
    auto *label = new QLabel(parent);
    label->setPixmap(MaterialIcon::pixmap(name, px, color.value_or(t.iconColor), label->devicePixelRatioF()));
    label->setFixedSize(px, px);
    // Decorative: a screen reader would read the icon's ligature name.
    label->setProperty("kitIcon", name);
    return label;
}

QToolButton *compactIconButton(const QString &iconName, std::function<void()> onPressed, const QString &tooltip,
                               QWidget *parent, std::optional<QColor> color)
{
    auto *button = new KitToolButton(parent);
    const auto size = [button] {
        const int icon = int(Theme::current().iconSize + 0.5);
        button->setIconSize(QSize(icon, icon));
        button->setFixedSize(icon + UiMetrics::px(12), icon + UiMetrics::px(12));
    };
    setIconButtonIcon(button, iconName, color);
    size();
    button->setAutoRaise(true);
    // Redrawn in the new theme, size and direction; the icon last set on the button is kept.
    const auto redraw = [button] {
        if (button->property("kitIcon").toString().isEmpty())
            return; // its owner draws the icon
        const QVariant colour = button->property("kitIconColour");
        setIconButtonIcon(button, button->property("kitIcon").toString(),
                          colour.isValid() ? std::optional<QColor>(colour.value<QColor>()) : std::nullopt);
    };
    LiveAppearance::onAppearanceChange(button, [size, redraw] {
        size();
        redraw();
    });
    // The direction changes with the language: arrows turn.
    LiveAppearance::onLanguageChange(button, [button, redraw] {
        if (isDirectional(button->property("kitIcon").toString()))
            redraw();
    });
    button->setCursor(Qt::PointingHandCursor);
    button->setObjectName(iconName);
    if (onPressed)
        QObject::connect(button, &QToolButton::clicked, button, [onPressed] { onPressed(); });
    else
        button->setEnabled(false);
    if (!tooltip.isEmpty())
        withStyledTooltip(button, tooltip);
    return button;
}

void setIconButtonIcon(QToolButton *button, const QString &iconName, std::optional<QColor> color)
{
    const ThemeData &t = Theme::current();
    button->setProperty("kitIcon", iconName);
    button->setProperty("kitIconColour", color ? QVariant(*color) : QVariant());
    button->setIcon(themedIconSet(iconName, t.iconSize, color));
}

QString styledTooltipMessage(const QWidget *widget)
{
    for (QObject *child : widget->children()) {
        if (auto *filter = dynamic_cast<TooltipFilter *>(child))
            return filter->message();
    }
    return widget->toolTip();
}

void setShortName(QWidget *widget, const QString &name)
{
    if (!widget->property("kitShortName").toBool()) {
        widget->setProperty("kitShortName", true);
        if (const QString tooltip = styledTooltipMessage(widget); !tooltip.isEmpty() && tooltip != name)
            widget->setAccessibleDescription(tooltip);
    }
    widget->setAccessibleName(name);
}

QString entryName(const QString &action, const QString &entry, bool isPath)
{
    constexpr qsizetype kEntryChars = 20;
    // An entry may be a whole file's worth of text: only its start (or end) is looked at.
    QString which = (isPath ? entry.right(4 * kEntryChars) : entry.left(4 * kEntryChars)).simplified();
    if (which.size() > kEntryChars)
        which = isPath ? QStringLiteral("…") + which.right(kEntryChars - 1)
                       : which.left(kEntryChars - 1) + QStringLiteral("…");
    return action + QStringLiteral(": ") + which;
}

void withStyledTooltip(QWidget *widget, const QString &given, std::optional<int> waitMs)
{
    // A tooltip shows a bounded prefix of a name or path from outside, as a label does.
    const QString message = shownText(given);
    // An icon-only button is read out by its tooltip's words, whichever way the tooltip is shown;
    // one with a short name of its own has them as its description.
    if (widget->property("kitShortName").toBool())
        widget->setAccessibleDescription(message);
    else if (auto *button = qobject_cast<QAbstractButton *>(widget); button && button->text().isEmpty())
        button->setAccessibleName(message);
    if (!waitMs) {
        // Qt would render a tooltip that looks like HTML; outside text must stay plain.
        widget->setToolTip(Qt::mightBeRichText(message) ? QStringLiteral("<p style='white-space:pre-wrap'>") +
                                                              message.toHtmlEscaped() + QStringLiteral("</p>")
                                                        : message);
        return;
    }
    for (QObject *child : widget->children()) {
        if (auto *existing = dynamic_cast<TooltipFilter *>(child)) {
            existing->setMessage(message);
            return;
        }
    }
    widget->setToolTip(QString());
    widget->installEventFilter(new TooltipFilter(widget, message, *waitMs));
}

QWidget *dialogFrame(QWidget *header, QWidget *content, bool noInset, QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(UiMetrics::px(2));
    column->addWidget(header);
    const auto area = [] {
        return UserPreferences::themeMode == ThemeMode::dark ? QColor(Qt::transparent)
                                                             : Theme::current().surfaceContainerHigh;
    };
    auto *box = new PaintedBox(area, noRadius, page);
    auto *inner = new QVBoxLayout(box);
    const int inset = noInset ? 0 : UiMetrics::px(16);
    inner->setContentsMargins(inset, inset, inset, inset);
    inner->addWidget(content);
    column->addWidget(box, 1);
    return page;
}

QWidget *dialogHeaderBar(QWidget *leading, QWidget *title, const QList<QWidget *> &actions, QWidget *parent)
{
    auto *bar = new PaintedBox([] { return Theme::current().surfaceContainer; }, noRadius, parent);
    bar->setObjectName(QStringLiteral("pageHeader"));
    // A page's back arrow is what Escape and Alt+Left press (see Navigator).
    if (leading && leading->property("kitIcon").toString() == QLatin1String("arrow_back")) {
        leading->setProperty("pageBack", true);
        if (leading->accessibleName().isEmpty()) {
            const auto name = [leading] { leading->setAccessibleName(translate(QStringLiteral("Back"))); };
            name();
            LiveAppearance::onLanguageChange(leading, name);
        }
    }
    // A plain title wraps in a narrow page rather than being cut; an eliding one keeps its one line.
    if (auto *label = qobject_cast<QLabel *>(title); label && !dynamic_cast<ElidedLabel *>(label))
        label->setWordWrap(true);
    auto *layout = new HeaderLayout(leading, title, actions, bar);
    const auto metrics = [layout] {
        layout->setContentsMargins(UiMetrics::px(16), UiMetrics::px(8), UiMetrics::px(16), UiMetrics::px(8));
        layout->setSpacing(UiMetrics::px(8));
    };
    metrics();
    LiveAppearance::onAppearanceChange(bar, metrics);
    // As tall as its rows need at its width; the page's body takes the height left over.
    bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return bar;
}

QWidget *appCard(QWidget *child, bool elevated, std::optional<QColor> background, QWidget *parent)
{
    const auto colour = [background] { return background.value_or(Theme::current().surfaceContainer); };
    auto *card = new PaintedBox(
        colour, [] { return UiMetrics::size16; }, parent);
    auto *layout = new QVBoxLayout(card);
    const int inset = UiMetrics::px(16);
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->addWidget(child);
    if (UserPreferences::themeMode == ThemeMode::light && elevated) {
        auto *shadow = new QGraphicsDropShadowEffect(card);
        shadow->setColor(Theme::rgba(96, 125, 139, 0.2));
        shadow->setOffset(0, 4);
        shadow->setBlurRadius(8);
        card->setGraphicsEffect(shadow);
    }
    return card;
}

QPushButton *filledButton(const QString &text, QWidget *parent)
{
    auto *b = new KitPushButton(text, parent);
    b->setProperty("filled", true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QPushButton *outlinedButton(const QString &text, QWidget *parent)
{
    auto *b = new KitPushButton(text, parent);
    b->setProperty("outlined", true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QString shownLabel(const QPushButton *button)
{
    if (auto *kit = dynamic_cast<const KitPushButton *>(button))
        return kit->shownLabel();
    return button->text();
}

QToolButton *closeButton(QWidget *parent, const QString &iconName)
{
    QToolButton *button = compactIconButton(iconName, nullptr, {}, parent);
    button->setEnabled(true);
    QObject::connect(button, &QToolButton::clicked, button, [button] { closeTopRoute(button); });
    return button;
}

void styleMenu(QMenu *menu)
{
    const ThemeData &t = Theme::current();
    menu->setFont(t.bodyMedium);
    menu->setStyleSheet(QStringLiteral("QMenu { background: %1; color: %2; border: 1px solid %3; padding: %4px 0; }"
                                       "QMenu::item { padding: %5px %6px %5px %4px; min-height: %7px; }"
                                       "QMenu::item:selected { background: %8; }"
                                       "QMenu::icon { padding-left: %4px; }")
                            .arg(Theme::css(t.dialogBackground), Theme::css(t.textColor), Theme::css(t.outlineVariant),
                                 QString::number(UiMetrics::px(8)), QString::number(UiMetrics::px(6)),
                                 QString::number(UiMetrics::px(24)), QString::number(UiMetrics::px(28)),
                                 Theme::css(t.highlight)));
}

QLabel *valueText(const QString &text)
{
    QLabel *label = new WrapLabel;
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::current().bodyMedium);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Theme::current().textColor);
    label->setPalette(palette);
    label->setText(shownText(text));
    label->setObjectName(QStringLiteral("recordValue"));
    return label;
}

QLabel *pathText(const QString &path)
{
    QLabel *label = valueText(path);
    // In Arabic "/home/me/project" must not read "home/me/project/".
    label->setLayoutDirection(Qt::LeftToRight);
    label->setAlignment(Qt::AlignVCenter | Qt::AlignAbsolute |
                        (QGuiApplication::layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
    return label;
}

QLabel *pageTitle(const QString &text)
{
    TextOptions style;
    style.font = Theme::current().titleLarge;
    style.font->setBold(true);
    style.wrap = false;
    return themedText(text, style);
}

QLabel *heading(const QString &text)
{
    TextOptions style;
    style.font = Theme::current().bodyMedium;
    style.font->setBold(true);
    return themedText(text, style);
}

QLabel *fieldLabel(const QString &text)
{
    TextOptions style;
    style.font = Theme::current().bodySmall;
    return themedText(text, style);
}

namespace {
// Home and End, with or without Ctrl, move a scrolled body to its start and end; the arrows and
// PageUp/PageDown are the scroll area's own. Keys that a focused control inside did not take
// reach the body too.
class EndKeysScroll : public QObject
{
public:
    explicit EndKeysScroll(QScrollArea *scroll) : QObject(scroll), m_scroll(scroll) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_scroll || event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (modifiers != Qt::NoModifier && modifiers != Qt::ControlModifier)
            return false;
        if (key->key() != Qt::Key_Home && key->key() != Qt::Key_End)
            return false;
        m_scroll->verticalScrollBar()->triggerAction(key->key() == Qt::Key_Home ? QAbstractSlider::SliderToMinimum
                                                                                 : QAbstractSlider::SliderToMaximum);
        key->accept();
        return true;
    }

private:
    QScrollArea *m_scroll;
};
} // namespace

QScrollArea *bodyScroll()
{
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Only the controls inside are stops; focus moving to one scrolls it into view.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->installEventFilter(new EndKeysScroll(scroll));
    return scroll;
}

void makeReadingScroll(QScrollArea *scroll, const QString &name)
{
    // Nothing inside takes the keys: the body itself does, so a keyboard user can read it all.
    scroll->setFocusPolicy(Qt::StrongFocus);
    setAccessibleRole(scroll, QAccessible::Document);
    scroll->setAccessibleName(name);
    if (!scroll->findChild<EndKeysScroll *>(QString(), Qt::FindDirectChildrenOnly))
        scroll->installEventFilter(new EndKeysScroll(scroll));
}

void replaceBody(QScrollArea *scroll, QWidget *body)
{
    const int scrolled = scroll->verticalScrollBar()->value();
    const FocusSpot spot = scroll->widget() ? focusSpotIn(scroll->widget()) : FocusSpot{};
    // The old body may hold the button whose press led here: it goes once that press is handled.
    if (QWidget *old = scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    scroll->setWidget(body);
    scroll->verticalScrollBar()->setValue(scrolled);
    restoreFocus(spot, body);
}

namespace {

class RoledAccessible : public QAccessibleWidget
{
public:
    RoledAccessible(QWidget *widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}
    QString text(QAccessible::Text t) const override
    {
        QString said = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && said.isEmpty()) {
            if (const auto *button = qobject_cast<const QAbstractButton *>(widget()))
                said = button->text();
        }
        return said;
    }
    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (const auto *button = qobject_cast<const QAbstractButton *>(widget())) {
            names.prepend(pressAction());
            if (button->isCheckable())
                names.append(toggleAction());
        }
        return names;
    }
    void doAction(const QString &action) override
    {
        // Toggling a switch does what clicking it does: the program acts on clicks, and a bare
        // toggle would show a state that nothing acted on.
        if (auto *button = qobject_cast<QAbstractButton *>(widget());
            button && button->isEnabled() &&
            (action == pressAction() || (action == toggleAction() && button->isCheckable())))
            button->click();
        else
            QAccessibleWidget::doAction(action);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (const auto *button = qobject_cast<const QAbstractButton *>(widget()); button && button->isCheckable()) {
            s.checkable = true;
            s.checked = button->isChecked();
        }
        const QVariant selected = widget()->property("accessibleSelected");
        if (selected.isValid()) {
            s.selectable = true;
            s.selected = selected.toBool();
        }
        const QVariant expanded = widget()->property("accessibleExpanded");
        if (expanded.isValid()) {
            s.expandable = true;
            s.expanded = expanded.toBool();
            s.collapsed = !expanded.toBool();
        }
        return s;
    }
};

// A button whose role follows whether it is checkable at the time it is asked.
class ButtonAccessible : public RoledAccessible
{
public:
    explicit ButtonAccessible(QAbstractButton *button) : RoledAccessible(button, QAccessible::Button) {}
    QAccessible::Role role() const override
    {
        const auto *button = static_cast<const QAbstractButton *>(widget());
        if (!button->isCheckable())
            return QAccessible::Button;
        return button->autoExclusive() ? QAccessible::RadioButton : QAccessible::CheckBox;
    }
};

QAccessibleInterface *roledAccessible(const QString &, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    const QVariant role = object->property("kitAccessibleRole");
    if (role.isValid())
        return new RoledAccessible(static_cast<QWidget *>(object), QAccessible::Role(role.toInt()));
    // The program's switches. A kit button may be asked about before it is made checkable (its
    // name is set first), so every one of them is the kit's.
    auto *button = qobject_cast<QAbstractButton *>(object);
    if (button && (button->isCheckable() || qobject_cast<KitToolButton *>(button) ||
                   qobject_cast<KitSwitchButton *>(button) || qobject_cast<KitRadioButton *>(button)))
        return new ButtonAccessible(button);
    return nullptr;
}

QList<QWidget *> focusStops(const QWidget *container)
{
    QSet<QWidget *> stops;
    for (QWidget *w : container->findChildren<QWidget *>()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(container))
            stops.insert(w);
    }
    // In the order Tab follows.
    QList<QWidget *> ordered;
    for (QWidget *w = container->nextInFocusChain(); w && w != container && !stops.isEmpty();
         w = w->nextInFocusChain()) {
        if (stops.remove(w))
            ordered.append(w);
    }
    return ordered;
}

QString focusKey(const QWidget *w)
{
    QString text = w->accessibleName();
    if (text.isEmpty()) {
        if (const auto *button = qobject_cast<const QAbstractButton *>(w))
            text = button->text();
    }
    return w->objectName() + QLatin1Char('\n') + text;
}

} // namespace

void setAccessibleExpanded(QWidget *widget, bool expanded)
{
    const QVariant was = widget->property("accessibleExpanded");
    widget->setProperty("accessibleExpanded", expanded);
    if (was.isValid() && was.toBool() != expanded) {
        QAccessible::State changed;
        changed.expanded = true;
        changed.collapsed = true;
        QAccessibleStateChangeEvent event(widget, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void installAccessibleKit()
{
    QAccessible::installFactory(roledAccessible); // a factory already there is not added again
}

void setAccessibleRole(QWidget *widget, QAccessible::Role role)
{
    installAccessibleKit();
    widget->setProperty("kitAccessibleRole", int(role));
    // A screen reader may have asked about it already (a text set as it was made): what it was
    // told then makes way for the role's own.
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(widget);
    if (made && !dynamic_cast<RoledAccessible *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

FocusSpot focusSpotIn(const QWidget *container)
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus || !container->isAncestorOf(focus))
        return {};
    const QList<QWidget *> stops = focusStops(container);
    return {std::max(0, int(stops.indexOf(focus))), focusKey(focus)};
}

QList<QWidget *> focusStopsIn(const QWidget *area)
{
    return focusStops(area);
}

QWidget *firstFocusStop(const QWidget *area)
{
    const QList<QWidget *> stops = focusStops(area);
    return stops.isEmpty() ? nullptr : stops.constFirst();
}

namespace {
class RegionTabHook : public QObject
{
public:
    RegionTabHook(QWidget *screen, RegionTab decide) : QObject(screen), decide(std::move(decide))
    {
        setObjectName(QStringLiteral("regionTab"));
    }
    RegionTab decide;
};
} // namespace

void setRegionTab(QWidget *screen, RegionTab decide)
{
    delete screen->findChild<RegionTabHook *>(QStringLiteral("regionTab"), Qt::FindDirectChildrenOnly);
    new RegionTabHook(screen, std::move(decide));
}

bool tabAcrossRegions(QWidget *from, QWidget *chainNext, bool next)
{
    for (QWidget *w = from; w; w = w->parentWidget()) {
        if (auto *hook = w->findChild<RegionTabHook *>(QStringLiteral("regionTab"), Qt::FindDirectChildrenOnly))
            return hook->decide(from, chainNext, next);
    }
    return false;
}

QWidget *chainFocusStop(QWidget *from, bool next)
{
    for (QWidget *w = next ? from->nextInFocusChain() : from->previousInFocusChain(); w && w != from;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isVisible() && w->isEnabled() &&
            w->window() == from->window())
            return w;
    }
    return nullptr;
}

void markStartFocus(QWidget *control)
{
    control->setProperty("startsPage", true);
}

QWidget *startFocusOf(const QWidget *page)
{
    const QList<QWidget *> stops = focusStops(page);
    for (QWidget *w : stops) {
        if (w->property("startsPage").toBool())
            return w;
    }
    return stops.isEmpty() ? nullptr : stops.constFirst();
}

void restoreFocus(const FocusSpot &spot, QWidget *container)
{
    if (spot.index < 0 || !container)
        return;
    const QList<QWidget *> stops = focusStops(container);
    if (stops.isEmpty())
        return;
    QWidget *target = nullptr;
    int distance = INT_MAX;
    for (int i = 0; i < stops.size(); ++i) {
        if (focusKey(stops.at(i)) == spot.key && std::abs(i - spot.index) < distance) {
            target = stops.at(i);
            distance = std::abs(i - spot.index);
        }
    }
    if (!target)
        target = stops.at(std::min(spot.index, int(stops.size()) - 1));
    target->setFocus(Qt::OtherFocusReason);
}

} // namespace UiKit

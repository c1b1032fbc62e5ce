#include "shell/ui/UiKit.h"

#include "shell/UiMetrics.h"
#include "shell/UserPreferences.h"
#include "shell/ui/LiveAppearance.h"
#include "shell/ui/MaterialIcon.h"
#include "shell/ui/Navigator.h"
#include "shell/ui/Theme.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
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
        // Left and right follow the layout direction, as QLabel's own drawing does.
        p.drawText(contentsRect(), int(QStyle::visualAlignment(layoutDirection(), alignment())), shown);
    }
};

// The header's scrollbar shows only while the pointer is over the bar.
class HoverScrollArea : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;

protected:
    void enterEvent(QEnterEvent *) override { horizontalScrollBar()->setStyleSheet(thumbSheet(true)); }
    void leaveEvent(QEvent *) override { horizontalScrollBar()->setStyleSheet(thumbSheet(false)); }

public:
    static QString thumbSheet(bool visible)
    {
        QColor thumb = Theme::current().outlineVariant;
        thumb.setAlphaF(visible ? 0.5f : 0.0f);
        const int h = qMax(2, UiMetrics::px(2));
        return QStringLiteral("QScrollBar:horizontal { height: %1px; background: transparent; margin: 0; }"
                              "QScrollBar::handle:horizontal { background: %2; min-width: 18px; border-radius: 1px; }"
                              "QScrollBar::add-line, QScrollBar::sub-line { width: 0; }"
                              "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
            .arg(QString::number(h), Theme::css(thumb));
    }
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
        return int(std::ceil(lay(layout, width))) + contentsMargins().top() + contentsMargins().bottom();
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

} // namespace

QLabel *themedText(const QString &text, const TextOptions &options, QWidget *parent)
{
    const ThemeData &t = Theme::current();
    QLabel *label = options.elide ? new ElidedLabel(parent) : new QLabel(parent);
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
    label->setText(text);
    label->setWordWrap(options.wrap && !options.elide);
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
    label->setAccessibleName(name);
    return label;
}

QToolButton *compactIconButton(const QString &iconName, std::function<void()> onPressed, const QString &tooltip,
                               QWidget *parent, std::optional<QColor> color)
{
    auto *button = new QToolButton(parent);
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

void withStyledTooltip(QWidget *widget, const QString &message, std::optional<int> waitMs)
{
    if (!waitMs) {
        // Qt would render a tooltip that looks like HTML; outside text must stay plain.
        widget->setToolTip(Qt::mightBeRichText(message)
                               ? QStringLiteral("<p style='white-space:pre-wrap'>") + message.toHtmlEscaped() + QStringLiteral("</p>")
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
    auto *outer = new QVBoxLayout(bar);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *scroll = new HoverScrollArea(bar);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->horizontalScrollBar()->setStyleSheet(HoverScrollArea::thumbSheet(false));
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));

    auto *row = new QWidget;
    row->setAttribute(Qt::WA_TranslucentBackground);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(UiMetrics::px(16), UiMetrics::px(8), UiMetrics::px(16), UiMetrics::px(8));
    h->setSpacing(UiMetrics::px(8));
    if (leading)
        h->addWidget(leading);
    if (title)
        h->addWidget(title);
    h->addStretch(1);
    for (QWidget *a : actions)
        h->addWidget(a);
    scroll->setWidget(row);
    scroll->setMinimumHeight(row->sizeHint().height());
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    outer->addWidget(scroll);
    bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return bar;
}

QWidget *appCard(QWidget *child, bool elevated, std::optional<QColor> background, QWidget *parent)
{
    const auto colour = [background] { return background.value_or(Theme::current().surfaceContainer); };
    auto *card = new PaintedBox(colour, [] { return UiMetrics::size16; }, parent);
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
    auto *b = new QPushButton(text, parent);
    b->setProperty("filled", true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QPushButton *outlinedButton(const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setProperty("outlined", true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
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
    label->setText(text);
    label->setObjectName(QStringLiteral("recordValue"));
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

QScrollArea *bodyScroll()
{
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}

void replaceBody(QScrollArea *scroll, QWidget *body)
{
    const int scrolled = scroll->verticalScrollBar()->value();
    // The old body may hold the button whose press led here: it goes once that press is handled.
    if (QWidget *old = scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    scroll->setWidget(body);
    scroll->verticalScrollBar()->setValue(scrolled);
}

} // namespace UiKit

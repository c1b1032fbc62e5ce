#include "apply/ui/ElidedTextButton.h"

#include "common/ShownText.h"
#include "shell/UiMetrics.h"
#include "shell/ui/Theme.h"

#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace {
int padding()
{
    return UiMetrics::px(6);
}

qint64 s_textLayouts = 0;
// A line longer than this is wider than any window: its width says no more.
constexpr qsizetype kMeasuredChars = 1024;
} // namespace

ElidedTextButton::ElidedTextButton(const QString &text, int maxLines, QWidget *parent)
    : QAbstractButton(parent), m_maxLines(qMax(1, maxLines))
{
    setText(text);
    setFont(Theme::current().bodyMedium);
    setCursor(Qt::PointingHandCursor);
    // Several lines: as high as its width needs.
    QSizePolicy policy(QSizePolicy::Preferred, m_maxLines > 1 ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    policy.setHeightForWidth(m_maxLines > 1);
    setSizePolicy(policy);
}

void ElidedTextButton::setText(const QString &text)
{
    QAbstractButton::setText(::shownText(text));
    forgetMeasures();
}

void ElidedTextButton::forgetMeasures()
{
    m_lines.clear();
    m_sizeHint = QSize();
    updateGeometry();
}

bool ElidedTextButton::event(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        forgetMeasures();
    return QAbstractButton::event(event);
}

qint64 ElidedTextButton::textLayoutsForTesting()
{
    return s_textLayouts;
}

void ElidedTextButton::setTextColor(const QColor &color)
{
    m_color = color;
    update();
}

void ElidedTextButton::setTextDirection(Qt::LayoutDirection direction)
{
    m_textDirection = direction;
    update();
}

Qt::LayoutDirection ElidedTextButton::lineDirection(const QString &line) const
{
    if (m_textDirection != Qt::LayoutDirectionAuto)
        return m_textDirection;
    return line.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

QStringList ElidedTextButton::lines(int width) const
{
    for (const auto &[measured, lines] : std::as_const(m_lines)) {
        if (measured == width)
            return lines;
    }
    ++s_textLayouts;
    if (m_lines.size() >= 4)
        m_lines.removeFirst();
    QStringList out;
    const QFontMetrics fm(font());
    // A glyph is at least a pixel wide, so a line holds at most `width` characters: what lies
    // beyond the lines' room is never laid out (a cut text still ends with its ellipsis).
    const qsizetype room = qsizetype(m_maxLines) * (qsizetype(width) + 1);
    const QString flat = ::shownText(text(), room);
    if (m_maxLines == 1) {
        QString one = flat;
        one.replace(QLatin1Char('\n'), QLatin1Char(' '));
        out.append(fm.elidedText(one, Qt::ElideRight, width));
        m_lines.append({width, out});
        return out;
    }
    QTextLayout layout(flat, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        QString part = flat.mid(line.textStart(), line.textLength());
        if (out.size() == m_maxLines - 1) {
            // The last line takes the rest of the text and ends with the ellipsis.
            QString rest = ::shownText(QStringView(flat).mid(line.textStart()), qsizetype(width) + 1);
            rest.replace(QLatin1Char('\n'), QLatin1Char(' '));
            out.append(fm.elidedText(rest, Qt::ElideRight, width));
            break;
        }
        while (part.endsWith(QLatin1Char('\n')))
            part.chop(1);
        out.append(part);
    }
    layout.endLayout();
    m_lines.append({width, out});
    return out;
}

QString ElidedTextButton::shownText() const
{
    return lines(qMax(1, width() - 2 * padding())).join(QLatin1Char('\n'));
}

QSize ElidedTextButton::sizeHint() const
{
    if (m_sizeHint.isValid())
        return m_sizeHint;
    const QFontMetrics fm(font());
    const QFontMetricsF exact(font());
    int widest = 0;
    // Only the lines that can show count, each up to a length no window is wide enough for.
    const QStringList parts = text().split(QLatin1Char('\n'));
    const int rows = qMin(m_maxLines, int(parts.size()));
    // Rounded up, so a text that fits is never cut by a fraction of a pixel.
    for (int i = 0; i < rows; ++i)
        widest = qMax(widest, int(std::ceil(exact.horizontalAdvance(::shownText(parts[i], kMeasuredChars)))) + 1);
    m_sizeHint = QSize(widest + 2 * padding(), fm.lineSpacing() * qMax(1, rows) + 2 * padding());
    return m_sizeHint;
}

int ElidedTextButton::heightForWidth(int width) const
{
    const int rows = int(lines(qMax(1, width - 2 * padding())).size());
    return QFontMetrics(font()).lineSpacing() * qMax(1, rows) + 2 * padding();
}

QSize ElidedTextButton::minimumSizeHint() const
{
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(QStringLiteral("…")) + 2 * padding(), fm.lineSpacing() + 2 * padding()};
}

void ElidedTextButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const ThemeData &t = Theme::current();
    if (m_hovered && isEnabled()) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(t.hover);
        p.drawRoundedRect(QRectF(rect()), UiMetrics::size6, UiMetrics::size6);
    }
    QColor color = m_color.value_or(t.primary);
    if (!isEnabled())
        color.setAlphaF(0.4f);
    p.setPen(color);
    p.setFont(font());
    const QFontMetrics fm(font());
    const QRect area = rect().adjusted(padding(), padding(), -padding(), -padding());
    const QStringList shown = lines(area.width());
    // Centred vertically when the button is higher than its lines.
    int y = area.top() + qMax(0, (area.height() - fm.lineSpacing() * int(shown.size())) / 2);
    const Qt::Alignment side = (isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    for (const QString &line : shown) {
        // Forced: the painter's direction alone leaves a line of signs and digits ("- 0 + 1") to the
        // window's direction.
        const int direction =
            lineDirection(line) == Qt::RightToLeft ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight;
        p.drawText(QRect(area.left(), y, area.width(), fm.lineSpacing()), side | Qt::AlignVCenter | direction, line);
        y += fm.lineSpacing();
    }
}

void ElidedTextButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ElidedTextButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

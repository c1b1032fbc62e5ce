#include "shell/ui/SnackBar.h"

#include "shell/UiMetrics.h"
#include "shell/ui/GlobalKeys.h"
#include "shell/ui/Theme.h"

#include <QEvent>
#include <QLabel>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

namespace {

class SnackBarWidget : public QLabel
{
public:
    enum class Kind { plain, error, success };
    // A small frameless window of its own, kept over the bottom of the host window: painted inside
    // the host it would lie under any native child window there (a web view gets one when the
    // engine or an accessibility tool asks for it) and never be seen.
    SnackBarWidget(const QString &text, Kind kind, QWidget *host)
        : QLabel(host, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus), m_host(host),
          m_error(kind == Kind::error)
    {
        const ThemeData &t = Theme::current();
        const bool error = m_error;
        setTextFormat(Qt::PlainText);
        setText(text);
        setWordWrap(true);
        setFont(t.bodyMedium);
        const QColor fg = error ? t.onError : QColor(Qt::white);
        // A plain bar has the usual dark grey of snack bars.
        const QColor bg = error ? t.error : kind == Kind::success ? t.success : QColor(50, 50, 50);
        setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 4px; padding: %3px %4px; }")
                          .arg(Theme::css(fg), Theme::css(bg), QString::number(UiMetrics::px(14)),
                               QString::number(UiMetrics::px(16))));
        setAttribute(Qt::WA_DeleteOnClose);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFocusPolicy(Qt::NoFocus);
        host->installEventFilter(this);
        place();
        show();
        raise();
        QTimer::singleShot(SnackBar::kDurationMs, this, &QWidget::close);
    }
    bool isError() const { return m_error; }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::Resize:
        case QEvent::Move:
            place();
            break;
        case QEvent::Show:
            place();
            show();
            break;
        case QEvent::Hide:
            hide(); // a hidden or minimized window takes its bar along
            break;
        default:
            break;
        }
        return false;
    }
    void resizeEvent(QResizeEvent *e) override
    {
        QLabel::resizeEvent(e);
        // Round corners without a translucent window, which needs a compositor.
        QPainterPath outline;
        const qreal radius = 4;
        outline.addRoundedRect(QRectF(rect()), radius, radius);
        setMask(QRegion(outline.toFillPolygon().toPolygon()));
    }

private:
    void place()
    {
        const int margin = UiMetrics::px(8);
        const int width = m_host->width() - 2 * margin;
        setFixedWidth(qMax(50, width));
        adjustSize();
        move(m_host->mapToGlobal(QPoint(margin, m_host->height() - height() - margin)));
        raise();
    }
    QWidget *m_host;
    bool m_error;
};

QPointer<SnackBarWidget> s_current;

void show(const QString &message, SnackBarWidget::Kind kind)
{
    QWidget *place = GlobalKeys::get(GlobalKeys::homePage);
    if (!place)
        place = GlobalKeys::get(GlobalKeys::navigator);
    if (!place)
        return;
    // The window itself hosts the bar, so it stays above pages pushed over the home page.
    QWidget *host = place->window();
    if (s_current)
        s_current->close();
    s_current = new SnackBarWidget(message, kind, host);
}

} // namespace

void showErrorSnackBar(const QString &message)
{
    show(message, SnackBarWidget::Kind::error);
}

void showSuccessSnackBar(const QString &message)
{
    show(message, SnackBarWidget::Kind::success);
}

void showSnackBar(const QString &message)
{
    show(message, SnackBarWidget::Kind::plain);
}

QString SnackBar::currentText()
{
    return s_current && s_current->isVisible() ? s_current->text() : QString();
}

bool SnackBar::currentIsError()
{
    return s_current && s_current->isError();
}

#include "shell/ui/SnackBar.h"

#include "common/ShownText.h"
#include "shell/UiMetrics.h"
#include "shell/ui/GlobalKeys.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QAccessible>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRasterWindow>
#include <QTimer>

namespace {

// The bar's own child window inside the host window: painted plainly inside the host, the bar
// would lie under any native child window there (a web view gets one when the engine or an
// accessibility tool asks for it). A child window raised over its siblings is seen over them,
// and, being a child, only where the host is: minimised or covered by another program, the bar
// goes along. It paints on its own, apart from the host's accelerated painting.
class BarWindow : public QRasterWindow
{
public:
    explicit BarWindow(const QLabel &label) : m_label(label)
    {
        // Clicks and keys go to what lies beneath; the bar never takes the focus.
        setFlags(Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const_cast<QLabel &>(m_label).render(&painter);
    }

private:
    const QLabel &m_label;
};

class SnackBarWidget : public QObject
{
public:
    enum class Kind { plain, error, red, success };
    SnackBarWidget(const QString &text, Kind kind, QWidget *host, int durationMs)
        : QObject(host), m_host(host), m_error(kind == Kind::error || kind == Kind::red)
    {
        const ThemeData &t = Theme::current();
        // Lays out and draws the text; never shown itself.
        m_label.setTextFormat(Qt::PlainText);
        m_label.setText(shownText(text)); // a path or message from outside: a bounded prefix
        m_label.setWordWrap(true);
        m_label.setFont(t.bodyMedium);
        m_label.setLayoutDirection(host->layoutDirection());
        const QColor fg = kind == Kind::error ? t.onError : QColor(Qt::white);
        // A plain bar has the usual dark grey of snack bars.
        const QColor bg = kind == Kind::error     ? t.error
                          : kind == Kind::red     ? QColor(0xF4, 0x43, 0x36)
                          : kind == Kind::success ? t.success
                                                  : QColor(50, 50, 50);
        m_label.setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; padding: %3px %4px; }")
                                  .arg(Theme::css(fg), Theme::css(bg), QString::number(UiMetrics::px(14)),
                                       QString::number(UiMetrics::px(16))));
        m_label.ensurePolished();

        m_window = new BarWindow(m_label);
        m_container = QWidget::createWindowContainer(m_window, host);
        m_container->setObjectName(QStringLiteral("snackBar"));
        m_container->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_container->setFocusPolicy(Qt::NoFocus);
        // Painted in a window of its own, the text reaches no screen reader: the bar is an alert
        // in the window's tree, named by its message, and says it once as it appears.
        UiKit::setAccessibleRole(m_container, QAccessible::AlertMessage);
        m_container->setAccessibleName(m_label.text());
        host->installEventFilter(this);
        place();
        m_container->show();
        raise();
        QAccessibleEvent alert(m_container.data(), QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
        QTimer::singleShot(durationMs, this, [this] { deleteLater(); });
    }
    ~SnackBarWidget() override { delete m_container; }

    QString text() const { return m_label.text(); }
    bool isError() const { return m_error; }
    bool isShown() const { return m_container && m_container->isVisible(); }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::Resize:
            place();
            break;
        case QEvent::ChildAdded:
            // A page pushed later, or a view that got a native window of its own, stays below.
            QTimer::singleShot(0, this, [this] { raise(); });
            break;
        default:
            break;
        }
        return false;
    }

private:
    void raise()
    {
        if (!m_container)
            return;
        m_container->raise();
        m_window->raise();
    }
    void place()
    {
        if (!m_container)
            return;
        const int margin = UiMetrics::px(8);
        const int width = qMax(50, m_host->width() - 2 * margin);
        const int height = m_label.heightForWidth(width);
        m_label.resize(width, height);
        m_container->setGeometry(margin, m_host->height() - height - margin, width, height);
        // Round corners without a translucent window, which needs a compositor.
        QPainterPath outline;
        const qreal radius = 4;
        outline.addRoundedRect(QRectF(0, 0, width, height), radius, radius);
        m_window->setMask(QRegion(outline.toFillPolygon().toPolygon()));
        m_window->requestUpdate();
    }

    QWidget *m_host;
    bool m_error;
    QLabel m_label;
    BarWindow *m_window = nullptr;
    QPointer<QWidget> m_container;
};

QPointer<SnackBarWidget> s_current;

void show(const QString &message, SnackBarWidget::Kind kind, int durationMs = SnackBar::kDurationMs)
{
    QWidget *place = GlobalKeys::get(GlobalKeys::homePage);
    if (!place)
        place = GlobalKeys::get(GlobalKeys::navigator);
    if (!place)
        return;
    // The window itself hosts the bar, so it stays above pages pushed over the home page.
    QWidget *host = place->window();
    delete s_current;
    s_current = new SnackBarWidget(message, kind, host, durationMs);
}

} // namespace

void showErrorSnackBar(const QString &message)
{
    show(message, SnackBarWidget::Kind::error);
}

void showErrorSnackBarFor(const QString &message, int durationMs)
{
    show(message, SnackBarWidget::Kind::error, durationMs);
}

void showSuccessSnackBar(const QString &message)
{
    show(message, SnackBarWidget::Kind::success);
}

void showRedSnackBar(const QString &message)
{
    show(message, SnackBarWidget::Kind::red);
}

void showSnackBar(const QString &message)
{
    show(message, SnackBarWidget::Kind::plain);
}

QString SnackBar::currentText()
{
    return s_current && s_current->isShown() ? s_current->text() : QString();
}

bool SnackBar::currentIsError()
{
    return s_current && s_current->isError();
}

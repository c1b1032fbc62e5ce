#include "shell/ui/SnackBar.h"

#include "shell/UiMetrics.h"
#include "shell/ui/GlobalKeys.h"
#include "shell/ui/Theme.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>

namespace {

class SnackBarWidget : public QLabel
{
public:
    enum class Kind { plain, error, success };
    SnackBarWidget(const QString &text, Kind kind, QWidget *host) : QLabel(host), m_error(kind == Kind::error)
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
        if (e->type() == QEvent::Resize)
            place();
        return false;
    }

private:
    void place()
    {
        QWidget *host = parentWidget();
        const int margin = UiMetrics::px(8);
        const int width = host->width() - 2 * margin;
        setFixedWidth(qMax(50, width));
        adjustSize();
        move(margin, host->height() - height() - margin);
        raise();
    }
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

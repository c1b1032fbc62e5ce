#include "browser/ui/UrlEntryDialog.h"

#include "browser/ui/UrlTextController.h"
#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/LiveAppearance.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QApplication>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QShortcut>
#include <QVariantAnimation>

namespace {
// A cheap blur: shrink and grow back smoothly.
QPixmap blurred(const QPixmap &source)
{
    if (source.isNull())
        return source;
    const QSize small = (source.size() / 12).expandedTo(QSize(1, 1));
    return source.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .scaled(source.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
} // namespace

UrlEntryDialog::UrlEntryDialog(QWidget *window, UrlTextController *text, std::function<void(const QString &)> onSubmit)
    : QWidget(window), m_text(text), m_onSubmit(std::move(onSubmit))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("urlEntryDialog"));
    UiKit::setAccessibleRole(this, QAccessible::Dialog);
    // Escape closes it wherever focus is in the window while it is open.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &UrlEntryDialog::closeDialog);
    const ThemeData &theme = Theme::current();

    m_box = new QFrame(this);
    m_box->setObjectName(QStringLiteral("urlEntryBox"));
    m_box->setStyleSheet(QStringLiteral("#urlEntryBox { background: %1; border: 2px solid %2; border-radius: 30px; }")
                             .arg(Theme::css(theme.dialogBackground), Theme::css(theme.primary)));
    auto *shadow = new QGraphicsDropShadowEffect(m_box);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 90));
    m_box->setGraphicsEffect(shadow);
    auto *row = new QHBoxLayout(m_box);
    row->setContentsMargins(UiMetrics::px(20), 0, UiMetrics::px(20), 0);
    row->setSpacing(UiMetrics::px(8));
    row->addWidget(UiKit::themedIcon(QStringLiteral("search")));
    m_field = new QLineEdit(m_box);
    m_field->setFrame(false);
    m_field->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    m_field->setPlaceholderText(
        translate(QStringLiteral("All large language models are supported — feel free to search for any platform.")));
    m_field->setText(m_text ? m_text->text() : QString());
    const auto name = [this] {
        const QString address = translate(QStringLiteral("Enter address"));
        setAccessibleName(address);
        m_field->setAccessibleName(address);
    };
    name();
    LiveAppearance::onLanguageChange(this, name);
    row->addWidget(m_field, 1);
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (m_text)
            m_text->setText(t);
    });
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        const QString submitted = m_field->text();
        // Closing first: the submit may replace the page this dialog was opened from.
        auto onSubmit = m_onSubmit;
        closeDialog();
        if (onSubmit)
            onSubmit(submitted);
    });
    m_field->installEventFilter(this);

    m_scaleIn = new QVariantAnimation(this);
    m_scaleIn->setDuration(300);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    m_scaleIn->setEasingCurve(curve);
    m_scaleIn->setStartValue(0.0);
    m_scaleIn->setEndValue(1.0);
    connect(m_scaleIn, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { placeBox(v.toDouble()); });
}

UrlEntryDialog *UrlEntryDialog::shownOver(QWidget *window)
{
    for (auto *open : window->findChildren<UrlEntryDialog *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (open->isVisible() && !open->m_closing)
            return open;
    }
    return nullptr;
}

void UrlEntryDialog::open()
{
    QWidget *window = parentWidget();
    m_returnFocus = QApplication::focusWidget();
    m_backdrop = blurred(window->grab());
    setGeometry(window->rect());
    show();
    raise();
    m_field->setFocus();
    // Typing replaces the address, as in every browser.
    m_field->selectAll();
    m_scaleIn->start();
}

void UrlEntryDialog::placeBox(double scale)
{
    m_scale = scale;
    const double width = std::min(0.9 * this->width(), 0.9 * this->height());
    const double height = UiMetrics::px(60);
    const QSizeF size(std::max(1.0, width * scale), std::max(1.0, height * scale));
    m_box->setGeometry(
        QRectF(QPointF((this->width() - size.width()) / 2, (this->height() - size.height()) / 2), size).toRect());
}

void UrlEntryDialog::resizeEvent(QResizeEvent *)
{
    placeBox(m_scale);
}

void UrlEntryDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!m_backdrop.isNull())
        p.drawPixmap(rect(), m_backdrop);
    p.fillRect(rect(), QColor(128, 128, 128, 26));
    p.fillRect(rect(), QColor(0, 0, 0, 153));
}

void UrlEntryDialog::mousePressEvent(QMouseEvent *event)
{
    if (!m_box->geometry().contains(event->position().toPoint()))
        closeDialog();
}

void UrlEntryDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        closeDialog();
    else
        QWidget::keyPressEvent(event);
}

bool UrlEntryDialog::focusNextPrevChild(bool)
{
    // Tab stays inside: the controls behind the backdrop are out of reach while it is open.
    m_field->setFocus(Qt::TabFocusReason);
    return true;
}

bool UrlEntryDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        closeDialog();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void UrlEntryDialog::closeDialog()
{
    if (!isVisible())
        return;
    m_closing = true;
    m_scaleIn->stop();
    emit closed();
    // Back to where the user was, unless the submit moved on to somewhere else.
    QPointer<QWidget> back = m_returnFocus;
    close();
    if (back && back->isVisible() && back->isEnabled())
        back->setFocus(Qt::OtherFocusReason);
}

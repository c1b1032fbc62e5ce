#include "backup/ui/BackupUiKit.h"

#include "backup/BackupRestore.h"
#include "backup/ui/BackupDialog.h"
#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/SnackBar.h"
#include "shell/ui/Spinner.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace BackupUi {

namespace {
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

QWidget *recordLine(const QString &iconName, const QString &lineName, QWidget *value)
{
    auto *line = new QWidget;
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(UiMetrics::px(8));
    QLabel *icon = UiKit::themedIcon(iconName, {}, {}, line);
    UiKit::withStyledTooltip(icon, lineName);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(value, 1);
    return line;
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

QToolButton *collectedButton(bool collected, std::function<void()> onPressed)
{
    const ThemeData &t = Theme::current();
    QToolButton *button = UiKit::compactIconButton(collected ? QStringLiteral("star") : QStringLiteral("star_border"),
                                                   std::move(onPressed), translate(QStringLiteral("Toggle Collected")),
                                                   nullptr, collected ? QColor(0xFB, 0xC0, 0x2D) : t.iconColor);
    button->setObjectName(QStringLiteral("toggleCollected"));
    button->setProperty("collected", collected);
    return button;
}

QWidget *iconSpinner(QWidget *parent)
{
    return new Spinner(parent, int(Theme::current().iconSize + 0.5));
}

QLabel *pageTitle(const QString &text)
{
    UiKit::TextOptions style;
    style.font = Theme::current().titleLarge;
    style.font->setBold(true);
    style.wrap = false;
    return UiKit::themedText(text, style);
}

QLabel *heading(const QString &text)
{
    UiKit::TextOptions style;
    style.font = Theme::current().bodyMedium;
    style.font->setBold(true);
    return UiKit::themedText(text, style);
}

QLabel *fieldLabel(const QString &text)
{
    UiKit::TextOptions style;
    style.font = Theme::current().bodySmall;
    return UiKit::themedText(text, style);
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

QWidget *centred(const QList<QWidget *> &children)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->addStretch(1);
    for (QWidget *child : children)
        column->addWidget(child, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return box;
}

void confirmRestore(QWidget *host, const BackupZipPtr &record, std::function<void()> onRestore)
{
    const QString blocked = BackupRestore::restoreBlockedMessage();
    if (!blocked.isEmpty()) {
        showErrorSnackBar(blocked);
        return;
    }
    // What the restore replaces is named before the user agrees to it.
    auto addList = [](BackupDialog *dialog, const QString &heading, const QStringList &paths, const QString &name) {
        if (paths.isEmpty())
            return;
        QLabel *title = UiKit::themedText(translate(heading), {}, dialog);
        title->setMaximumWidth(UiMetrics::px(560));
        QLabel *list = UiKit::themedText(paths.join(QLatin1Char('\n')), {}, dialog);
        list->setObjectName(name);
        list->setMaximumWidth(UiMetrics::px(560));
        list->setTextInteractionFlags(Qt::TextSelectableByMouse);
        dialog->content()->addWidget(title);
        dialog->content()->addWidget(list);
    };
    BackupDialog::confirm(
        host, translate(QStringLiteral("Confirm Restore")),
        translateWith(QStringLiteral("Are you sure you want to restore %s?"),
                      {{QStringLiteral("%s"), record->user_label}}),
        translate(QStringLiteral("Restore")), BackupDialog::ButtonKind::emphasised,
        [onRestore](BackupDialog *dialog) {
            dialog->close();
            onRestore();
        },
        [record, addList](BackupDialog *dialog) {
            addList(dialog,
                    QStringLiteral("These folders will be replaced with their backed-up contents; what they hold "
                                   "now goes to the Trash:"),
                    record->allowed_folders, QStringLiteral("replacedFolders"));
            addList(dialog, QStringLiteral("These files will be overwritten:"), record->allowed_files,
                    QStringLiteral("replacedFiles"));
        });
}

} // namespace BackupUi

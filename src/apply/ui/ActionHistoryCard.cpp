#include "apply/ui/ActionHistoryCard.h"

#include "apply/AnswerApplier.h"
#include "apply/ui/ActionHistoryListing.h"
#include "apply/ui/ChangeRowList.h"
#include "apply/ui/ElidedTextButton.h"
#include "apply/ui/PromptDialog.h"
#include "apply/ui/SlicedWork.h"
#include "browser/ui/PageIcons.h"
#include "common/ShownText.h"
#include "send/ui/InsertContentButton.h"
#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/FlowRowLayout.h"
#include "shell/ui/KitButtons.h"
#include "shell/ui/MaterialIcon.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"
#include "workspace/ui/OpenWithDefaultApp.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Up to this many rows the labels are worked out at once; beyond, off the UI thread.
constexpr qsizetype kLabelsAtOnce = 512;

QLocale enUs()
{
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

// The entry's site: a click shows it in a tab, a right-click copies its address.
// The site the answer came from: a click (or Space) shows it in a tab, a right click copies its
// address. A button, so the keyboard and a screen reader reach it as they do the others.
class SiteIcon : public KitToolButton
{
public:
    SiteIcon(const QString &url, std::function<void(const QString &)> showUrlInTab)
        : m_url(url), m_showUrlInTab(std::move(showUrlInTab))
    {
        setObjectName(QStringLiteral("siteIcon"));
        const int side = UiMetrics::px(24);
        const int inner = UiMetrics::px(18);
        const qreal dpr = devicePixelRatioF();
        QPixmap circle(QSize(side, side) * dpr);
        circle.setDevicePixelRatio(dpr);
        circle.fill(Qt::transparent);
        QPainter p(&circle);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(0, 0, side, side));
        const QPixmap icon = PageIcons::siteIcon(url, inner);
        p.drawPixmap(QRectF((side - inner) / 2.0, (side - inner) / 2.0, inner, inner), icon, QRectF(icon.rect()));
        p.end();
        setIcon(QIcon(circle));
        setIconSize(QSize(side, side));
        setFixedSize(side, side);
        setAutoRaise(true);
        setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; background: transparent; }"));
        setCursor(Qt::PointingHandCursor);
        setAccessibleDescription(url);
        UiKit::withStyledTooltip(
            this, translateWith(QStringLiteral("Navigate to: %v"), {{QStringLiteral("%v"), leftToRight(url)}}), 500);
        connect(this, &QAbstractButton::clicked, this, [this] {
            if (m_showUrlInTab)
                m_showUrlInTab(m_url);
        });
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::RightButton && rect().contains(event->position().toPoint()))
            QGuiApplication::clipboard()->setText(m_url);
        KitToolButton::mouseReleaseEvent(event);
    }

private:
    QString m_url;
    std::function<void(const QString &)> m_showUrlInTab;
};

ElidedTextButton *textButton(const QString &text, std::function<void()> onPressed, const char *name = nullptr)
{
    auto *button = new ElidedTextButton(text);
    if (name)
        button->setObjectName(QLatin1String(name));
    if (onPressed)
        QObject::connect(button, &QAbstractButton::clicked, button, [onPressed] { onPressed(); });
    return button;
}

// A change's action buttons, on one line: every row of a card is then as high as the first, and
// the card's height is known without laying its rows out. Where the line is too narrow for every
// button, the icons that have a label beside them give way first (the label does the same and
// tells more); narrower still, the labels give way to the icons: a cut "Upda…" tells less than
// the icon.
class ActionRow : public QWidget
{
public:
    ActionRow()
    {
        m_row = new QHBoxLayout(this);
        m_row->setContentsMargins(0, 0, 0, 0);
        m_row->setSpacing(UiMetrics::px(2));
    }
    void addIcon(QWidget *icon) { add(icon, Kind::lone); }
    void addPair(QWidget *icon, QWidget *label)
    {
        add(icon, Kind::pairedIcon);
        add(label, Kind::label);
    }
    void finish()
    {
        m_row->addStretch(1);
        setMinimumHeight(sizeHint().height()); // as high with its icons given way as with them
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // The width each choice needs: everything, the labels with the lone icons, the icons.
        const auto needs = [this](Kind left) {
            int full = 0, shown = 0;
            for (const auto &[widget, kind] : std::as_const(m_items)) {
                if (kind == left)
                    continue;
                full += qMax(widget->sizeHint().width(), widget->minimumWidth()); // icons have a fixed size
                ++shown;
            }
            return full + m_row->spacing() * qMax(0, shown - 1);
        };
        Kind hidden = Kind::none;
        if (needs(Kind::none) > width())
            hidden = needs(Kind::pairedIcon) <= width() ? Kind::pairedIcon : Kind::label;
        // A row has one height, so it cannot wrap: in a panel too narrow even for the icons, those
        // that fit are shown and the rest left out, rather than drawn over each other.
        int used = 0;
        for (const auto &[widget, kind] : std::as_const(m_items)) {
            if (kind == hidden) {
                widget->setVisible(false);
                continue;
            }
            used += (used > 0 ? m_row->spacing() : 0) + qMax(widget->sizeHint().width(), widget->minimumWidth());
            widget->setVisible(used <= width());
        }
    }

private:
    enum class Kind { none, lone, pairedIcon, label };
    void add(QWidget *widget, Kind kind)
    {
        m_items.append({widget, kind});
        m_row->addWidget(widget);
    }
    QHBoxLayout *m_row;
    QList<std::pair<QWidget *, Kind>> m_items;
};

// A text of a card's row: up to half the row before the buttons beside it wrap; once they wrap,
// a row of its own.
FlowRowLayout::Options textOptions(const QWidget *text)
{
    FlowRowLayout::Options options;
    options.stretch = 1;
    options.aloneWhenWrapped = true;
    options.minimumWidth = [text](int room) {
        return qMax(text->minimumSizeHint().width(), qMin(text->sizeHint().width(), room / 2));
    };
    return options;
}

// A row that wraps in a narrow card.
FlowRowLayout *flowRow(QWidget *owner, int spacing)
{
    auto *row = new FlowRowLayout(owner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

QToolButton *iconButton(const QString &icon, const QString &tooltip, std::function<void()> onPressed, const char *name)
{
    QToolButton *button = UiKit::compactIconButton(icon, std::move(onPressed), tooltip);
    button->setObjectName(QLatin1String(name));
    return button;
}

} // namespace

ActionHistoryCard::ActionHistoryCard(const ActionBlock &entry, bool expanded,
                                     std::function<void(bool)> onExpansionChanged, QObject *context,
                                     const HistoryCardServices &services, HistoryActions::Refresh refresh,
                                     SlicedWork &work, QWidget *parent)
    : QWidget(parent), m_entry(entry), m_rows(ActionHistoryListing::cardRows(entry)), m_expanded(expanded),
      m_onExpansionChanged(std::move(onExpansionChanged)), m_context(context), m_services(services),
      m_refresh(std::move(refresh)), m_work(work)
{
    m_shown = shownState(entry);
    m_when = timeText();
    setObjectName(QStringLiteral("actionHistoryCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (m_rows.isEmpty())
        return; // nothing to show: an empty box
    auto *inner = new QWidget;
    auto *innerColumn = new QVBoxLayout(inner);
    innerColumn->setContentsMargins(0, 0, 0, 0);
    innerColumn->setSpacing(UiMetrics::px(4));
    m_title = buildTitle();
    innerColumn->addWidget(m_title);
    m_body = buildBody();
    innerColumn->addWidget(m_body);
    m_body->setVisible(m_expanded);
    if (m_expanded)
        buildRows(); // laid out with the card, as it first shows

    m_frame = UiKit::appCard(inner, false);
    // The card is a group named by its time: where one file is in two answers, its rows' controls
    // read alike, and the group they are in tells which answer they belong to.
    UiKit::setAccessibleRole(m_frame, QAccessible::Grouping);
    m_frame->setAccessibleName(m_when);
    m_frame->layout()->setContentsMargins(UiMetrics::px(8), UiMetrics::px(6), UiMetrics::px(8), UiMetrics::px(6));
    column->addWidget(m_frame);
}

QList<ActionHistoryCard::ShownChange> ActionHistoryCard::shownState(const ActionBlock &entry)
{
    QList<ShownChange> state;
    state.reserve(entry.codeBlockInfos.size());
    for (const CodeBlockInfoPtr &change : entry.codeBlockInfos) {
        if (change)
            state.append({change.get(), change->buttonOption, change->entityPathExist, change->diffInfo.diffNumber});
        else
            state.append({nullptr, ButtonOption::none, false, {}});
    }
    return state;
}

bool ActionHistoryCard::showsStateOf(const ActionBlock &entry) const
{
    return entry.prompt.size() == m_entry.prompt.size() && entry.url == m_entry.url && shownState(entry) == m_shown;
}

int ActionHistoryCard::sideMargin(int width)
{
    // A quarter of what the widest button leaves on each side, at most the usual margin: nested
    // margins then still leave that button its width.
    const int button = int(Theme::current().iconSize + 0.5) + UiMetrics::px(12);
    return qBound(0, (width - button) / 4, UiMetrics::px(8));
}

void ActionHistoryCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!m_frame)
        return;
    const int side = sideMargin(width());
    const QMargins m = m_frame->layout()->contentsMargins();
    if (m.left() != side)
        m_frame->layout()->setContentsMargins(side, m.top(), side, m.bottom());
}

QString ActionHistoryCard::timeText() const
{
    const QDateTime time = m_entry.time.toDateTime();
    QString text = enUs().toString(time, QStringLiteral("HH:mm:ss"));
    if (const std::optional<qint64> days = ActionHistoryListing::daysAgo(time, LocalTime::now().toDateTime().date()))
        text += QStringLiteral("  • ") + QString::number(*days);
    return text;
}

QString ActionHistoryCard::timeTooltip() const
{
    const QDateTime time = m_entry.time.toDateTime();
    QString text = enUs().toString(time, QStringLiteral("yyyy-MM-dd"));
    if (const std::optional<qint64> days = ActionHistoryListing::daysAgo(time, LocalTime::now().toDateTime().date())) {
        text += QStringLiteral("  •  ") +
                translateWith(*days == 1 ? QStringLiteral("%s day ago") : QStringLiteral("%s days ago"),
                              {{QStringLiteral("%s"), QString::number(*days)}});
    }
    return text;
}

QString ActionHistoryCard::cardControlName(const QString &action) const
{
    // Cards differ by their time: the same buttons of two cards then read apart.
    return action + QStringLiteral(": ") + m_when;
}

QWidget *ActionHistoryCard::buildTitle()
{
    auto *title = new QWidget;
    title->setObjectName(QStringLiteral("cardTitle"));
    title->setCursor(Qt::PointingHandCursor);
    FlowRowLayout *row = flowRow(title, UiMetrics::px(4));
    auto *site = new SiteIcon(m_entry.url, m_services.showUrlInTab);
    // Named by its site and the card's time: two answers from one site read apart.
    const QString host = QUrl(m_entry.url).host();
    UiKit::setShortName(site, translateWith(QStringLiteral("Navigate to: %v"),
                                            {{QStringLiteral("%v"), leftToRight(host.isEmpty() ? m_entry.url : host) +
                                                                        QStringLiteral(", ") + m_when}}));
    row->addWidget(site);
    // The header's keyboard stop: Enter or Space on it opens or closes the card, as a click does.
    ElidedTextButton *time = textButton(
        m_when, [this] { setExpanded(!m_expanded); }, "entryTime");
    UiKit::setAccessibleRole(time, QAccessible::Button); // reports whether the card is open
    UiKit::setAccessibleExpanded(time, m_expanded);
    time->setTextColor(Theme::current().textColor);
    UiKit::withStyledTooltip(time, timeTooltip(), 300);
    FlowRowLayout::Options timeOptions = textOptions(time);
    timeOptions.stretch = 0; // the title's free width stays a place to click
    row->addWidget(time, timeOptions);
    // Pushes the buttons to the row's end; a press on it is a press on the title.
    auto *gap = new QWidget;
    gap->setFixedHeight(1);
    FlowRowLayout::Options gapOptions;
    gapOptions.stretch = 1;
    gapOptions.minimumWidth = [](int) { return 0; };
    row->addWidget(gap, gapOptions);

    // Both are made, and shown as the state asks: they come and go with it in place.
    m_saveAll = iconButton(
        QStringLiteral("done_all"), translate(QStringLiteral("Save All")),
        [this] { HistoryActions::saveAllFromHistory(m_services.ui, m_context, m_rows, m_refresh); }, "saveAll");
    UiKit::setShortName(m_saveAll, cardControlName(translate(QStringLiteral("Save All"))));
    row->addWidget(m_saveAll);
    // Undo All also reaches the earlier changes of a path that the rows hide behind its last one.
    m_undoAll = iconButton(
        QStringLiteral("undo"), translate(QStringLiteral("Undo All")),
        [this] {
            HistoryActions::undoAllFromHistory(m_services.ui, m_context,
                                               ActionHistoryListing::displayableChanges(m_entry), m_refresh);
        },
        "undoAll");
    UiKit::setShortName(m_undoAll, cardControlName(translate(QStringLiteral("Undo All"))));
    row->addWidget(m_undoAll);
    showTitleButtons();
    m_arrow = UiKit::themedIcon(m_expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"));
    row->addWidget(m_arrow);
    return title;
}

void ActionHistoryCard::showTitleButtons()
{
    bool saveAll = false, undoAll = false;
    for (const CodeBlockInfoPtr &change : std::as_const(m_rows)) {
        const ButtonOption option = change->buttonOption;
        saveAll = saveAll || option == ButtonOption::create || option == ButtonOption::update;
    }
    for (const CodeBlockInfoPtr &change : ActionHistoryListing::displayableChanges(m_entry)) {
        const ButtonOption option = change->buttonOption;
        undoAll = undoAll || option == ButtonOption::created || option == ButtonOption::updated;
    }
    m_saveAll->setVisible(saveAll);
    m_undoAll->setVisible(undoAll);
}

QWidget *ActionHistoryCard::buildBody()
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("cardBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(UiMetrics::px(2));
    const QString prompt = m_entry.prompt;
    if (!prompt.isEmpty()) {
        auto *promptLine = new QWidget;
        FlowRowLayout *row = flowRow(promptLine, UiMetrics::px(2));
        QToolButton *copy = iconButton(
            QStringLiteral("content_copy"), translate(QStringLiteral("Copy prompt")),
            [prompt] { QGuiApplication::clipboard()->setText(prompt); }, "copyPrompt");
        UiKit::setShortName(copy, cardControlName(translate(QStringLiteral("Copy prompt"))));
        row->addWidget(copy);
        // Only what two lines can show of a prompt that may hold whole files; the dialog and the
        // copy button get all of it.
        auto *text = new ElidedTextButton(shownText(QStringView(prompt).trimmed()), 2);
        text->setObjectName(QStringLiteral("promptButton"));
        // Two answers may well have one prompt: the card's time tells them apart, the prompt
        // itself is the description.
        text->setAccessibleName(cardControlName(translate(QStringLiteral("Prompt"))));
        text->setAccessibleDescription(text->text());
        text->setTextColor(Theme::current().textColor);
        connect(text, &QAbstractButton::clicked, this, [this, prompt] { PromptDialog::showPrompt(prompt, window()); });
        row->addWidget(text, textOptions(text));
        column->addWidget(promptLine);
        column->addSpacing(UiMetrics::px(8));
    }
    m_rowList = new ChangeRowList(m_rows.size(), lastControlAboveRows(body), m_work);
    column->addWidget(m_rowList);
    return body;
}

QWidget *ActionHistoryCard::lastControlAboveRows(QWidget *body) const
{
    QWidget *before = nullptr;
    for (QWidget *widget : m_title->findChildren<QWidget *>() + body->findChildren<QWidget *>()) {
        if (widget->focusPolicy() & Qt::TabFocus && !widget->isHidden() &&
            !(m_rowList && m_rowList->isAncestorOf(widget)))
            before = widget;
    }
    return before;
}

bool ActionHistoryCard::showInPlace(const ActionBlock &entry)
{
    if (!m_title || m_retired || entry.prompt != m_entry.prompt || entry.url != m_entry.url)
        return false;
    const QList<CodeBlockInfoPtr> rows = ActionHistoryListing::cardRows(entry);
    if (rows.size() != m_rows.size())
        return false;
    // The rows' labels stay right only while every row is the same file.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i]->filePath != m_rows[i]->filePath)
            return false;
    }
    m_entry = entry;
    m_rows = rows;
    m_shown = shownState(entry);

    showTitleButtons();
    if (m_rowList)
        m_rowList->remakeBuilt(lastControlAboveRows(m_body));
    return true;
}

void ActionHistoryCard::buildRows()
{
    if (!m_rowList || m_retired || m_labelsPending)
        return;
    if (m_labels.isEmpty()) {
        QStringList paths;
        paths.reserve(m_rows.size());
        for (const CodeBlockInfoPtr &row : std::as_const(m_rows))
            paths.append(row->filePath);
        const auto label = [](const QStringList &paths) {
            QStringList labels = ActionHistoryListing::shortestUniquePathSuffixes(paths);
            QStringList names = ActionHistoryListing::rowNameLabels(labels);
            return std::pair{labels, names};
        };
        if (paths.size() <= kLabelsAtOnce) {
            std::tie(m_labels, m_nameLabels) = label(paths);
        } else {
            m_labelsPending = true;
            QtConcurrent::run(label, paths).then(this, [this](const std::pair<QStringList, QStringList> &labels) {
                std::tie(m_labels, m_nameLabels) = labels;
                m_labelsPending = false;
                if (m_expanded)
                    buildRows();
            });
            return;
        }
    }
    m_rowList->start([this](qsizetype index) { return buildRow(m_rows[index], m_labels[index], m_nameLabels[index]); });
}

qsizetype ActionHistoryCard::builtRows() const
{
    return m_rowList ? m_rowList->builtCount() : 0;
}

void ActionHistoryCard::retire()
{
    m_retired = true;
    if (m_rowList)
        m_rowList->stop();
}

bool ActionHistoryCard::takeApartSome()
{
    retire();
    return m_rowList && m_rowList->takeApartSome();
}

QWidget *ActionHistoryCard::buildRow(const CodeBlockInfoPtr &change, const QString &shownPath, const QString &nameLabel)
{
    // Each control is named by what it does and to which file: the row's icon and the text beside
    // it, and the card's rows, then read apart. The whole path goes in the description.
    const QString wholePath = shownText(change->filePath);
    const auto name = [&nameLabel, &wholePath](QWidget *control, const QString &action,
                                               std::optional<QString> description = {}) {
        UiKit::setShortName(control, action + QStringLiteral(": ") + nameLabel);
        control->setAccessibleDescription(description.value_or(wholePath));
    };

    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("changeRow"));
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, UiMetrics::px(4), 0, UiMetrics::px(4));
    column->setSpacing(0);

    // One line whatever the width: the path gives way (elided) before anything wraps.
    auto *fileLine = new QWidget;
    auto *fileRow = new QHBoxLayout(fileLine);
    fileRow->setContentsMargins(0, 0, 0, 0);
    fileRow->setSpacing(UiMetrics::px(4));
    auto *send = new InsertContentButton(m_services.send, change->filePath, Theme::current().iconSize);
    name(send, translate(QStringLiteral("Send to AI")), translate(QStringLiteral("Insert content into AI")));
    fileRow->addWidget(send);
    const QString path = change->filePath;
    ElidedTextButton *label = textButton(
        shownPath, [path] { openWithDefaultApp(path); }, "fileLabel");
    label->setTextDirection(Qt::LeftToRight);
    label->setEnabled(change->entityPathExist);
    label->setMinimumWidth(0);
    name(label, translate(QStringLiteral("Open")));
    fileRow->addWidget(label, 1);
    UiKit::withStyledTooltip(fileLine, path, 500);
    column->addWidget(fileLine);

    QObject *context = m_context;
    ApplyUi &ui = m_services.ui;
    const HistoryActions::Refresh refresh = m_refresh;
    auto *actions = new ActionRow;
    actions->setObjectName(QStringLiteral("changeActions"));
    // An icon button and a text button beside it that do the same: the icon is named by what both
    // do, the text button by what it shows.
    auto pair = [&](const QString &icon, const QString &english, std::function<void()> action, const char *object) {
        const QString text = translate(english);
        QToolButton *iconOne = iconButton(icon, text, action, object);
        name(iconOne, translate(QStringLiteral("Save")), text);
        ElidedTextButton *textOne = textButton(text, action, object);
        name(textOne, text);
        actions->addPair(iconOne, textOne);
    };
    const auto create = [&ui, context, change, refresh] {
        HistoryActions::createFromHistory(ui, context, change, refresh);
    };
    const auto write = [&ui, context, change, refresh] {
        HistoryActions::writeFromHistory(ui, context, change, refresh);
    };
    const auto undo = [&ui, context, change, refresh] {
        HistoryActions::undoFromHistory(ui, context, change, refresh);
    };
    const auto undoButton = [&] {
        QToolButton *button = iconButton(QStringLiteral("undo"), translate(QStringLiteral("Undo")), undo, "undo");
        name(button, translate(QStringLiteral("Undo")));
        return button;
    };
    switch (change->buttonOption) {
    case ButtonOption::create:
        pair(QStringLiteral("note_add"), QStringLiteral("Create"), create, "create");
        break;
    case ButtonOption::created:
        pair(QStringLiteral("task_alt"), QStringLiteral("Created"), write, "created");
        actions->addIcon(undoButton());
        break;
    case ButtonOption::updated:
        pair(QStringLiteral("task_alt"), QStringLiteral("Updated"), write, "updated");
        actions->addIcon(undoButton());
        break;
    case ButtonOption::update:
        pair(QStringLiteral("edit_note"), QStringLiteral("Update"), write, "update");
        break;
    case ButtonOption::none:
        break;
    }
    if (change->buttonOption != ButtonOption::created) {
        const auto [deleted, inserted] = ActionHistoryListing::diffCounts(change->diffInfo);
        const auto diff = [&ui, context, change] { AnswerApplier::openDiffCheckerAndApply(ui, context, *change); };
        const QString countsText =
            QStringLiteral("- ") + QString::number(deleted) + QStringLiteral(" + ") + QString::number(inserted);
        ElidedTextButton *counts = textButton(countsText, diff, "diffChecker");
        // "- 0 + 1" in every language, as the Difference Checker writes it.
        counts->setTextDirection(Qt::LeftToRight);
        name(counts, countsText,
             translateWith(QStringLiteral("%d deletion & %i insertion"),
                           {{QStringLiteral("%d"), QString::number(deleted)},
                            {QStringLiteral("%i"), QString::number(inserted)}}));
        QToolButton *checker =
            iconButton(QStringLiteral("difference"), translate(QStringLiteral("Diff Checker")), diff, "diffChecker");
        name(checker, translate(QStringLiteral("Diff Checker")));
        actions->addPair(checker, counts);
    }
    actions->finish();
    column->addWidget(actions);
    return block;
}

void ActionHistoryCard::setExpanded(bool expanded)
{
    if (!m_body || expanded == m_expanded)
        return;
    m_expanded = expanded;
    m_body->setVisible(expanded);
    if (QWidget *time = findChild<QWidget *>(QStringLiteral("entryTime")))
        UiKit::setAccessibleExpanded(time, expanded);
    if (expanded)
        buildRows();
    if (m_arrow) {
        const ThemeData &t = Theme::current();
        m_arrow->setPixmap(
            MaterialIcon::pixmap(expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                 int(t.iconSize + 0.5), t.iconColor, devicePixelRatioF()));
    }
    if (m_onExpansionChanged)
        m_onExpansionChanged(expanded);
}

bool ActionHistoryCard::onTitle(const QPointF &position) const
{
    return m_title && m_title->rect().contains(m_title->mapFrom(this, position.toPoint()));
}

void ActionHistoryCard::mousePressEvent(QMouseEvent *event)
{
    // A click on the title row, outside its buttons, opens or closes the card.
    if (event->button() == Qt::LeftButton && onTitle(event->position()))
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void ActionHistoryCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && onTitle(event->position()))
        setExpanded(!m_expanded);
}

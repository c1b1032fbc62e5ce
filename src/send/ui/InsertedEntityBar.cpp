#include "send/ui/InsertedEntityBar.h"

#include "send/FolderStructure.h"
#include "send/ui/ChipFlowLayout.h"
#include "send/ui/EntityOpener.h"
#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <memory>

namespace {
constexpr double kMaxWindowShare = 0.12;
constexpr int kTooltipWaitMs = 500;

QString iconName(InsertedEntityType type)
{
    switch (type) {
    case InsertedEntityType::fileContent:
        return QStringLiteral("description");
    case InsertedEntityType::folderTree:
        return QStringLiteral("account_tree");
    case InsertedEntityType::entityPath:
        return QStringLiteral("link");
    }
    return QStringLiteral("description");
}
} // namespace

InsertedEntityBar::InsertedEntityBar(ScriptTarget &target, QWidget *parent)
    : QWidget(parent), m_model(new InsertedEntityModel(target, this)), m_scroll(new QScrollArea(this)), m_content(new QWidget),
      m_flow(new ChipFlowLayout(m_content, UiMetrics::px(4)))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_scroll);
    m_scroll->setWidget(m_content);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_flow->setContentsMargins(UiMetrics::px(4), UiMetrics::px(2), UiMetrics::px(4), UiMetrics::px(2));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    connect(m_model, &InsertedEntityModel::entitiesChanged, this, &InsertedEntityBar::rebuild);
    rebuild();
}

void InsertedEntityBar::onInsertedEntityEvent(const InsertedEntityEvent &event)
{
    m_model->onInsertedEntityEvent(event);
}

void InsertedEntityBar::rebuild()
{
    while (QLayoutItem *item = m_flow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<InsertedEntity> &entities = m_model->entities();
    setVisible(!entities.isEmpty());
    if (entities.isEmpty())
        return;

    auto *clearAll = new QToolButton;
    clearAll->setObjectName(QStringLiteral("clearAll"));
    clearAll->setText(QString::number(entities.size()));
    QFont bold = clearAll->font();
    bold.setBold(true);
    clearAll->setFont(bold);
    clearAll->setAutoRaise(true);
    UiKit::withStyledTooltip(clearAll, translate(QStringLiteral("Clear all")));
    connect(clearAll, &QToolButton::clicked, this, &InsertedEntityBar::confirmClearAll);
    m_flow->addWidget(clearAll);

    for (int i = 0; i < entities.size(); ++i)
        m_flow->addWidget(chip(i, entities.at(i)));
    fitHeight();
}

QWidget *InsertedEntityBar::chip(int index, const InsertedEntity &entity)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("chip"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const QString path = entity.path;

    auto *open = UiKit::compactIconButton(iconName(entity.type), [path] { EntityOpener::open(path); });
    open->setObjectName(QStringLiteral("open"));
    UiKit::withStyledTooltip(open, translate(QStringLiteral("Open")), kTooltipWaitMs);
    layout->addWidget(open);

    auto *name = new QToolButton;
    name->setObjectName(QStringLiteral("name"));
    name->setAutoRaise(true);
    name->setText(
        name->fontMetrics().elidedText(FolderStructure::directoryName(path), Qt::ElideRight, UiMetrics::px(220)));
    UiKit::withStyledTooltip(name, entity.label, kTooltipWaitMs);
    connect(name, &QToolButton::clicked, this, [path] { EntityOpener::open(path); });
    layout->addWidget(name);

    auto *remove = UiKit::compactIconButton(QStringLiteral("close"), [this, index] { m_model->removeEntity(index); });
    remove->setObjectName(QStringLiteral("remove"));
    layout->addWidget(remove);
    return row;
}

void InsertedEntityBar::confirmClearAll()
{
    if (m_confirm)
        return;
    auto *box = new QMessageBox(QMessageBox::NoIcon, QString(),
                                translate(QStringLiteral("Are you sure to delete these in textarea?")),
                                QMessageBox::NoButton, this);
    box->setTextFormat(Qt::PlainText);
    QPushButton *no = box->addButton(translate(QStringLiteral("No")), QMessageBox::RejectRole);
    QPushButton *yes = box->addButton(translate(QStringLiteral("Yes")), QMessageBox::AcceptRole);
    box->setDefaultButton(no);
    box->setEscapeButton(no);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::buttonClicked, this, [this, yes](QAbstractButton *button) {
        if (button == yes)
            m_model->clearAll();
    });
    m_confirm = box;
    box->open();
}

void InsertedEntityBar::fitHeight()
{
    if (m_model->entities().isEmpty())
        return;
    const int wanted = m_flow->heightForWidth(m_scroll->viewport()->width());
    const int limit = m_window ? int(m_window->height() * kMaxWindowShare) : wanted;
    setFixedHeight(qMax(1, qMin(wanted, limit)));
}

void InsertedEntityBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The height limit follows the window's height.
    if (window() != m_window) {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = window();
        m_window->installEventFilter(this);
    }
    fitHeight();
}

bool InsertedEntityBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize)
        fitHeight();
    return QWidget::eventFilter(watched, event);
}

void InsertedEntityBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitHeight();
}

void InsertedEntityBar::followPage(QWebEnginePage *page)
{
    auto shown = std::make_shared<QUrl>();
    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
            m_model->forgetPage();
    });
    connect(page, &QWebEnginePage::urlChanged, this, [this, shown](const QUrl &url) {
        const QUrl now = url.adjusted(QUrl::RemoveFragment);
        if (!shown->isEmpty() && now != *shown)
            m_model->forgetPage();
        *shown = now;
    });
}

#include "apply/ui/AllowedPathSetCard.h"

#include "apply/InsertSettingsStore.h"
#include "apply/ui/InsertSettingsDialog.h"
#include "apply/ui/InsertSettingsUi.h"
#include "backup/ui/BackupUiKit.h"
#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/MaterialIcon.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QTransform>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
constexpr int kTurnMs = 200;
}

AllowedPathSetCard::AllowedPathSetCard(const AllowedPathSet &set, InsertSettingsDialog *page, QWidget *parent)
    : QWidget(parent), m_set(set), m_page(page), m_expanded(page->isExpanded(set.id))
{
    setObjectName(QStringLiteral("allowedPathSetCard"));
    const InsertSettings *settings = InsertSettingsStore::insertSettings();
    const bool isDefault = settings && settings->defaultAllowedPathId == set.id;
    const bool inUse = page->selection() == set.id;
    const qint64 id = set.id;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_titleLine = new QWidget;
    m_titleLine->setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(m_titleLine);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(UiMetrics::px(2));
    QLabel *title = BackupUi::heading(set.title);
    title->setObjectName(QStringLiteral("setTitle"));
    row->addWidget(title, 1);
    // Each card has the same buttons: their names say which set they act on.
    const auto named = [&set](QToolButton *button, const QString &action) {
        UiKit::setShortName(button, UiKit::entryName(action, set.title));
        return button;
    };
    row->addWidget(
        named(InsertSettingsUi::toggle(
                  InsertSettingsUi::kDefaultIcon, isDefault,
                  isDefault ? translate(QStringLiteral("Cancel default")) : translate(QStringLiteral("Set as default")),
                  [page, id] { page->toggleDefaultAllowedPath(id); }, "defaultToggle"),
              translate(QStringLiteral("Set as default"))));
    row->addWidget(named(InsertSettingsUi::toggle(
                             InsertSettingsUi::kUseIcon, inUse,
                             inUse ? translate(QStringLiteral("In Use")) : translate(QStringLiteral("Use")),
                             [page, id] { page->selectInsertPermission(id); }, "useToggle"),
                         translate(QStringLiteral("Use"))));
    row->addWidget(named(InsertSettingsUi::iconButton(
                             InsertSettingsUi::kEditIcon, translate(QStringLiteral("Edit")),
                             [page, id] { page->openEditor(id); }, "editSet"),
                         translate(QStringLiteral("Edit"))));
    row->addWidget(named(InsertSettingsUi::iconButton(
                             InsertSettingsUi::kDeleteIcon, translate(QStringLiteral("Delete")),
                             [page, set] { page->requestDelete(set); }, "deleteSet"),
                         translate(QStringLiteral("Delete"))));
    m_arrow = new QLabel;
    m_arrow->setObjectName(QStringLiteral("expandArrow"));
    const int side = int(Theme::current().iconSize + 0.5) + UiMetrics::px(12);
    m_arrow->setFixedSize(side, side);
    m_arrow->setAlignment(Qt::AlignCenter);
    row->addWidget(m_arrow);
    column->addWidget(m_titleLine);

    m_paths = new QWidget;
    auto *paths = new QVBoxLayout(m_paths);
    paths->setContentsMargins(0, UiMetrics::px(8), 0, 0);
    if (!set.allowedFolders.isEmpty()) {
        paths->addWidget(BackupUi::heading(translate(QStringLiteral("Folders"))));
        for (const QString &folder : set.allowedFolders)
            paths->addWidget(BackupUi::pathText(folder));
    }
    if (!set.allowedFilesPaths.isEmpty()) {
        paths->addSpacing(UiMetrics::px(8));
        paths->addWidget(BackupUi::heading(translate(QStringLiteral("Files"))));
        for (const QString &file : set.allowedFilesPaths)
            paths->addWidget(BackupUi::pathText(file));
    }
    m_paths->setVisible(m_expanded);
    column->addWidget(m_paths);

    // Half a turn of the arrow as the card opens, back as it closes.
    m_turnAnimation = new QVariantAnimation(this);
    m_turnAnimation->setDuration(kTurnMs);
    connect(m_turnAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { turnArrow(value.toDouble()); });
    turnArrow(m_expanded ? 180.0 : 0.0);
}

void AllowedPathSetCard::turnArrow(double degrees)
{
    m_turn = degrees;
    const ThemeData &t = Theme::current();
    const QPixmap glyph =
        MaterialIcon::pixmap(InsertSettingsUi::kExpandIcon, int(t.iconSize + 0.5), t.iconColor, devicePixelRatioF());
    m_arrow->setPixmap(glyph.transformed(QTransform().rotate(degrees), Qt::SmoothTransformation));
}

void AllowedPathSetCard::setExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    m_page->setExpanded(m_set.id, expanded);
    m_paths->setVisible(expanded);
    m_turnAnimation->stop();
    m_turnAnimation->setStartValue(m_turn);
    m_turnAnimation->setEndValue(expanded ? 180.0 : 0.0);
    m_turnAnimation->start();
}

bool AllowedPathSetCard::onTitleLine(const QPointF &position) const
{
    return m_titleLine->rect().contains(m_titleLine->mapFrom(this, position.toPoint()));
}

void AllowedPathSetCard::mousePressEvent(QMouseEvent *event)
{
    // A click on the title line, outside its buttons, opens or closes the card.
    if (event->button() == Qt::LeftButton && onTitleLine(event->position()))
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void AllowedPathSetCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && onTitleLine(event->position()))
        setExpanded(!m_expanded);
}

#include "send/ui/InsertedEntityChip.h"

#include "common/PathRules.h"
#include "common/ShownText.h"
#include "send/FolderStructure.h"
#include "send/ui/EntityOpener.h"
#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/LiveAppearance.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"
#include "workspace/ui/FileTypeIcons.h"

#include <QHBoxLayout>
#include <QHash>
#include <QToolButton>

namespace {
constexpr int kTooltipWaitMs = 500;

QString glyphName(InsertedEntityType type)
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

// Every chip of a kind shows the same picture: each is drawn once per size and colour.
QIcon cachedIcon(InsertedEntityType type, const QString &path, QString *key)
{
    static QHash<QString, QIcon> s_icons;
    const ThemeData &theme = Theme::current();
    const int size = int(theme.iconSize + 0.5);
    const QString extension =
        type == InsertedEntityType::fileContent ? PathRules::extensionOf(PathRules::baseName(path)) : QString();
    *key = glyphName(type) + QLatin1Char('|') + extension + QLatin1Char('|') + QString::number(size) +
           QLatin1Char('|') + QString::number(theme.iconColor.rgba(), 16);
    if (const auto it = s_icons.constFind(*key); it != s_icons.cend())
        return *it;
    const QIcon icon = type == InsertedEntityType::fileContent
                           ? QIcon(FileTypeIcons::fileTypeIcon(extension, size))
                           : UiKit::themedIconSet(glyphName(type), theme.iconSize, std::nullopt);
    s_icons.insert(*key, icon);
    return icon;
}
} // namespace

InsertedEntityChip::InsertedEntityChip(std::function<void(int)> remove, QWidget *parent)
    : QWidget(parent), m_remove(std::move(remove))
{
    setObjectName(QStringLiteral("chip"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_open =
        UiKit::compactIconButton(glyphName(InsertedEntityType::fileContent), [this] { EntityOpener::open(m_path); });
    m_open->setObjectName(QStringLiteral("open"));
    m_open->setProperty("kitIcon", QString()); // the chip sets its icon from the cache
    UiKit::withStyledTooltip(m_open, translate(QStringLiteral("Open")), kTooltipWaitMs);
    layout->addWidget(m_open);

    m_name = new QToolButton;
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setAutoRaise(true);
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    connect(m_name, &QToolButton::clicked, this, [this] { EntityOpener::open(m_path); });
    layout->addWidget(m_name);

    m_removeButton = UiKit::compactIconButton(QStringLiteral("close"), [this] { m_remove(m_index); });
    m_removeButton->setObjectName(QStringLiteral("remove"));
    const auto removeName = [button = m_removeButton] {
        button->setAccessibleName(translate(QStringLiteral("Remove")));
    };
    removeName();
    LiveAppearance::onLanguageChange(m_removeButton, removeName);
    layout->addWidget(m_removeButton);
}

void InsertedEntityChip::bind(int index, const InsertedEntity &entity)
{
    m_index = index;
    if (entity.path == m_path && entity.type == m_type && entity.label == m_label && !m_iconKey.isEmpty())
        return;
    m_path = entity.path;
    m_type = entity.type;
    m_label = entity.label;
    QString key;
    const QIcon icon = cachedIcon(entity.type, entity.path, &key);
    if (key != m_iconKey) {
        m_iconKey = key;
        m_open->setIcon(icon);
    }
    m_name->setText(m_name->fontMetrics().elidedText(shownText(shownName(m_path)), Qt::ElideRight, nameLimit()));
    UiKit::withStyledTooltip(m_name, leftToRight(entity.label), kTooltipWaitMs);
}

QList<QWidget *> InsertedEntityChip::controls() const
{
    return {m_open, m_name, m_removeButton};
}

namespace {
// The size a layout gives the widget: its hint within its minimum and maximum.
QSize laidOut(const QWidget *widget)
{
    return widget->sizeHint().expandedTo(widget->minimumSize()).boundedTo(widget->maximumSize());
}
} // namespace

int InsertedEntityChip::nameLimit()
{
    return UiMetrics::px(220);
}

QString InsertedEntityChip::shownName(const QString &path)
{
    return FolderStructure::directoryName(path);
}

InsertedEntityChip::Metrics InsertedEntityChip::metrics() const
{
    Metrics m;
    m.iconButtons = laidOut(m_open).width() + laidOut(m_removeButton).width();
    const QString probe = QStringLiteral("x");
    QToolButton name;
    name.setFont(m_name->font());
    name.setAutoRaise(true);
    name.setText(probe);
    m.nameChrome = name.sizeHint().width() - name.fontMetrics().horizontalAdvance(probe);
    m.nameLimit = nameLimit();
    m.height = qMax(qMax(laidOut(m_open).height(), laidOut(m_removeButton).height()), name.sizeHint().height());
    return m;
}

int InsertedEntityChip::Metrics::widthFor(int textWidth) const
{
    return iconButtons + nameChrome + qMin(textWidth, nameLimit);
}

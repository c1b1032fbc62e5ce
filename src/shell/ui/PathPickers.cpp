#include "shell/ui/PathPickers.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStylePainter>

namespace {

// Qt asks for the type column's words in a context its catalogues do not have, so a folder reads
// "Folder" in every language; the catalogues hold them under the file dialog's own context.
class TranslatedTypes : public QFileIconProvider
{
public:
    QString type(const QFileInfo &info) const override
    {
        if (info.isRoot())
            return QFileDialog::tr("Drive");
        if (info.isDir())
            return QFileDialog::tr("Folder");
        if (info.suffix().isEmpty())
            return QFileDialog::tr("File");
        return QFileDialog::tr("%1 File").replace(QLatin1String("%1"), info.suffix());
    }
};

struct ButtonOptions : QPushButton
{
    using QPushButton::initStyleOption;
};
struct ComboOptions : QComboBox
{
    using QComboBox::initStyleOption;
};

// Paints what Qt's own painting gets wrong in a right-to-left window.
class RightToLeftMends : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        if (auto *button = qobject_cast<QPushButton *>(watched))
            return paintButton(button);
        if (auto *combo = qobject_cast<QComboBox *>(watched))
            return paintPath(combo);
        return false;
    }

private:
    // Qt's common style puts a right-to-left button's text at the far edge of the button instead of
    // beside its icon, so the text is clipped there: icon and text are centred together here.
    static bool paintButton(QPushButton *button)
    {
        QStyleOptionButton opt;
        (button->*&ButtonOptions::initStyleOption)(&opt);
        if (opt.direction != Qt::RightToLeft || opt.icon.isNull() || opt.text.isEmpty())
            return false;
        QStylePainter painter(button);
        QStyleOptionButton frame = opt;
        frame.text.clear();
        frame.icon = QIcon();
        painter.drawControl(QStyle::CE_PushButton, frame);

        QStyle *style = button->style();
        const QRect contents = style->subElementRect(QStyle::SE_PushButtonContents, &opt, button);
        const int gap = 4; // the spacing QPushButton::sizeHint() allows between icon and text
        const int textWidth = opt.fontMetrics.size(Qt::TextShowMnemonic, opt.text).width();
        const int left = contents.x() + (contents.width() - (textWidth + gap + opt.iconSize.width())) / 2;
        QRect iconRect(QPoint(left + textWidth + gap, contents.y() + (contents.height() - opt.iconSize.height()) / 2),
                       opt.iconSize);
        if (opt.state & (QStyle::State_On | QStyle::State_Sunken))
            iconRect.translate(style->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &opt, button),
                               style->pixelMetric(QStyle::PM_ButtonShiftVertical, &opt, button));
        opt.icon.paint(&painter, iconRect, Qt::AlignCenter,
                       (opt.state & QStyle::State_Enabled) ? QIcon::Normal : QIcon::Disabled,
                       (opt.state & QStyle::State_On) ? QIcon::On : QIcon::Off);
        QStyleOptionButton label = opt;
        label.icon = QIcon();
        label.rect = QRect(left, contents.y(), textWidth, contents.height());
        painter.drawControl(QStyle::CE_PushButtonLabel, label);
        return true;
    }

    // Qt's painter takes the application's direction, not the look-in box's own, so "/usr" showed as
    // "usr/": the box is painted with its own direction.
    static bool paintPath(QComboBox *combo)
    {
        QStyleOptionComboBox opt;
        (combo->*&ComboOptions::initStyleOption)(&opt);
        QStylePainter painter(combo);
        painter.setLayoutDirection(combo->layoutDirection());
        const QRect edit =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo);
        opt.currentText =
            opt.fontMetrics.elidedText(opt.currentText, Qt::ElideMiddle, edit.width() - opt.iconSize.width() - 4);
        painter.drawComplexControl(QStyle::CC_ComboBox, opt);
        painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
        return true;
    }
};

// Draws another delegate's items left to right.
class LeftToRightItems : public QAbstractItemDelegate
{
public:
    LeftToRightItems(QAbstractItemDelegate *drawer, QObject *parent) : QAbstractItemDelegate(parent), m_drawer(drawer)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (!m_drawer)
            return;
        QStyleOptionViewItem opt = option;
        opt.direction = Qt::LeftToRight;
        painter->save();
        painter->setLayoutDirection(Qt::LeftToRight);
        m_drawer->paint(painter, opt, index);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return m_drawer ? m_drawer->sizeHint(option, index) : QSize();
    }

private:
    QPointer<QAbstractItemDelegate> m_drawer;
};

QFileDialog *newPicker(QWidget *parent, const QString &title)
{
    auto *picker = new QFileDialog(parent, title);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    // The program's own dialog, so its texts follow the program's language and not the desktop's.
    picker->setOption(QFileDialog::DontUseNativeDialog);
    auto *types = new TranslatedTypes;
    picker->setIconProvider(types);
    QObject::connect(picker, &QObject::destroyed, [types] { delete types; });
    // A path reads left to right in a right-to-left window, its first slash first.
    for (const char *name : {"lookInCombo", "fileNameEdit"}) {
        if (QWidget *field = picker->findChild<QWidget *>(QLatin1String(name)))
            field->setLayoutDirection(Qt::LeftToRight);
    }
    auto *mends = new RightToLeftMends(picker);
    if (auto *lookIn = picker->findChild<QComboBox *>(QStringLiteral("lookInCombo"))) {
        lookIn->installEventFilter(mends);
        // Its list's painter, too, takes the application's direction.
        QAbstractItemView *list = lookIn->view();
        list->setItemDelegate(new LeftToRightItems(list->itemDelegate(), list));
    }
    for (QPushButton *button : picker->findChildren<QPushButton *>())
        button->installEventFilter(mends);
    return picker;
}

} // namespace

PathPickers PathPickers::native()
{
    PathPickers pickers;
    pickers.pickFolder = [](QWidget *parent, FolderPicked onPicked) {
        QFileDialog *picker = newPicker(parent, QString());
        picker->setFileMode(QFileDialog::Directory);
        picker->setOption(QFileDialog::ShowDirsOnly);
        QObject::connect(picker, &QFileDialog::fileSelected, picker, [onPicked](const QString &folder) {
            if (!folder.isEmpty())
                onPicked(folder);
        });
        picker->open();
    };
    pickers.pickFiles = [](QWidget *parent, const QString &title, FilesPicked onPicked) {
        QFileDialog *picker = newPicker(parent, title);
        picker->setFileMode(QFileDialog::ExistingFiles);
        QObject::connect(picker, &QFileDialog::filesSelected, picker, [onPicked](const QStringList &files) {
            if (!files.isEmpty())
                onPicked(files);
        });
        picker->open();
    };
    return pickers;
}

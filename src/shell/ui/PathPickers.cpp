#include "shell/ui/PathPickers.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QLineEdit>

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

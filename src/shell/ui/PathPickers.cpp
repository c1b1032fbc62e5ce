#include "shell/ui/PathPickers.h"

#include <QFileDialog>

PathPickers PathPickers::native()
{
    PathPickers pickers;
    pickers.pickFolder = [](QWidget *parent, FolderPicked onPicked) {
        auto *picker = new QFileDialog(parent);
        picker->setAttribute(Qt::WA_DeleteOnClose);
        picker->setFileMode(QFileDialog::Directory);
        picker->setOption(QFileDialog::ShowDirsOnly);
        QObject::connect(picker, &QFileDialog::fileSelected, picker, [onPicked](const QString &folder) {
            if (!folder.isEmpty())
                onPicked(folder);
        });
        picker->open();
    };
    pickers.pickFiles = [](QWidget *parent, const QString &title, FilesPicked onPicked) {
        auto *picker = new QFileDialog(parent, title);
        picker->setAttribute(Qt::WA_DeleteOnClose);
        picker->setFileMode(QFileDialog::ExistingFiles);
        QObject::connect(picker, &QFileDialog::filesSelected, picker, [onPicked](const QStringList &files) {
            if (!files.isEmpty())
                onPicked(files);
        });
        picker->open();
    };
    return pickers;
}

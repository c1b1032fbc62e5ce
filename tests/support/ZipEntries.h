#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

namespace TestSupport {

// Every entry of a zip by name; empty when it cannot be opened.
inline QMap<QString, QByteArray> zipEntries(const QString &path)
{
    QMap<QString, QByteArray> entries;
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip))
        return entries;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFile file(&zip);
        file.open(QIODevice::ReadOnly);
        entries.insert(zip.getCurrentFileName(), file.readAll());
    }
    return entries;
}

} // namespace TestSupport

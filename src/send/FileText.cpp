#include "send/FileText.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

FileText::ReadResult FileText::readFile(const QString &path)
{
    ReadResult result;
    if (path.isEmpty())
        return result;
    if (!isValidFilePath(path)) {
        result.missing = true;
        result.error = QStringLiteral("File not found: ") + path;
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFile::NoError) {
        result.error = file.errorString();
        return result;
    }
    // The whole content as it stands: a byte-order mark stays, invalid UTF-8 is refused.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder(bytes);
    if (decoder.hasError()) {
        result.error = QStringLiteral("Invalid UTF-8");
        return result;
    }
    result.text = std::move(text);
    return result;
}

bool FileText::isValidFilePath(const QString &path)
{
    // Regular files only (links followed): reading a pipe or a device would never end.
    return !path.isEmpty() && QFileInfo(path).isFile();
}

bool FileText::isValidDirectoryPath(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

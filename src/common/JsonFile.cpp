#include "common/JsonFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

JsonFile::ReadResult JsonFile::read(const QString &path)
{
    ReadResult result;
    QFile file(path);
    if (!QFileInfo::exists(path)) {
        result.status = Status::Missing;
        return result;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        result.status = Status::Unreadable;
        result.error = file.errorString();
        return result;
    }
    result.bytes = file.readAll();
    if (result.bytes.trimmed().isEmpty()) {
        result.status = Status::Blank;
        return result;
    }
    bool ok = false;
    result.json = parse(result.bytes, &result.error, &ok);
    result.status = ok ? Status::Parsed : Status::Unreadable;
    return result;
}

OrderedJson JsonFile::parse(const QByteArray &bytes, QString *error, bool *ok)
{
    try {
        OrderedJson json = OrderedJson::parse(bytes.constBegin(), bytes.constEnd());
        if (ok)
            *ok = true;
        return json;
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        if (ok)
            *ok = false;
        return {};
    }
}

QByteArray JsonFile::dump(const OrderedJson &json)
{
    // Strict: invalid UTF-8 throws rather than writing a file no reader accepts.
    const std::string text = json.dump();
    return QByteArray(text.data(), qsizetype(text.size()));
}

bool JsonFile::write(const QString &path, const OrderedJson &json, QString *error)
{
    QByteArray bytes;
    try {
        bytes = dump(json);
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return false;
    }
    return writeBytes(path, bytes, error);
}

bool JsonFile::writeBytes(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

QString JsonFile::keepUnreadableCopy(const QString &path)
{
    QFile file(path);
    if (!file.exists() || file.size() == 0)
        return {};
    if (file.open(QIODevice::ReadOnly)) {
        const bool blank = file.readAll().trimmed().isEmpty();
        file.close();
        if (blank)
            return {};
    }
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString copy = path + QStringLiteral(".unreadable-") + stamp;
    for (int i = 2; QFileInfo::exists(copy); ++i)
        copy = path + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(i);
    return QFile::copy(path, copy) ? copy : QString();
}

bool JsonFile::replaceWithDefaults(const QString &path, const QByteArray &defaults, QString *error)
{
    keepUnreadableCopy(path);
    return writeBytes(path, defaults, error);
}

bool JsonFile::replaceWithDefaults(const QString &path, const OrderedJson &defaults, QString *error)
{
    keepUnreadableCopy(path);
    return write(path, defaults, error);
}

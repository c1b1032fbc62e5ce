#include "common/FileResult.h"

#include <cerrno>
#include <cstring>

OsError OsError::fromErrno(int code, QFileDevice::FileError kind)
{
    return {code, kind, QString::fromLocal8Bit(std::strerror(code))};
}

OsError OsError::fromFile(const QFileDevice &file, int code)
{
    return {code, file.error(), file.errorString()};
}

bool OsError::isPermissionError() const
{
    return code == EACCES || code == EPERM || code == EROFS;
}

FileResult FileResult::failure(const QString &what, int code, QFileDevice::FileError kind)
{
    const OsError os = OsError::fromErrno(code, kind);
    return {false, what + QStringLiteral(": ") + os.text, os};
}

FileResult FileResult::failure(const QString &what, const QFileDevice &file, int code)
{
    const OsError os = OsError::fromFile(file, code);
    return {false, what + QStringLiteral(": ") + os.text, os};
}

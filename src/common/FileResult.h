#pragma once

#include <QFileDevice>
#include <QString>

// A failed step as the operating system reported it. Decisions are made on the numbers, never on
// the text: that follows the user's locale.
struct OsError
{
    int code = 0; // errno; 0 when no system call failed (a damaged archive, a path refused)
    QFileDevice::FileError kind = QFileDevice::NoError;
    QString text; // the system's own words, e.g. "No space left on device"

    static OsError fromErrno(int code, QFileDevice::FileError kind = QFileDevice::UnspecifiedError);
    // A file that has just failed: its kind and text, with errno as the failing call left it.
    static OsError fromFile(const QFileDevice &file, int code);

    bool isPermissionError() const; // EACCES, EPERM, EROFS

    bool operator==(const OsError &other) const = default;
};

// The outcome of a file operation of the core: on failure what failed, in the program's words with
// the system's text where there is one, and the system's error behind it. The UI turns it into
// what the user reads.
struct FileResult
{
    bool ok = false;
    QString error; // "" on success
    OsError os;

    static FileResult success() { return {true, {}, {}}; }
    static FileResult failure(const QString &error, const OsError &os = {}) { return {false, error, os}; }
    // "<what>: <the system's text>".
    static FileResult failure(const QString &what, int code, QFileDevice::FileError kind);
    static FileResult failure(const QString &what, const QFileDevice &file, int code);

    explicit operator bool() const { return ok; }
    // For callers that hand a failure on as text: false with `*error` (when given) set.
    bool succeeded(QString *error) const
    {
        if (!ok && error)
            *error = this->error;
        return ok;
    }
    bool isPermissionError() const { return !ok && os.isPermissionError(); }
};

/*
 * Turns the zip and unzip libraries' result codes into words for error messages, and names any
 * unlisted code by its number.
 */
#include "backup/BackupZipErrors.h"

#include <quazip/quazip.h>

QString BackupZipErrors::reason(int zipCode)
{
    switch (zipCode) {
    case ZIP_ERRNO:
        return QStringLiteral("a read or write of the archive failed");
    case UNZ_END_OF_LIST_OF_FILE:
        return QStringLiteral("the archive's list of files ends early");
    case ZIP_PARAMERROR:
        return QStringLiteral("the zip library refused its arguments");
    case ZIP_BADZIPFILE:
    case UNZ_OPENERROR: // no end record to be found: cut short, or no zip at all
        return QStringLiteral("it is not a complete zip archive");
    case ZIP_INTERNALERROR:
        return QStringLiteral("the zip library failed inside");
    case UNZ_CRCERROR:
        return QStringLiteral("the stored checksum does not match the content");
    // An unknown code still gives a readable message, so callers never get an empty reason.
    default:
        return QStringLiteral("the zip library failed with code ") + QString::number(zipCode);
    }
}

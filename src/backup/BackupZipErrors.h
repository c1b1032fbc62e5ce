#pragma once

#include <QString>

// The zip library tells what went wrong only as a number; these are its meanings in words, for
// messages that must say why.
namespace BackupZipErrors {
QString reason(int zipCode);
}

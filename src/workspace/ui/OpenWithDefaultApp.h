#pragma once

#include <QString>

// Opens a file with the desktop's program for its type; failures show as error snack bars.
void openWithDefaultApp(const QString &path);

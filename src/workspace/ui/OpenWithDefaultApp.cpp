#include "workspace/ui/OpenWithDefaultApp.h"

#include "shell/ui/SnackBar.h"
#include "workspace/DefaultAppOpener.h"

void openWithDefaultApp(const QString &path)
{
    DefaultAppOpener::open(path, [](const QString &message) { showErrorSnackBar(message); });
}

#include "shell/StartupServices.h"

void StartupServices::checkVersion(QObject *, std::function<void(bool)> done)
{
    done(false);
}

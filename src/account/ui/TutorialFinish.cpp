#include "account/ui/AccountRoutes.h"
#include "shell/ui/WalkThroughRoutes.h"

void finishTutorial(QWidget *context)
{
    AccountRoutes::finishTutorial(context);
}

#include "shell/ui/WalkThroughRoutes.h"

void finishTutorial(QWidget *context)
{
    Q_UNUSED(context);
}

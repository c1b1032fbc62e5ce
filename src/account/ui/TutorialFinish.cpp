#include "shell/ui/WalkThroughRoutes.h"

void finishTutorial(QWidget *)
{
}

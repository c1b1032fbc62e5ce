/*
 * Passes the command line to runTavrelune and exits with its result.
 */
#include "app/AppMain.h"

int main(int argc, char *argv[])
{
    return runTavrelune(argc, argv);
}

#pragma once

// Installs the program's start-up services and page builders (also used by in-process tests).
void installTavreluneServices();

// Sets up the application and the window, then runs the event loop.
int runTavrelune(int argc, char *argv[]);

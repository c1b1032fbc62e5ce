#pragma once

// Sets up the application and the window, then runs the event loop.
int runTavrelune(int argc, char *argv[]);

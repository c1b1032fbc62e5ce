#pragma once

// Sets up the application, builds the program and its window, then runs the event loop.
int runTavrelune(int argc, char *argv[]);

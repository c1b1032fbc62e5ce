#pragma once

class QApplication;

// Installs every subsystem's services, hooks and page factories (before the window is built).
void installAppServices(QApplication *app);

// Sets up the application and the window, then runs the event loop.
int runTavrelune(int argc, char *argv[]);

#pragma once

#include <memory>

class DriveWatcher;
class MainWindow;
class ProgramPages;
class ProgramStartup;
class QApplication;

// The composition root: builds every service once, in one place, and hands each page and
// subsystem what it needs through its constructor. Lives as long as the event loop runs.
class Program
{
public:
    explicit Program(QApplication *app);
    ~Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    // The one desktop window, built with the services its pages need.
    std::unique_ptr<MainWindow> createWindow();

private:
    std::unique_ptr<DriveWatcher> m_driveWatcher;
    std::unique_ptr<ProgramStartup> m_startup;
    std::unique_ptr<ProgramPages> m_pages;
};

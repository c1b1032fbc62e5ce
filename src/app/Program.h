#pragma once

#include "shell/ui/PathPickers.h"

#include <memory>

class ActiveTabScriptTarget;
class NativeChannel;
class AppliedAnswerHandlers;
class BackupCreator;
class BackupStore;
class ContentSender;
class FavouritesStore;
class DriveWatcher;
class MainWindow;
class PageIconDecoder;
class ProgramPages;
class ProgramStartup;
class QtClipboardAccess;
class WidgetApplyUi;
class X11Runner;
struct BrowserAreaServices;
struct HistoryCardServices;

// The composition root: builds every service once, in one place, and hands each page and
// subsystem what it needs through its constructor. Lives as long as the event loop runs.
class Program
{
public:
    Program();
    ~Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    // The one desktop window, built with the services its pages need.
    std::unique_ptr<MainWindow> createWindow();

    // The records of the backups folder, for the whole-program tests to watch.
    const BackupStore &backups() const { return *m_backups; }

private:
    BrowserAreaServices browserAreaServices() const;
    HistoryCardServices historyCardServices() const;

    // First, so it goes last: the runner and the senders use it until they are gone.
    std::unique_ptr<NativeChannel> m_runnerChannel;
    std::unique_ptr<DriveWatcher> m_driveWatcher;
    std::unique_ptr<QtClipboardAccess> m_clipboard;
    std::unique_ptr<ActiveTabScriptTarget> m_activeTab;
    std::unique_ptr<ContentSender> m_sender;
    std::unique_ptr<X11Runner> m_runner;
    std::unique_ptr<WidgetApplyUi> m_applyUi;
    std::unique_ptr<AppliedAnswerHandlers> m_answerHandlers;
    std::unique_ptr<FavouritesStore> m_favourites;
    // Outlives the window; gone before the application object, with the decodes it ran.
    std::unique_ptr<PageIconDecoder> m_pageIcons;
    std::unique_ptr<BackupStore> m_backups;
    std::unique_ptr<BackupCreator> m_backupCreator;
    PathPickers m_pathPickers;
    std::unique_ptr<ProgramStartup> m_startup;
    std::unique_ptr<ProgramPages> m_pages;
};

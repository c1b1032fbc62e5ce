#pragma once

class QObject;

// At start, before any store is read: a restore that a crash or a kill stopped part way is finished
// (or put back where it cannot be), and the user is told once, naming the folders and where
// everything is, when the event loop runs (after the preferences, and so the language, are read).
class InterruptedRestoreNotice
{
public:
    static void resumeAtStart(QObject *context);
};

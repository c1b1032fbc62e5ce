#pragma once

#include <QPointer>
#include <QWidget>

// Process-wide handles through which services reach app-wide screens (the root app, the home page,
// the navigator and the panels). A handle is empty while its screen does not exist.
class GlobalKeys
{
public:
    enum Key {
        rootApp,
        homePage,
        navigator,
        summaryToggle,
        actionHistoryPanel,
        backupHistoryButton,
        browserTabs,
        projectsPanel,
        accountPage,
        KeyCount
    };

    static QWidget *get(Key key) { return handles()[key].data(); }
    template <typename T> static T *state(Key key) { return qobject_cast<T *>(get(key)); }
    // Registers a screen under a key; the handle empties itself when the screen is destroyed.
    static void set(Key key, QWidget *widget) { handles()[key] = widget; }

private:
    static QPointer<QWidget> *handles()
    {
        static QPointer<QWidget> s_handles[KeyCount];
        return s_handles;
    }
};

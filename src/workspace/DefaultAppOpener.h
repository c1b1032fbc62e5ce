#pragma once

#include <QString>
#include <functional>

// Opens a file in the program the desktop associates with its type, through xdg-open with the
// path as its one argument: no shell ever reads the name. Only absolute paths are opened.
class DefaultAppOpener
{
public:
    using ErrorSink = std::function<void(const QString &message)>;

    // Returns at once; failures reach `showError` (translated text) on the UI thread.
    static void open(const QString &path, const ErrorSink &showError);

    // Tests put a stand-in for xdg-open here; "" restores it.
    static void setProgramForTesting(const QString &program);
};

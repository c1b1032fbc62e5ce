/*
 * Turns off Chromium's page sandbox through its environment variable, but only for root, and logs
 * the reason.
 */
#include "app/WebEngineSandbox.h"

#include "common/LogCategories.h"

void WebEngineSandbox::prepare(uid_t effectiveUid)
{
    // Whoever set the variable already chose.
    if (effectiveUid != 0 || qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        return;
    // Reached only for root when the variable is unset.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qCWarning(lcBrowser) << "Running as root: the web pages' sandbox is off, since Chromium cannot sandbox "
                            "pages for root";
}

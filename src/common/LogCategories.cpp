#include "common/LogCategories.h"

Q_LOGGING_CATEGORY(lcCommon, "tavrelune.common", QtWarningMsg)
Q_LOGGING_CATEGORY(lcShell, "tavrelune.shell", QtWarningMsg)
Q_LOGGING_CATEGORY(lcAccount, "tavrelune.account", QtWarningMsg)
Q_LOGGING_CATEGORY(lcWorkspace, "tavrelune.workspace", QtWarningMsg)
Q_LOGGING_CATEGORY(lcBrowser, "tavrelune.browser", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSend, "tavrelune.send", QtWarningMsg)
Q_LOGGING_CATEGORY(lcApply, "tavrelune.apply", QtWarningMsg)
Q_LOGGING_CATEGORY(lcBackup, "tavrelune.backup", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPlatform, "tavrelune.platform", QtWarningMsg)
Q_LOGGING_CATEGORY(lcTexts, "tavrelune.texts", QtWarningMsg)

#pragma once

#include <QLoggingCategory>

// One category per subsystem, named "tavrelune.<folder>". Warnings and errors print by default;
// debug lines print when a rule turns them on (QT_LOGGING_RULES="tavrelune.apply.debug=true"), or
// for every category at once with TAVRELUNE_DEBUG_LOG=1 (see DebugLog::install).
Q_DECLARE_LOGGING_CATEGORY(lcCommon)
Q_DECLARE_LOGGING_CATEGORY(lcShell)
Q_DECLARE_LOGGING_CATEGORY(lcAccount)
Q_DECLARE_LOGGING_CATEGORY(lcWorkspace)
Q_DECLARE_LOGGING_CATEGORY(lcBrowser)
Q_DECLARE_LOGGING_CATEGORY(lcSend)
Q_DECLARE_LOGGING_CATEGORY(lcApply)
Q_DECLARE_LOGGING_CATEGORY(lcBackup)
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
Q_DECLARE_LOGGING_CATEGORY(lcTexts)

#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

// What applying an answer needs of the tab it came from (its web view page state): the tab id
// for its insert permission, the URL and kept prompt recorded with the entry, and the page's UI
// object, whose existence decides whether dialogs about its writes are still shown.
struct AnswerTab
{
    qint64 tabId = 0;
    QString currentUrl;
    QString userPrompt; // from the tab's latest "answering" event
    QPointer<QObject> context;
};

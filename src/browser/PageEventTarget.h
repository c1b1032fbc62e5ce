#pragma once

#include "page/AnsweringStatus.h"

#include <QString>

class QObject;
struct InsertedEntityEvent;

// What page events change in a tab: its answering status and kept prompt, the script's liveness
// and the chip row. The tab's web view page implements it.
class PageEventTarget
{
public:
    virtual ~PageEventTarget() = default;

    virtual int tabId() const = 0;
    virtual QString currentUrl() const = 0;
    virtual QString userPrompt() const = 0;
    virtual void setUserPrompt(const QString &prompt) = 0;
    // Also shows the status on the tab header.
    virtual void setAnsweringStatus(AnsweringStatus status) = 0;
    // The page answered "checkIfInjected();".
    virtual void markInjected() = 0;
    // The tab's page object while it is mounted; null afterwards.
    virtual QObject *context() const = 0;
    // Hands the chat box's entities to the tab's chip row, when it has one.
    virtual void showInsertedEntities(const InsertedEntityEvent &event) = 0;
};

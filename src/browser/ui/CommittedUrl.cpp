#include "browser/ui/CommittedUrl.h"

#include <QWebEngineHistory>
#include <QWebEnginePage>

QUrl committedUrl(QWebEnginePage *page)
{
    return page->history()->currentItem().url();
}

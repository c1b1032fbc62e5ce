/*
 * Holds one tab's popup windows as children that each cover the whole layer, and hides itself
 * while none remain. Every add, removal and resize reruns relayout, which sizes each popup, raises
 * them in list order so the newest ends on top, and raises the layer over its siblings.
 */
#include "browser/ui/PopupLayer.h"

#include "browser/ui/ContainedDialogsPage.h"
#include "browser/ui/PopupWindowView.h"
#include "common/LogCategories.h"

#include <QWebEngineNewWindowRequest>

PopupLayer::PopupLayer(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("popupLayer"));
    hide();
}

void PopupLayer::addPopUpWindow(QWebEngineNewWindowRequest &request)
{
    // Ids start at 1 and only grow, so a removed popup's id is never reused.
    auto *popup = new PopupWindowView(m_nextWindowId++, this);
    m_popups.append(popup);
    relayout();
    popup->page()->openWindow(request);
}

void PopupLayer::removePopUpWindow(int windowId)
{
    // Deletion is deferred to the event loop, so the popup still exists while this runs from its
    // own handlers such as its close button; an unknown id changes nothing.
    for (PopupWindowView *popup : m_popups) {
        if (popup->windowId() == windowId)
            popup->deleteLater();
    }
    m_popups.removeIf([windowId](PopupWindowView *popup) { return popup->windowId() == windowId; });
    relayout();
}

void PopupLayer::resizeEvent(QResizeEvent *)
{
    relayout();
}

void PopupLayer::relayout()
{
    setVisible(!m_popups.isEmpty());
    for (PopupWindowView *popup : m_popups) {
        popup->setGeometry(rect());
        popup->show();
        popup->raise();
    }
    if (!m_popups.isEmpty())
        raise();
}

bool PopupLayer::isAllowed(const QWebEngineNewWindowRequest &request)
{
    if (request.isUserInitiated())
        return true;
    qCDebug(lcBrowser).noquote() << QStringLiteral("Blocked a window the user did not ask for: ") +
                                        request.requestedUrl().toString();
    return false;
}

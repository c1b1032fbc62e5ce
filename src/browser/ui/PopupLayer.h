#pragma once

#include <QList>
#include <QWidget>

class PopupWindowView;
class QWebEngineNewWindowRequest;

// The sign-in popups of one tab, stacked over the tab's page (the latest on top). Without popups
// it is hidden, so the page stays fully usable.
class PopupLayer : public QWidget
{
    Q_OBJECT
public:
    explicit PopupLayer(QWidget *parent = nullptr);

    // Adds a popup and opens the request's new window in it.
    void addPopUpWindow(QWebEngineNewWindowRequest &request);
    void removePopUpWindow(int windowId);

    QList<PopupWindowView *> popups() const { return m_popups; }

    // As a popup blocker does: a page opens a window only when the user asked for one. A refused
    // request is logged and gets no window.
    static bool isAllowed(const QWebEngineNewWindowRequest &request);

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void relayout();

    QList<PopupWindowView *> m_popups;
    int m_nextWindowId = 1;
};

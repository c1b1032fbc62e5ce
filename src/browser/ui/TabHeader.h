#pragma once

#include "page/AnsweringStatus.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class BrowserTabManager;
class BrowserTabModel;
class QLabel;
class QMenu;
class QVariantAnimation;
class QToolButton;
class StatusRing;

// One tab in the strip: the page icon inside a ring coloured by the AI's answering state, then the
// title (or, for the current pinned tab, its label) and a close button on unpinned tabs. A right
// click opens the tab's menu.
class TabHeader : public QWidget
{
    Q_OBJECT
public:
    enum class MenuChoice { close, closeOthers, showGPT, pin, label };

    TabHeader(int id, BrowserTabModel *model, BrowserTabManager *manager, QWidget *parent = nullptr);

    int tabId() const { return m_id; }
    // Re-reads the header state and redraws.
    void refresh();

    QString shownText() const;
    bool hasCloseButton() const;
    QColor ringColour() const;
    double targetOpacity() const { return m_targetOpacity; }
    // The opacity drawn now; it fades to the target.
    double shownOpacity() const { return m_shownOpacity; }
    QPixmap icon() const { return m_icon; }
    static QColor statusRingColour(AnsweringStatus status);

    QMenu *showTabContextMenu(const QPoint &globalPos);
    void handleTabMenuChoice(MenuChoice choice);
    void showLabelDialog();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool event(QEvent *event) override;

private:
    void resolveHeaderIcon(double size);
    // Draws the ring, the title and the close button at this opacity. Each part draws itself
    // faded: an opacity effect would render every header off-screen at each repaint of the strip.
    void applyOpacity(double opacity);

    int m_id;
    QPointer<BrowserTabModel> m_model;
    QPointer<BrowserTabManager> m_manager;
    StatusRing *m_ring = nullptr;
    QLabel *m_title = nullptr;
    QToolButton *m_close = nullptr;
    QWidget *m_gap = nullptr;
    QVariantAnimation *m_fade = nullptr;
    double m_targetOpacity = 1.0;
    double m_shownOpacity = 1.0;
    int m_closeAlphaStep = -1; // the close icon's last drawn opacity, in twentieths
    QPixmap m_icon;
};

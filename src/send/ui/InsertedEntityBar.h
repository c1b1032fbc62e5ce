#pragma once

#include "page/InsertedEntityEvent.h"
#include "send/InsertedEntityModel.h"

#include <QPointer>
#include <QWidget>

class ChipFlowLayout;
class QMessageBox;
class QScrollArea;
class QWebEnginePage;
class ScriptTarget;

// The chips under a tab's web view: what the chat box holds, each with Open and remove, and
// "Clear all". Takes no space while there are no chips.
class InsertedEntityBar : public QWidget
{
    Q_OBJECT
public:
    explicit InsertedEntityBar(ScriptTarget &target, QWidget *parent = nullptr);

    // The page bridge hands every "textarea_value_is_changed" of this tab here.
    void onInsertedEntityEvent(const InsertedEntityEvent &event);
    InsertedEntityModel *model() const { return m_model; }
    // The chips go when `page` reloads or shows another address (also one a chat site sets
    // without loading): that is a new chat box.
    void followPage(QWebEnginePage *page);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void fitHeight();
    void confirmClearAll();
    QWidget *chip(int index, const InsertedEntity &entity);

    InsertedEntityModel *m_model;
    QScrollArea *m_scroll;
    QWidget *m_content;
    ChipFlowLayout *m_flow;
    QPointer<QWidget> m_window;
    QPointer<QMessageBox> m_confirm;
};

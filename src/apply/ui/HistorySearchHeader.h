#pragma once

#include <QWidget>
#include <functional>

class ElidedTextButton;
class ExpandCollapseAllButton;
class QLineEdit;
class QStackedWidget;

// The history panel's header: the title with its buttons, the search field, or the applied query.
class HistorySearchHeader : public QWidget
{
    Q_OBJECT
public:
    enum class Mode { normal, inputting, results };

    HistorySearchHeader(bool expandAll, std::function<void()> toggleExpandAll,
                        std::function<void(const QString &)> setHistorySearch, QWidget *parent = nullptr);

    Mode mode() const { return m_mode; }
    QString query() const { return m_query; }
    QLineEdit *field() const { return m_field; }
    void setExpandAll(bool expandAll);

    void startSearch();
    void confirm();
    void back();
    // A click on the shown query: edit it again.
    void editQuery();

private:
    void setMode(Mode mode);

    std::function<void(const QString &)> m_setHistorySearch;
    Mode m_mode = Mode::normal;
    QString m_query;
    QStackedWidget *m_pages = nullptr;
    QLineEdit *m_field = nullptr;
    ElidedTextButton *m_queryButton = nullptr;
    ExpandCollapseAllButton *m_normalExpand = nullptr;
    ExpandCollapseAllButton *m_resultsExpand = nullptr;
};

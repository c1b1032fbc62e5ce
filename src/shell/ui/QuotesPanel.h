#pragma once

#include "shell/Quote.h"

#include <QList>
#include <QWidget>

// Two short sayings with their authors, picked at random each time the panel is built.
class QuotesPanel : public QWidget
{
    Q_OBJECT
public:
    explicit QuotesPanel(QWidget *parent = nullptr);
    const QList<Quote> &shownQuotes() const { return m_shown; }

private:
    QWidget *buildQuoteCard(const Quote &quote);
    QList<Quote> m_shown;
};

// A page's own panel with the sayings beside it, 60 to 40 of the width. The panel never gets less
// than the width its content asks for: the sayings take what is left, and give way altogether
// where that is too narrow to read them.
class QuotesBeside : public QWidget
{
    Q_OBJECT
public:
    explicit QuotesBeside(QWidget *panel, QWidget *parent = nullptr);
    QuotesPanel *quotes() const { return m_quotes; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QuotesPanel *m_quotes;
    QWidget *m_panel;
};

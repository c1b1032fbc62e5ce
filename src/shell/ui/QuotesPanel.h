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

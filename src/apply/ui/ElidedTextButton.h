#pragma once

#include <QAbstractButton>

// A flat text button whose text (often a path or a prompt from outside) is shown as plain text on
// at most `maxLines` lines, cut with an ellipsis to the width it gets. It keeps only a bounded
// prefix of its text and lays out no more of it than its lines can show, once per width: a
// prompt of megabytes costs what a short one costs.
class ElidedTextButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ElidedTextButton(const QString &text, int maxLines = 1, QWidget *parent = nullptr);

    // Hides QAbstractButton::setText: the text is bounded, and what was measured for the old
    // one is forgotten.
    void setText(const QString &text);
    void setTextColor(const QColor &color);
    // Qt::LeftToRight for a path or a file name; by default each line reads in the direction its
    // own first letters give, so a path in a prompt keeps its brackets and order in a
    // right-to-left window. The lines stand at the window's start side either way.
    void setTextDirection(Qt::LayoutDirection direction);
    // The direction one shown line is laid out in.
    Qt::LayoutDirection lineDirection(const QString &line) const;
    // The text as drawn at the current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_maxLines > 1; }
    int heightForWidth(int width) const override;

    // How many times any such button has laid out its text (for tests: measuring is cached).
    static qint64 textLayoutsForTesting();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QStringList lines(int width) const;
    void forgetMeasures();

    int m_maxLines;
    std::optional<QColor> m_color;
    Qt::LayoutDirection m_textDirection = Qt::LayoutDirectionAuto;
    bool m_hovered = false;
    // The lines of the last few widths asked for (a layout tries several), and the size hint,
    // until the text or font changes.
    mutable QList<std::pair<int, QStringList>> m_lines;
    mutable QSize m_sizeHint;
};

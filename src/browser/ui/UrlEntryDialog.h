#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>

class QFrame;
class QLineEdit;
class QVariantAnimation;
class UrlTextController;

// The address field shown over the whole window: the window behind is blurred and dimmed, the
// field scales in at the centre. Enter submits; a click beside the field or Escape closes it.
// Text typed here stays in the shared address text even when the dialog is closed without Enter.
// While open, Tab stays inside it and Escape closes it from anywhere in the window; closing gives
// focus back to where it was.
class UrlEntryDialog : public QWidget
{
    Q_OBJECT
public:
    UrlEntryDialog(QWidget *window, UrlTextController *text, std::function<void(const QString &)> onSubmit);

    void open();
    // The one open over `window`, if any: a second Ctrl+L focuses it instead of stacking another.
    static UrlEntryDialog *shownOver(QWidget *window);
    QLineEdit *field() const { return m_field; }

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void placeBox(double scale);
    void closeDialog();

    QPointer<UrlTextController> m_text;
    std::function<void(const QString &)> m_onSubmit;
    QPixmap m_backdrop;
    QFrame *m_box = nullptr;
    QLineEdit *m_field = nullptr;
    QVariantAnimation *m_scaleIn = nullptr;
    double m_scale = 0;
    QPointer<QWidget> m_returnFocus;
    bool m_closing = false;
};

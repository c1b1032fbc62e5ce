#pragma once

#include <QPointer>
#include <QWidget>

// Where the keyboard is: a ring in the theme's primary colour around the widget that took focus
// from the keyboard (Tab, Shift+Tab, a shortcut). One overlay draws it over any widget, so custom
// painted controls need nothing of their own; focus taken by a click shows no ring, as in
// browsers. Web pages draw their own focus and are left alone.
class FocusRing : public QWidget
{
    Q_OBJECT
public:
    // Watches the application's focus changes.
    static void install(QObject *application);
    // The widget the ring is drawn around, or null while none is.
    static QWidget *target();
    static void focusEntered(QWidget *widget, Qt::FocusReason reason);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *) override;

private:
    FocusRing();
    void follow(QWidget *widget);
    void place();
    void release();

    QPointer<QWidget> m_target;
    QMetaObject::Connection m_targetGone;
};

#pragma once

#include <QObject>
#include <functional>

// Runs a call once the current event is handled, however often it was asked for meanwhile: screens
// rebuild once for a burst of changes, and never inside the press of a button they are replacing.
class DeferredCall : public QObject
{
    Q_OBJECT
public:
    DeferredCall(QObject *owner, std::function<void()> call) : QObject(owner), m_call(std::move(call)) {}

    void schedule()
    {
        if (m_pending)
            return;
        m_pending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_pending = false;
                m_call();
            },
            Qt::QueuedConnection);
    }

private:
    std::function<void()> m_call;
    bool m_pending = false;
};

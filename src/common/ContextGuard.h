#pragma once

#include <QObject>
#include <QPointer>
#include <utility>

// Wraps a callback so that it runs only while `context` is alive: a reply for a closed screen is
// dropped rather than reaching freed memory. A null context never blocks the callback.
template <typename F> auto whileAlive(QObject *context, F f)
{
    QPointer<QObject> guard(context);
    const bool hasContext = context != nullptr;
    return [guard, hasContext, f = std::move(f)](auto &&...args) {
        if (hasContext && !guard)
            return;
        f(std::forward<decltype(args)>(args)...);
    };
}

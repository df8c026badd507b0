#pragma once

#include <QTimer>

#include <functional>
#include <memory>

// Runs `action` once, from the event loop, as soon as `ready` holds. Tests use it to act while
// a click handler is still inside a network wait, as a user would. Keep the returned object
// alive until then.
inline std::unique_ptr<QTimer> whenReady(std::function<bool()> ready, std::function<void()> action)
{
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(1);
    QTimer *raw = timer.get();
    QObject::connect(raw, &QTimer::timeout, raw,
                     [raw, ready = std::move(ready), action = std::move(action)] {
                         if (!ready())
                             return;
                         raw->stop();
                         action();
                     });
    timer->start();
    return timer;
}

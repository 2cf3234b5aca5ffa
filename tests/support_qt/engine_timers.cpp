/*
 * Maps timer ids to three QTimers and forwards their timeouts to the engine. Interval, enable and
 * stop calls act on the same timers that bind() connects, so ticks reach the engine only after
 * bind().
 */
#include "tests/support_qt/engine_timers.h"

#include "core/session/engine.h"

namespace mvr::test {

EngineTimers::EngineTimers() {
    for (QTimer* t : {&timer1_, &timer6_, &watchdog_}) t->setTimerType(Qt::PreciseTimer);
}

// Call once per engine: a second call adds connections and doubles the ticks. The engine is
// captured by reference, so it must outlive `context` or the timers.
void EngineTimers::bind(session::Engine& engine, QObject* context) {
    QObject::connect(&timer1_, &QTimer::timeout, context, [&engine] { engine.onTimer1Tick(); });
    QObject::connect(&timer6_, &QTimer::timeout, context, [&engine] { engine.onTimer6Tick(); });
    QObject::connect(&watchdog_, &QTimer::timeout, context,
                     [&engine] { engine.onWatchdogTick(); });
}

QTimer& EngineTimers::timer(session::TimerId id) {
    switch (id) {
        case session::TimerId::Timer1:
            return timer1_;
        case session::TimerId::Timer6:
            return timer6_;
        case session::TimerId::Watchdog:
            return watchdog_;
    }
    return timer1_;
}

void EngineTimers::setInterval(session::TimerId id, int ms) { timer(id).setInterval(ms); }

void EngineTimers::setEnabled(session::TimerId id, bool enabled) {
    if (enabled) {
        // start() on an active QTimer would begin its interval again, so repeated enabling could
        // put off the tick for ever.
        if (!timer(id).isActive()) timer(id).start();
    } else {
        timer(id).stop();
    }
}

void EngineTimers::stopAll() {
    for (QTimer* t : {&timer1_, &timer6_, &watchdog_}) t->stop();
}

}  // namespace mvr::test

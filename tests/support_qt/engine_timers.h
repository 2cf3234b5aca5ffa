#pragma once
// The engine's timers as the main window runs them (Timer1, Timer6 and the
// watchdog, all precise), for test rigs that drive a real Engine over a real
// link: the rig's UiPort forwards setTimerInterval/setTimerEnabled here.
#include <QObject>
#include <QTimer>

#include "core/session/ui_port.h"

namespace mvr::session {
class Engine;
}

namespace mvr::test {

class EngineTimers {
public:
    EngineTimers();
    EngineTimers(const EngineTimers&) = delete;
    EngineTimers& operator=(const EngineTimers&) = delete;

    // Each timeout calls the engine's tick; `context` ends the connections.
    void bind(session::Engine& engine, QObject* context);
    void setInterval(session::TimerId id, int ms);
    // Enabling a running timer keeps its phase, as the window's timers do.
    void setEnabled(session::TimerId id, bool enabled);
    void stopAll();
    QTimer& timer(session::TimerId id);

private:
    QTimer timer1_, timer6_, watchdog_;
};

}  // namespace mvr::test

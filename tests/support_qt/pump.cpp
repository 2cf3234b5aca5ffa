#include "tests/support_qt/pump.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

namespace mvr::test {

// `done` is tested before the clock, so a condition that already holds returns true even with a
// timeout of 0.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

}  // namespace mvr::test

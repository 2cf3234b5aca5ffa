#include "gui/instruments/local_clock.h"

namespace mvr::gui {

namespace {
constexpr qint64 kZoneRecheckMs = 60 * 1000;
}

QDateTime LocalClock::now() { return at(QDateTime::currentMSecsSinceEpoch()); }

QDateTime LocalClock::at(qint64 msecsSinceEpoch) {
    const qint64 wall = QDateTime::currentMSecsSinceEpoch();
    if (!haveZone_ || wall - zoneCheckedMs_ >= kZoneRecheckMs || wall < zoneCheckedMs_) {
        zone_ = QTimeZone::systemTimeZone();
        zoneCheckedMs_ = wall;
        haveZone_ = true;
    }
    // A zone Qt cannot read (no zone data installed) falls back to the C library.
    if (!zone_.isValid()) return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::LocalTime);
    return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, zone_);
}

}  // namespace mvr::gui

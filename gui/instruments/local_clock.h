#pragma once
// The local time of day for stamps taken several times a second.  A
// QDateTime in local time asks the C library, which looks at the zone file
// (/etc/localtime) on every call; this keeps the system's zone as a QTimeZone,
// whose rules are held in memory, and asks for the system's zone again only
// once a minute, so a zone the engineer changes still shows within a minute.
#include <QDateTime>
#include <QTimeZone>

namespace mvr::gui {

class LocalClock {
public:
    // Now, in the system's time zone.
    QDateTime now();
    // The instant `msecsSinceEpoch`, in the system's time zone.
    QDateTime at(qint64 msecsSinceEpoch);

private:
    QTimeZone zone_;
    qint64 zoneCheckedMs_ = 0;
    bool haveZone_ = false;
};

}  // namespace mvr::gui

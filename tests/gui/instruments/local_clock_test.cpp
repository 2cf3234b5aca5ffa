// The stamps' local time: the same wall-clock text the C library gives,
// across daylight-saving changes.
#include "gui/instruments/local_clock.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <ctime>

namespace mvr::gui {
namespace {

class ZoneScope {
public:
    explicit ZoneScope(const char* zone) : had_(qEnvironmentVariableIsSet("TZ")) {
        old_ = qgetenv("TZ");
        set(zone);
    }
    ~ZoneScope() {
        if (had_)
            qputenv("TZ", old_);
        else
            qunsetenv("TZ");
        tzset();
    }
    static void set(const char* zone) {
        qputenv("TZ", zone);
        tzset();
    }

private:
    bool had_;
    QByteArray old_;
};

QString libcText(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).toString("yyyy-MM-dd HH:mm:ss.zzz");
}

TEST(LocalClock, GivesTheLocalTimeAcrossDaylightSavingChanges) {
    ZoneScope zone("Europe/Berlin");
    LocalClock clock;
    // 2026-03-29 01:00 UTC: clocks go 02:00 -> 03:00; 2026-10-25 01:00 UTC: 03:00 -> 02:00.
    const qint64 spring = 1774746000000LL, autumn = 1792890000000LL;
    const qint64 instants[] = {spring - 1,       spring, spring + 1500,  autumn - 1, autumn,
                               autumn + 3600000, 0,      1798761599999LL};
    for (const qint64 ms : instants)
        EXPECT_EQ(clock.at(ms).toString("yyyy-MM-dd HH:mm:ss.zzz"), libcText(ms)) << ms;
    EXPECT_EQ(clock.at(spring).toString("HH:mm:ss"), "03:00:00");
    EXPECT_EQ(clock.at(autumn - 1).toString("HH:mm:ss"), "02:59:59");
}

TEST(LocalClock, NowIsTheLocalTimeOfDay) {
    ZoneScope zone("Asia/Seoul");
    LocalClock clock;
    // The same second as the C library's clock (asked again if a second began between).
    QString ours, theirs;
    for (int i = 0; i < 3 && (ours.isEmpty() || ours != theirs); ++i) {
        theirs = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss");
        ours = clock.now().toString("yyyy-MM-dd HH:mm:ss");
    }
    EXPECT_EQ(ours, theirs);
}

}  // namespace
}  // namespace mvr::gui

#pragma once
// The controller's real-time clock as six broken-down fields, as registers
// 0x0001-0x0006 hold them.  A field may be written alone (the date/time dialog
// writes one register per request), so the fields are kept as written and
// normalised only when the clock ticks.
#include <cstdint>

namespace mvr::sim {

class SimClock {
public:
    struct Fields {
        int year = 2025;  // four digits
        int month = 1;
        int day = 1;
        int hour = 0;
        int minute = 0;
        int second = 0;
    };

    SimClock() = default;
    explicit SimClock(Fields start) : f_(start) { normalise(); }

    const Fields& fields() const { return f_; }
    void set(const Fields& f);
    // index 0 year ... 5 second, as registers 0x0001-0x0006.
    void setField(int index, int value);
    int field(int index) const;
    void tick(std::int64_t seconds);

    // The fields `seconds` earlier (negative: later); used to date old records.
    static Fields shifted(Fields f, std::int64_t seconds);
    static int daysInMonth(int year, int month);

private:
    void normalise();
    Fields f_;
};

}  // namespace mvr::sim

/*
 * Gives benchmarks repeatable inputs: NullPort takes frames and interface calls and does no work
 * for them, and AlarmLogTable builds rows whose text depends only on the row number, so equal
 * counts give equal tables.
 */
#pragma once
// Plain fixtures several benchmarks share: an engine port that discards
// everything, and an alarm-log table of N made-up rows.
#include <cstdio>
#include <span>
#include <string>

#include "core/history/history_table.h"
#include "core/link/frame_sink.h"
#include "core/session/ui_port.h"

namespace mvr::bench {

struct NullPort : link::FrameSink, session::UiPort {
    void writeFrame(std::span<const std::uint8_t>) override {}
    void showMessage(session::MessageKind, const std::string&) override {}
    void statusBlockDecoded() override {}
    void networkBlockDecoded() override {}
    void setTimerInterval(session::TimerId, int) override {}
    void setTimerEnabled(session::TimerId, bool) override {}
};

inline history::HistoryTable AlarmLogTable(int records) {
    using history::HistoryKind;
    const auto layout = history::LayoutFor(HistoryKind::AlarmLog);
    history::HistoryTable t{history::ExportTitle(HistoryKind::AlarmLog), layout.headings, {}};
    t.rows.reserve(records);
    for (int i = 1; i <= records; ++i) {
        char ord[16], date[16], time[16];
        std::snprintf(ord, sizeof ord, "%03d", i);
        // Row 13 becomes 2021-02-14 at 13:13:31. The day stays within 1 to 28, so the date is
        // valid in every month.
        std::snprintf(date, sizeof date, "20%02d-%02d-%02d", 20 + i % 6, 1 + i % 12, 1 + i % 28);
        std::snprintf(time, sizeof time, "%02d:%02d:%02d", i % 24, i % 60, (i * 7) % 60);
        // Every third row gets the longer rectifier text, so the last column varies in width.
        t.rows.push_back({ord, date, time, "220 V", "53.5 V", "025 A", "-5 A", "+25 C", "+26 C",
                          "+30 C", i % 3 ? "DC VOLT LOW Recov" : "RECT #2 FAIL ( OV ) Recov"});
    }
    return t;
}

}  // namespace mvr::bench

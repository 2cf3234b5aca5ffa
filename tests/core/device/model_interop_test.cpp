// The simulator's controller model and the device decoders must agree on every
// layout: what the model answers, the decoders read back as the model holds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/device/formatters.h"
#include "core/device/log_record_decoder.h"
#include "core/device/reply_decoders.h"
#include "sim/model/controller_model.h"
#include "tests/support/hex.h"

namespace mvr::device {
namespace {

using test::Hex;
using Bytes = std::vector<std::uint8_t>;

// The reply's payload as the assembler hands it: after unit id and function code.
Bytes ask(sim::ControllerModel& model, const std::string& request) {
    const Bytes reply = model.handleFrame(Hex(request));
    EXPECT_GE(reply.size(), 2u) << request;
    // EXPECT_GE records a failure but does not stop, and ASSERT macros cannot be used in a
    // function that returns a value. This return keeps reply[1] inside the data; the caller's
    // decoder then gets an empty payload.
    if (reply.size() < 2) return {};
    EXPECT_EQ(reply[1], Hex(request)[1]) << request;
    return Bytes(reply.begin() + 2, reply.end());
}

TEST(ModelInteropTest, PolledBlocksMatchTheModel) {
    sim::ControllerModel model;
    DeviceSnapshot s;
    // The request names a start register and a count: from 0x0001, 0x7F registers, which is the
    // range the loop below compares.
    ASSERT_TRUE(decodeStatusBlock(s, ask(model, "01 04 00 01 00 7F")));
    for (int r = 0x01; r <= 0x7F; ++r) EXPECT_EQ(s.reg(r), model.reg(r)) << r;
    EXPECT_EQ(s.statusTexts.ControllerDateText, "2025-08-07");
    // Here 0x33 registers from 0x1001 end at 0x1001 + 0x33 - 1 = 0x1033.
    ASSERT_TRUE(decodeNetworkBlock(s, ask(model, "01 04 10 01 00 33")));
    for (int r = 0x1001; r <= 0x1033; ++r) EXPECT_EQ(s.reg(r), model.reg(r)) << r;
}

TEST(ModelInteropTest, RecordsMatchTheModel) {
    sim::ControllerModel model;
    DeviceSnapshot s;
    const Bytes info = ask(model, "01 64 00 02 01 01");
    ASSERT_TRUE(decodeSystemInfo(s, info));
    // Only the first range has an end, so the snapshot's copy must be at least as long as the
    // model's.
    EXPECT_TRUE(
        std::equal(model.systemInfo().begin(), model.systemInfo().end(), s.systemInfo.begin()));

    for (int k = 1; k <= 5; ++k) {
        char request[32];
        std::snprintf(request, sizeof request, "01 64 00 03 01 06 %02X", k);
        ASSERT_TRUE(decodeDryContactDefinition(s, ask(model, request))) << k;
        const auto& want = model.dryContact(k);
        // Dereferenced only after the decode above has succeeded for this number.
        const auto& got = *s.dryContact(k);
        EXPECT_EQ(got.Use(), want.use);
        EXPECT_EQ(got.ContactType(), want.type);
        EXPECT_EQ(got.nameBytes(), Bytes(want.name.begin(), want.name.end()));
        // The counts must match before the loop indexes both lists.
        ASSERT_EQ(s.dryContactMap(k)->count(), static_cast<int>(want.alarms.size()));
        for (std::size_t i = 0; i < want.alarms.size(); ++i) {
            EXPECT_EQ(s.dryContactMap(k)->alarms[i].group, want.alarms[i].first);
            EXPECT_EQ(s.dryContactMap(k)->alarms[i].bit, want.alarms[i].second);
        }
    }

    ASSERT_TRUE(decodeNetworkIdentity(s, ask(model, "01 47 00 01 01")));
    const auto& net = model.network();
    // Both sides use the same formatter, so these lines compare the decoded bytes, not the look of
    // the text.
    EXPECT_EQ(s.networkIdentity.MacText, FormatMacText(net.mac));
    EXPECT_EQ(s.networkIdentity.IpText, FormatDottedQuad(net.ip));
    EXPECT_EQ(s.networkIdentity.GatewayText, FormatDottedQuad(net.gateway));
    EXPECT_EQ(s.networkIdentity.SnmpManager[4].AccessText, FormatAccessFlags(net.snmp[4].access));

    ASSERT_TRUE(decodeRectifierRecords(s, ask(model, "01 44 00 01 01")));
    for (int unit = 1; unit <= 2; ++unit) {
        const auto& want = model.rectifier(unit);
        // Units count from 1 in the model, but the snapshot's array starts at 0.
        const auto& got = s.rectifierRecords[unit - 1];
        EXPECT_EQ(got.Id, want.id);
        EXPECT_EQ(got.DcVoltage, want.dcVoltage);
        EXPECT_EQ(got.DcCurrent, want.dcCurrent);
        // The snapshot is compared as a raw 16-bit word, so a model value of -5 would have to
        // appear as 0xFFFB.
        EXPECT_EQ(got.Temperature, static_cast<std::uint16_t>(want.temperature));
        EXPECT_EQ(got.Flags, want.flags);
        EXPECT_EQ(got.FwPatch, want.firmware[2]);
    }
}

TEST(ModelInteropTest, EveryLogRecordDecodes) {
    sim::ModelOptions options;
    // One size for all three logs lets a single expected count serve each kind.
    options.alarmRecords = options.dataRecords = options.eventRecords = 60;
    options.logsGrow = false;
    sim::ControllerModel model(options);
    for (int kind = 1; kind <= 3; ++kind) {
        char request[48];
        std::snprintf(request, sizeof request, "01 41 00 02 %02X 01", kind);
        const auto count = decodeLogCount(ask(model, request));
        ASSERT_TRUE(count) << kind;
        EXPECT_EQ(count->logKind, static_cast<LogKind>(kind));
        ASSERT_EQ(count->count, 60);

        LogTransfer t{static_cast<LogKind>(kind), count->count, 1, true, true};
        // Ends when step clears the flag on the last record. A rejected record leaves the position
        // where it is, so the ASSERT on decoded below is also what prevents an endless loop.
        while (t.LogActive) {
            // Records are asked for from the highest number down to 0: row 1 of 60 asks for 59 and
            // row 60 asks for 0. This must be computed before step changes the position and, at
            // the end, the total.
            const int number = t.LogTotal - t.LogCurrent;
            // The number is sent as two bytes, high first, so 59 goes out as 00 3B. The 04 counts
            // the four bytes after it.
            std::snprintf(request, sizeof request, "01 41 00 04 %02X 02 %02X %02X", kind,
                          number >> 8, number & 0xFF);
            // Kept for the failure messages, since step moves the position on.
            const int row = t.LogCurrent;
            const TransferStep step = LogRecordDecoder::step(t, ask(model, request));
            ASSERT_TRUE(step.decoded) << kind << " row " << row;
            if (kind == 1) {
                EXPECT_FALSE(step.cells[10].empty()) << row;
            } else if (kind == 3) {
                EXPECT_EQ(step.cells.size(), static_cast<std::size_t>(kEventColumns));
            }
        }
        // The last step clears the total but leaves the position on the final record.
        EXPECT_EQ(t.LogCurrent, 60);
    }
}

}  // namespace
}  // namespace mvr::device

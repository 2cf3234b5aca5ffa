/*
 * Checks option parsing and the jobs that read a controller, with no real line involved. A
 * RequestDriver asks a job for its requests, writes the frames into a Wire, and is given answers
 * through onBytes and the time through onTick. Some tests let a loop answer from a ControllerModel
 * and lose chosen answers; others feed frames by hand to pin refusals, late or repeated answers
 * and malformed records. Time is a plain number handed in, so timeouts pass without waiting.
 */
#include <gtest/gtest.h>

#include <deque>

#include "core/cli/jobs.h"
#include "core/cli/options.h"
#include "core/cli/status_report.h"
#include "core/link/crc.h"
#include "sim/model/controller_model.h"
#include "tests/support/hex.h"

using namespace mvr;
using namespace mvr::cli;
using mvr::test::Hex;
using mvr::test::ToHex;

TEST(CliOptions, CommandsAndTheirErrors) {
    // Rejected command lines come back as Command::None with a message. The file suffix is matched
    // without regard to case, as x.CSV and x.Xlsx show, and 99999 is refused because a port ends
    // at 65535.
    struct Case {
        std::vector<std::string> args;
        Command command;
        const char* error;  // substring of the error, "" when none
    } cases[] = {
        {{"--tcp", "10.0.0.5", "status"}, Command::Status, ""},
        {{"--tcp", "10.0.0.5:5020", "status", "--json"}, Command::Status, ""},
        {{"--serial", "/dev/ttyUSB0", "log", "event", "--out", "e.csv"}, Command::Log, ""},
        {{"--udp", "10.0.0.5", "udp", "firmware", "MVR100.HEX"}, Command::UdpFirmware, ""},
        {{"--help"}, Command::Help, ""},
        {{"status"}, Command::None, "needs --serial"},
        {{"--tcp", "h", "log", "alarm"}, Command::None, "--out"},
        {{"--tcp", "h", "log", "alarm", "--out", "x.txt"}, Command::None, ".xlsx or .csv"},
        {{"--tcp", "h", "log", "other", "--out", "x.csv"}, Command::None, "alarm, data or event"},
        {{"--tcp", "h:99999", "status"}, Command::None, "HOST:PORT"},
        {{"--tcp", "h", "--timeout", "abc", "status"}, Command::None, "--timeout"},
        {{"--tcp", "h", "udp", "status"}, Command::None, "needs --udp"},
        {{"--tcp", "h", "--bogus", "status"}, Command::None, "unknown option"},
        {{"--tcp", "h", "log", "data", "--out", "x.CSV"}, Command::Log, ""},
        {{"--tcp", "h", "log", "data", "--out", "x.Xlsx"}, Command::Log, ""},
        {{"--tcp", "h", "--serial", "/dev/ttyS0", "status"}, Command::None,
         "--tcp and --serial cannot be used together"},
        {{"--serial", "/dev/ttyS0", "--udp", "h", "udp", "status"}, Command::None,
         "--serial and --udp cannot be used together"},
        {{"--tcp", "h", "status", "extra"}, Command::None, "unexpected argument 'extra'"},
        {{"--tcp", "h", "watch", "now"}, Command::None, "unexpected argument 'now'"},
        {{"--tcp", "h", "log", "alarm", "x", "--out", "a.csv"}, Command::None,
         "unexpected argument 'x'"},
        {{"--udp", "h", "udp", "status", "extra"}, Command::None, "unexpected argument 'extra'"},
        {{"--udp", "h", "udp", "firmware"}, Command::None, "needs an image file"},
    };
    for (const auto& c : cases) {
        const Options o = ParseOptions(c.args);
        EXPECT_EQ(o.command, c.command) << c.args.back();
        EXPECT_NE(o.error.find(c.error), std::string::npos) << o.error;
    }
    // A host without a port takes the default of its link type, so TCP and UDP are checked
    // separately.
    const Options tcp = ParseOptions({"--tcp", "10.0.0.5", "status"});
    EXPECT_EQ(tcp.port, kDefaultTcpPort);
    EXPECT_EQ(ParseOptions({"--udp", "h", "udp", "status"}).port, kDefaultUdpPort);
}

namespace {

// Records what the driver writes; a test answers through the model or by hand.
struct Wire final : link::FrameSink {
    // Holds one entry per frame written, resends included, so the size counts attempts and a
    // resend shifts the index of the requests after it.
    std::vector<link::Bytes> sent;
    // The span only refers to the caller's buffer, so the bytes are copied to stay valid for later
    // checks.
    void writeFrame(std::span<const std::uint8_t> b) override { sent.emplace_back(b.begin(), b.end()); }
};

// Serial: strip the CRC, ask the model, add the CRC to the answer.
link::Bytes answer(sim::ControllerModel& model, const link::Bytes& wire) {
    const link::Bytes frame(wire.begin(), wire.end() - 2);
    return link::SerialEnvelope(model.handleFrame(frame));
}

// Drives a job to its end against the model; `drop(n)` loses the n-th answer.
template <typename Drop>
RequestDriver runAgainstModel(Job& job, sim::ControllerModel& model, Wire& wire, Drop drop,
                              DriverSettings settings = {link::LinkMode::Serial, 100, 2}) {
    RequestDriver d(wire, settings);
    std::int64_t now = 0;
    d.start(job, now);
    std::size_t answered = 0;
    // Each sent frame is handled once, in order. The clock moves only when no frame is waiting, so
    // after a lost answer the idle rounds add 10 each until the driver's timeout makes it resend.
    // The guard stops a job that would not end; the driver is then still running and the caller's
    // done() check fails.
    for (int guard = 0; guard < 100000 && d.running(); ++guard) {
        if (answered < wire.sent.size()) {
            const auto reply = answer(model, wire.sent[answered]);
            // The model handles the request even when its answer is lost, so after a resend it has
            // seen the same request twice.
            if (!drop(answered)) d.onBytes(reply, now);
            ++answered;
        } else {
            now += 10;
            d.onTick(now);
        }
    }
    return d;
}

}  // namespace

TEST(CliRequestDriver, StatusReadFillsTheSnapshotInOrder) {
    sim::ControllerModel model;
    Wire wire;
    device::DeviceSnapshot snapshot;
    StatusJob job(snapshot);
    const auto d = runAgainstModel(job, model, wire, [](std::size_t) { return false; });
    ASSERT_TRUE(d.done());
    ASSERT_EQ(wire.sent.size(), 10u);  // info, 5 contacts, identity, 2 blocks, rectifiers
    EXPECT_EQ(ToHex(wire.sent[0]), "01 64 00 02 01 01 11 92");
    // Index 0 is the system information and 1 to 5 are the contacts, so index 3 asks for contact
    // 3, the 03 just before the two CRC bytes.
    EXPECT_EQ(ToHex(wire.sent[3]), "01 64 00 03 01 06 03 11 C1");
    // A Modbus read (function 04) from register 0x1001 for 0x33 = 51 registers, so it ends at
    // 0x1033. The next one reads 0x7F = 127 registers from 0x0001.
    EXPECT_EQ(ToHex(wire.sent[7]), "01 04 10 01 00 33 E5 1F");
    EXPECT_EQ(ToHex(wire.sent[8]), "01 04 00 01 00 7F E0 2A");
    // 0x1001 and 0x1033 are the first and last registers of their block, so a read that is shifted
    // or one short shows up here.
    for (int r : {0x0A, 0x0B, 0x0C, 0x19, 0x27, 0x1001, 0x1033})
        EXPECT_EQ(snapshot.reg(r), model.reg(static_cast<std::uint16_t>(r))) << r;
    const std::string json = StatusReportJson(snapshot);
    EXPECT_NE(json.find("\"dcVoltage\": {\"text\": \"" + snapshot.statusTexts.LogValueTexts[1]),
              std::string::npos);
}

TEST(CliRequestDriver, ResendsAfterTimeoutAndFailsWhenRetriesAreSpent) {
    sim::ControllerModel model;
    Wire wire;
    device::DeviceSnapshot snapshot;
    StatusJob lossy(snapshot);
    // The first answer to the third request is lost: it is asked again.
    const auto ok = runAgainstModel(lossy, model, wire, [](std::size_t n) { return n == 2; });
    EXPECT_TRUE(ok.done());
    EXPECT_EQ(ok.resends(), 1);
    // The lost answer belongs to index 2, so index 3 must hold the same bytes again rather than
    // the next request.
    EXPECT_EQ(wire.sent[2], wire.sent[3]);

    Wire silent;
    StatusJob mute(snapshot);
    const auto failed = runAgainstModel(mute, model, silent, [](std::size_t) { return true; });
    EXPECT_EQ(failed.failure(), Failure::NoReply);
    EXPECT_EQ(silent.sent.size(), 3u);  // first try and two resends
    // With every answer lost the job does not get past its first request, and the failure text
    // names that step.
    EXPECT_NE(failed.failureText().find("system information"), std::string::npos);
}

TEST(CliRequestDriver, ExceptionToTheRequestIsRefusedOverTcp) {
    Wire wire;
    device::DeviceSnapshot snapshot;
    // With both options off the job starts at the register block instead of the system
    // information, as the first frame shows.
    StatusJob job(snapshot, {false, false});
    RequestDriver d(wire, {link::LinkMode::Tcp, 100, 2});
    d.start(job, 0);
    ASSERT_EQ(ToHex(wire.sent[0]), "00 01 00 00 00 06 01 04 10 01 00 33");
    // The length 0x69 = 105 counts the unit, the function, the byte count and 0x66 = 102 data
    // bytes, which are the 51 registers asked for. Hex gives the first 9 bytes and the resize adds
    // the data as zeros.
    auto block = Hex("00 01 00 00 00 69 01 04 66");
    block.resize(block.size() + 102, 0);
    d.onBytes(block, 3);
    ASSERT_EQ(ToHex(wire.sent[1]), "00 02 00 00 00 06 01 04 00 01 00 7F");
    // A late answer with an old transaction number is not taken...
    d.onBytes(Hex("00 01 00 00 00 03 01 84 02"), 5);
    EXPECT_TRUE(d.running());
    // ...the standard exception to our read is.
    d.onBytes(Hex("00 02 00 00 00 03 01 84 02"), 6);
    // 0x84 is the read function 0x04 with the top bit set, which marks a Modbus exception, and the
    // 02 after it is the code named in the text.
    EXPECT_EQ(d.failure(), Failure::Refused);
    EXPECT_NE(d.failureText().find("exception 2"), std::string::npos);
}

TEST(CliRequestDriver, RecordsAModbusDeviceRefusesAreSkipped) {
    Wire wire;
    device::DeviceSnapshot snapshot;
    StatusJob job(snapshot);
    RequestDriver d(wire, {link::LinkMode::Serial, 100, 2});
    d.start(job, 0);
    // Builds the exception answer for a function code: 0x64 becomes 0xE4 by setting the top bit,
    // followed by exception code 1 and the CRC.
    auto exception = [](int fn) {
        link::Bytes f = {0x01, static_cast<std::uint8_t>(fn | 0x80), 0x01};
        return link::SerialEnvelope(f);
    };
    d.onBytes(exception(0x64), 1);  // system information
    d.onBytes(exception(0x64), 2);  // dry contacts: all five skipped
    d.onBytes(exception(0x47), 3);
    // These refusals do not end the job, unlike the refused register read in the test above; it
    // goes on to the register block.
    ASSERT_TRUE(d.running());
    EXPECT_EQ(ToHex(wire.sent.back()), "01 04 10 01 00 33 E5 1F");
    // Three entries stand for seven requests, because the five contacts are skipped together and
    // count as one.
    EXPECT_EQ(job.skipped().size(), 3u);
}

// A second copy of one answer (a slow line resending, a controller answering
// twice) must not be taken for the next request: every contact ends up as the
// controller holds it, over both links.
TEST(CliRequestDriver, ARepeatedAnswerIsNotTakenForTheNextRequest) {
    for (const link::LinkMode mode : {link::LinkMode::Serial, link::LinkMode::Tcp}) {
        sim::ControllerModel model;
        Wire wire;
        device::DeviceSnapshot snapshot;
        StatusJob job(snapshot);
        RequestDriver d(wire, {mode, 100, 2});
        d.start(job, 0);
        // The bound is read again on each round because an accepted answer makes the driver write
        // the next request into wire.sent.
        for (std::size_t n = 0; n < wire.sent.size() && d.running(); ++n) {
            // This reference points into wire.sent, which can reallocate when onBytes makes the
            // driver send. It must not be used after that call, so contact3 is worked out
            // beforehand.
            const link::Bytes& w = wire.sent[n];
            link::Bytes reply;
            if (mode == link::LinkMode::Serial) {
                reply = answer(model, w);
            } else {
                // The first 6 bytes of a TCP frame are the transaction number, the protocol and
                // the length; the model takes what follows. The reply must carry the request's own
                // transaction number or the driver would not accept it.
                const link::Bytes frame(w.begin() + 6, w.end());
                const link::Bytes body = model.handleFrame(frame, sim::Channel::Tcp);
                reply = link::TcpEnvelope(link::UnpackWord16(w[0], w[1]), body);
            }
            const bool contact3 = ToHex(w).find("01 64 00 03 01 06 03") != std::string::npos;
            if (contact3 && mode == link::LinkMode::Tcp) {
                link::Bytes twice = reply;  // both copies in one read
                twice.insert(twice.end(), reply.begin(), reply.end());
                d.onBytes(twice, static_cast<std::int64_t>(n));
                continue;
            }
            d.onBytes(reply, static_cast<std::int64_t>(n));
            // Over serial the copy comes in a second call, when the first has already made the
            // driver ask for contact 4. That is when it could be mistaken for the new answer.
            if (contact3) d.onBytes(reply, static_cast<std::int64_t>(n));
        }
        ASSERT_TRUE(d.done()) << d.failureText();
        // Still the 10 requests of a plain status read, so the extra copies caused neither a
        // skipped request nor an additional one.
        EXPECT_EQ(wire.sent.size(), 10u);
        sim::ControllerModel fresh;
        Wire cleanWire;
        device::DeviceSnapshot clean;
        StatusJob cleanJob(clean);
        // The reference is a serial run without repeated answers against a new model, so it also
        // serves the TCP round: the contacts must not depend on the link.
        runAgainstModel(cleanJob, fresh, cleanWire, [](std::size_t) { return false; });
        for (int k = 1; k <= device::DeviceSnapshot::kDryContactCount; ++k) {
            ASSERT_NE(snapshot.dryContact(k), nullptr);
            EXPECT_EQ(snapshot.dryContact(k)->row, clean.dryContact(k)->row) << "contact " << k;
            EXPECT_EQ(*snapshot.dryContactMap(k), *clean.dryContactMap(k)) << "contact " << k;
        }
    }
}

TEST(CliLogJob, EveryRecordOnceAndInOrderUnderLoss) {
    sim::ModelOptions mo;
    mo.alarmRecords = 40;
    // The expected 40 rows and the final request for record 0 need a total that stays the same
    // during the read.
    mo.logsGrow = false;
    mo.livePlant = false;
    sim::ControllerModel model(mo);
    Wire wire;
    LogJob job(device::LogKind::Alarm);
    // Every fifth answer lost.
    const auto d = runAgainstModel(job, model, wire, [](std::size_t n) { return n % 5 == 4; });
    ASSERT_TRUE(d.done()) << d.failureText();
    ASSERT_EQ(job.total(), 40);
    ASSERT_EQ(job.rows().size(), 40u);
    for (int k = 1; k <= 40; ++k) {
        const auto& row = job.rows()[static_cast<std::size_t>(k - 1)];
        ASSERT_FALSE(row.empty());
        // The first cell is the row number padded to three digits, such as 007 or 040.
        EXPECT_EQ(row[0], (k < 10 ? "00" : "0") + std::to_string(k));
    }
    // Row k holds record total - k: the last request asks for record 0.
    EXPECT_EQ(ToHex(wire.sent.back()).substr(0, 23), "01 41 00 04 01 02 00 00");
}

// A record is judged when it comes (a body shorter than its kind's layout is
// bad, so it is asked again) and made into cells later: counted at once, in
// rows() when asked for.
TEST(CliLogJob, ARecordIsCheckedWhenTakenAndDecodedLater) {
    struct Case {
        device::LogKind kind;
        const char* count;
        const char* record;  // record 1 at its layout's length
        // The date bytes 19 08 07 09 1E 00 are 25, 8, 7, 9, 30 and 0, which gives 2025-08-07
        // 09:30:00, and 00 DD is 221.
        const char* firstCells;
    };
    const Case cases[] = {
        {device::LogKind::Alarm, "00 04 01 01 00 01",
         "00 1E 01 02 00 00 19 08 07 09 1E 00 00 DD 02 1C 00 26 00 00 00 19 00 1A 00 1E 01 02 01 "
         "00",
         "001 2025-08-07 09:30:00 221 V"},
        {device::LogKind::Data, "00 04 02 01 00 01",
         "00 1A 02 02 00 00 19 08 07 09 1E 00 00 DD 02 1C 00 26 00 00 00 19 00 1A 00 1E",
         "001 2025-08-07 09:30:00 221 V"},
        {device::LogKind::Event, "00 04 03 01 00 01",
         "00 12 03 02 00 00 19 08 07 09 1E 00 01 02 03 04 00 05", "001 2025-08-07 09:30:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        LogJob job(c.kind);
        ASSERT_EQ(job.onReply({link::RxKind::Accepted, 0x41, Hex(c.count), {}}), Verdict::Accepted);
        const link::Bytes whole = Hex(c.record);
        // One byte is missing while the length field inside stays the same. The record must be
        // refused without being counted, so that the whole one can still be taken afterwards.
        const link::Bytes shortOne(whole.begin(), whole.end() - 1);
        EXPECT_EQ(job.onReply({link::RxKind::Accepted, 0x41, shortOne, {}}), Verdict::Bad);
        EXPECT_EQ(job.received(), 0);
        ASSERT_EQ(job.onReply({link::RxKind::Accepted, 0x41, whole, {}}), Verdict::Accepted);
        EXPECT_EQ(job.received(), 1);
        EXPECT_FALSE(job.nextRequest().has_value());
        ASSERT_EQ(job.rows().size(), 1u);
        const auto& row = job.rows()[0];
        std::string first;
        // The kinds have different numbers of cells, so cells are joined with blanks just until
        // the expected text's length is reached.
        for (std::size_t k = 0; k < row.size() && first.size() < std::string(c.firstCells).size();
             ++k)
            first += (k ? " " : "") + row[k];
        EXPECT_EQ(first, c.firstCells);
    }
}

TEST(CliLogJob, AReplyForAnotherRecordIsNotTaken) {
    LogJob job(device::LogKind::Event);
    (void)job.nextRequest();
    link::RxFrame count{link::RxKind::Accepted, 0x41, Hex("00 04 03 01 00 02"), {}};
    ASSERT_EQ(job.onReply(count), Verdict::Accepted);
    // With a total of 2 the newest record, number 1, is asked for first; the last two bytes are
    // the record number.
    ASSERT_EQ(ToHex(job.nextRequest()->frame), "01 41 00 04 03 02 00 01");
    // Record 0 (a late duplicate, say) while record 1 is asked for.
    link::RxFrame wrong{link::RxKind::Accepted, 0x41,
                        Hex("00 10 03 02 00 00 19 08 07 09 30 00 01 02 03 04 00 05"), {}};
    // The body carries record number 00 00 while 00 01 is awaited. Taking it would put record 0
    // into the row meant for record 1.
    EXPECT_EQ(job.onReply(wrong), Verdict::NotMine);
    EXPECT_EQ(job.received(), 0);
}

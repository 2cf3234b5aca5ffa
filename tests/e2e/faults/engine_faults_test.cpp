// The main tool's engine against mvr2700-sim with its faults switched on:
// replies lost, damaged, cut, merged, late, refused, connections closed half
// way, the serial device gone.  Each case checks that nothing is lost and
// nothing false is shown.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <map>

#include "core/link/frames.h"
#include "core/link/rx_assembler.h"
#include "sim/model/controller_model.h"
#include "tests/e2e/faults/fault_rig.h"
#include "tests/support_qt/sim_process.h"

namespace mvr {
namespace {

using test::FaultRig;
using test::SimProcess;
using test::StatusImage;

// Upper bound handed to the waits, not a time the tests expect: a wait ends as soon as its
// condition holds, so raising this costs nothing in a passing run.
constexpr int kHangGuardMs = 120000;
// Goes both to the simulator process through Faults() and to the in-process models through
// StaticModel(). The two have to agree, since register values and log rows from one are compared
// with the other.
constexpr std::uint32_t kSeed = 7;
// Compared character for character with the text the engine shows, so the leading space and the
// spelling are part of the check.
const char* const kSuccess = " Setting Sucess!!";
const char* const kFail = " Setting Fail!!";

// The faults every case runs under.  Over TCP, corruption is left out (the
// stream's own checksum catches it in the field and nothing above it can), and
// so is merging: the simulator holds a reply back for its partner, longer
// than the start-up pacing, so that every merged reply is an old one.
QStringList Faults(bool serial) {
    // Callers append their own options to this list, so whatever a case adds comes after these.
    QStringList f{"--seed", QString::number(kSeed), "--static", "--drop", "0.2", "--split"};
    if (serial)
        f << "--corrupt"
          << "0.05"
          << "--merge"
          << "--delay"
          << "15:15";
    else
        f << "--delay"
          << "5:5";
    return f;
}

// Model options for a reference that can be compared with a separate process: the plant is frozen
// and the logs do not grow, so the result does not depend on when it is read. The three logs get
// the same number of records.
sim::ModelOptions StaticModel(int records) {
    sim::ModelOptions o;
    o.seed = kSeed;
    o.livePlant = false;
    o.logsGrow = false;
    o.alarmRecords = o.dataRecords = o.eventRecords = records;
    return o;
}

// Reads registers 1 to 0x7F straight from a model, with no link in between, into an image indexed
// by register number. Slot 0 is unused and stays 0.
StatusImage ReadStatus(sim::ControllerModel& model, sim::Channel channel) {
    const sim::Bytes reply = model.handleFrame(link::ReadRegisters(0x0001, 0x007F), channel);
    StatusImage image(0x80, 0);
    // The data starts after three header bytes, high byte first: register 1 is in bytes 3 and 4,
    // register 0x7F in bytes 255 and 256. The size check stops at the last complete register, so
    // after a short reply the remaining slots stay 0.
    for (int r = 1; r <= 0x7F && 3 + 2 * r <= static_cast<int>(reply.size()); ++r) {
        image[r] = static_cast<std::uint16_t>(reply[1 + 2 * r] << 8 | reply[2 + 2 * r]);
    }
    return image;
}

// What the simulator's frozen plant sends: the registers that stay put while
// its clock runs and requests come in, with their values.
std::map<int, std::uint16_t> FrozenRegisters() {
    sim::ControllerModel model(StaticModel(100));
    model.advance(2000);
    const StatusImage first = ReadStatus(model, sim::Channel::Serial);
    // Moves the time on by 1 h 17 min 17.345 s. Hours, minutes and seconds all end up different,
    // so a clock register cannot look frozen by landing on its old value, as the minutes would
    // after exactly one hour.
    model.advance(3'600'000 + 17 * 60'000 + 17'345);
    (void)ReadStatus(model, sim::Channel::Tcp);
    // The Tcp read just before is a request between the two Serial reads, so a register that moves
    // with such traffic differs here and is left out of the map.
    const StatusImage later = ReadStatus(model, sim::Channel::Serial);
    std::map<int, std::uint16_t> frozen;
    for (int r = 1; r <= 0x7F; ++r)
        if (first[r] == later[r]) frozen[r] = first[r];
    return frozen;
}

// Every register of every decoded block that the frozen plant keeps equal
// holds the value the simulator sent.
void ExpectOnlySentValues(const std::vector<StatusImage>& shown) {
    // Built from a fresh model on each call, so the reference owes nothing to what the tool
    // decoded.
    const auto frozen = FrozenRegisters();
    // Guards against an empty pass: with few or no frozen registers the loops below would compare
    // next to nothing and still succeed.
    ASSERT_GT(frozen.size(), 60u);
    int wrong = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        for (const auto& [reg, value] : frozen) {
            // The counter goes up on a mismatch only, because && stops at an equal value. Ten
            // wrong registers give four detailed messages, and the final check then reports the
            // total of 10.
            if (shown[i][reg] != value && ++wrong < 5) {
                ADD_FAILURE() << "block " << i << " register 0x" << std::hex << reg << " shows "
                              << std::dec << shown[i][reg] << ", the simulator sent " << value;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

// Exactly one of the two transports is switched on, so a case cannot pass over the wrong link.
SimProcess::Options SimOptions(bool serial, QStringList extra) {
    SimProcess::Options o;
    o.tcp = !serial;
    o.serial = serial;
    o.extraArgs = std::move(extra);
    return o;
}

// Returns void because the ASSERT macros leave a function with a plain return. A failed assertion
// ends this helper alone; the calling test goes on to its own wait.
void Connect(FaultRig& rig, SimProcess& sim, bool serial) {
    if (serial) {
        QString error;
        ASSERT_TRUE(rig.connectSerial(sim.serialPath(), &error)) << error.toStdString();
    } else {
        rig.connectTcp(sim.tcpPort());
    }
}

// One line of receive counters for failure messages and recorded properties, to tell a link that
// delivered nothing from one whose replies were turned down.
std::string Counters(FaultRig& rig) {
    const auto& c = rig.engine().rxCounters();
    return "reads " + std::to_string(c.reads) + ", accepted " + std::to_string(c.accepted) +
           ", bad CRC " + std::to_string(c.badCrc) + ", stale " + std::to_string(c.stale) +
           ", exceptions " + std::to_string(c.exceptions) + ", noise bytes " +
           std::to_string(c.noiseBytes);
}

// --- status polling -------------------------------------------------------------

struct PollingCase {
    // Becomes part of the gtest test name, so it has to be unique within the suite and made of
    // letters and digits.
    const char* name;
    bool serial;
    // Appended after the options of Faults(), so an option can be given twice:
    // SerialHeavyCorruption passes --drop 0.2 first and --drop 0.05 later.
    QStringList extraFaults;
    // Set where damage is frequent enough to demand that the receive counters show some of it.
    bool corruptionMustShow;
    int stopAfter = 50;  // serial: requests answered before the simulator falls silent
    // Status blocks to decode before the silence is awaited. On serial they must be reachable
    // within stopAfter requests, which also have to cover the start-up and the lost replies; heavy
    // corruption therefore asks for 4 blocks out of 70 requests.
    std::size_t blocks = 12;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of the type;
// without it a failing case prints as raw bytes.
void PrintTo(const PollingCase& c, std::ostream* os) { *os << c.name; }

class StatusPolling : public testing::TestWithParam<PollingCase> {};

TEST_P(StatusPolling, GoesOnUnderFaultsShowsOnlySentValuesAndMarksSilenceStale) {
    const bool serial = GetParam().serial;
    // Serial: enough requests for the start-up and a dozen blocks, then silence.
    QStringList faults = Faults(serial) + GetParam().extraFaults;
    if (serial) faults << "--stop-after" << QString::number(GetParam().stopAfter);
    SimProcess sim(SimOptions(serial, faults));
    ASSERT_TRUE(sim.ok()) << sim.error().toStdString();
    // Half of the 3000 ms quiet period below, so the values have time to turn stale within it.
    FaultRig rig({.staleTimeoutMs = 1500});
    Connect(rig, sim, serial);

    // Uses >= because more than one block may be decoded between two looks at the condition.
    ASSERT_TRUE(FaultRig::waitUntil([&] { return rig.statusImages.size() >= GetParam().blocks; },
                                    kHangGuardMs))
        << "blocks decoded: " << rig.statusImages.size() << "; " << Counters(rig);

    // The simulator falls silent (TCP: goes away): the values turn stale and stay as they were.
    if (!serial) sim.stop();
    // Under heavy loss the values may turn stale and fresh again before the silence.
    std::size_t shown = rig.statusImages.size();
    // Measures the time since the last new block was noticed, not since the simulator fell silent,
    // a moment the test cannot see on serial.
    QElapsedTimer quiet;
    quiet.start();
    ASSERT_TRUE(FaultRig::waitUntil(
        [&] {
            // A new block starts the quiet period again. If the values go stale at 1500 ms and a
            // late block comes at 2800 ms, the wait runs on until more than 3000 ms have passed
            // after that block.
            if (rig.statusImages.size() != shown) {
                shown = rig.statusImages.size();
                quiet.restart();
            }
            return rig.engine().isStale() && quiet.elapsed() > 3000;
        },
        kHangGuardMs));
    // Has to be fatal: back() on an empty vector is undefined.
    ASSERT_FALSE(rig.staleChanges.empty());
    EXPECT_TRUE(rig.staleChanges.back());
    EXPECT_EQ(rig.statusImages.size(), shown);
    EXPECT_TRUE(rig.engine().isStale());
    EXPECT_TRUE(rig.engine().timer1Enabled()) << "polling stopped instead of asking again";

    ExpectOnlySentValues(rig.statusImages);
    const auto& c = rig.engine().rxCounters();
    if (GetParam().corruptionMustShow) {
        // Damage can surface as a bad CRC, an abandoned reply or stray bytes, depending on where
        // it hits, so the sum is tested and not one counter.
        EXPECT_GT(c.badCrc + c.abandoned + c.noiseBytes, 0u) << "no damaged reply reached the tool";
    }
    RecordProperty("counters", Counters(rig));
    // Link faults during polling show up as stale values, not as messages to the user.
    EXPECT_TRUE(rig.messages.empty());
}

// Heavy corruption: at 5% a short run may see no damaged reply at all.
INSTANTIATE_TEST_SUITE_P(Links, StatusPolling,
                         testing::Values(PollingCase{"Serial", true, {}, false},
                                         PollingCase{"SerialHeavyCorruption",
                                                     true,
                                                     {"--corrupt", "0.3", "--drop", "0.05"},
                                                     true,
                                                     70,
                                                     4},
                                         PollingCase{"Tcp", false, {}, false},
                                         // Answers later than the start-up's 60 ms pacing, as on a WAN.
                                         PollingCase{"TcpSlowLink", false, {"--delay", "120:20"}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- settings batches -----------------------------------------------------------

class SettingsBatch : public testing::TestWithParam<bool> {};

// The parameter is true for serial. A success verdict is checked against registers read back
// afterwards. After a failure the registers are not checked, since a write may have reached the
// controller and only its answer been lost.
TEST_P(SettingsBatch, SucceedsOnlyWithEveryValueHeldElseFails) {
    const bool serial = GetParam();
    SimProcess sim(SimOptions(serial, Faults(serial)));
    ASSERT_TRUE(sim.ok()) << sim.error().toStdString();
    FaultRig rig({.writeTimeoutMs = 800});
    Connect(rig, sim, serial);
    // A decoded block proves that the start-up is over before the first batch is sent.
    ASSERT_TRUE(FaultRig::waitUntil([&] { return !rig.statusImages.empty(); }, kHangGuardMs));

    int successes = 0;
    int failures = 0;
    // The values change with the round: register 0x31 gets 530 in round 0 and 537 in round 7. What
    // an earlier round left behind can therefore not pass for a successful write in this one.
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        // Float, equalise, charge limit, temperature slope: plain set points.
        const std::vector<link::RegisterWrite> batch{
            {0x31, static_cast<std::uint16_t>(530 + round)},
            {0x32, static_cast<std::uint16_t>(560 + round)},
            {0x37, static_cast<std::uint16_t>(10 + round)},
            {0x39, static_cast<std::uint16_t>(30 + round)}};
        // Emptied before the batch starts, so that the counts of exactly one below belong to this
        // batch alone.
        rig.messages.clear();
        rig.writeResults.clear();
        rig.engine().openDialog();
        ASSERT_TRUE(rig.engine().startBatch(batch));
        ASSERT_TRUE(FaultRig::waitUntil([&] { return !rig.writeResults.empty(); }, kHangGuardMs));
        ASSERT_EQ(rig.messages.size(), 1u);
        const bool ok = rig.writeResults.front();
        EXPECT_EQ(rig.messages.front().second, ok ? kSuccess : kFail);
        rig.engine().closeDialog();

        // A block read after the batch (checked by CRC or counter) shows what the controller holds.
        const std::size_t before = rig.statusImages.size();
        // Waits for two further blocks, because the first may answer a request that was already
        // under way when the batch ended. With 10 blocks before, the check uses the 12th or a
        // later one.
        ASSERT_TRUE(FaultRig::waitUntil([&] { return rig.statusImages.size() > before + 1; },
                                        kHangGuardMs));
        if (ok) {
            ++successes;
            for (const auto& w : batch)
                EXPECT_EQ(rig.statusImages.back()[w.reg], w.value)
                    << "success shown but register 0x" << std::hex << w.reg << " not written";
        } else {
            ++failures;
        }
        // Nothing arrives late as a second verdict.
        EXPECT_EQ(rig.writeResults.size(), 1u);
    }
    // Both outcomes came up: the faults were felt and batches still get through.
    EXPECT_GT(successes, 0);
    RecordProperty("successes", successes);
    RecordProperty("failures", failures);
}

// The usual serial faults stay on, but no write is accepted. Three rounds over one connection show
// that a refused batch leaves the engine able to take the next.
TEST(SettingsBatchRefused, EndsWithFailAndPollingResumes) {
    SimProcess sim(SimOptions(true, Faults(true) << "--refuse-writes"));
    ASSERT_TRUE(sim.ok()) << sim.error().toStdString();
    FaultRig rig({.writeTimeoutMs = 800});
    Connect(rig, sim, true);
    ASSERT_TRUE(FaultRig::waitUntil([&] { return !rig.statusImages.empty(); }, kHangGuardMs));
    for (int round = 0; round < 3; ++round) {
        rig.writeResults.clear();
        rig.messages.clear();
        rig.engine().openDialog();
        // The return value says only that the batch was started; the verdict arrives later through
        // writeResults.
        ASSERT_TRUE(rig.engine().startBatch({{0x31, 540}, {0x37, 12}}));
        ASSERT_TRUE(FaultRig::waitUntil([&] { return !rig.writeResults.empty(); }, kHangGuardMs));
        EXPECT_FALSE(rig.writeResults.front());
        ASSERT_EQ(rig.messages.size(), 1u);
        EXPECT_EQ(rig.messages.front().second, kFail);
        rig.engine().closeDialog();
    }
    // Taken after the last dialog is closed. One new block is enough here, as its arrival matters
    // and not its contents.
    const std::size_t before = rig.statusImages.size();
    EXPECT_TRUE(
        FaultRig::waitUntil([&] { return rig.statusImages.size() > before; }, kHangGuardMs));
}

INSTANTIATE_TEST_SUITE_P(Links, SettingsBatch, testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Serial" : "Tcp"; });

// --- log transfers --------------------------------------------------------------

constexpr int kLogRecords = 500;

// The rows a clean, in-process run of the engine against the same model reads.
std::vector<std::vector<std::string>> ExpectedRows(device::LogKind logType, int records) {
    // Plays the link, the user interface and the log viewer for one engine. Frames the engine
    // writes are queued in out until answer() takes them, and the timer settings are ignored
    // because the loops below tick by hand.
    struct Clean : link::FrameSink, session::UiPort, session::LogListener {
        std::vector<link::Bytes> out;
        std::vector<std::vector<std::string>> rows;
        bool done = false;
        int blocks = 0;
        void writeFrame(std::span<const std::uint8_t> b) override {
            out.emplace_back(b.begin(), b.end());
        }
        void showMessage(session::MessageKind, const std::string&) override {}
        void statusBlockDecoded() override { ++blocks; }
        void networkBlockDecoded() override {}
        void setTimerInterval(session::TimerId, int) override {}
        void setTimerEnabled(session::TimerId, bool) override {}
        void onLogRow(int, const std::vector<std::string>& cells) override {
            rows.push_back(cells);
        }
        void onLogComplete(int) override { done = true; }
        // An empty log ends the transfer too; otherwise the loop below would run to its limit.
        void onLogEmpty() override { done = true; }
    } clean;
    sim::ControllerModel model(StaticModel(records));
    session::Engine engine(clean, clean);
    engine.setLogListener(&clean);
    // The reference is read in serial mode for the Tcp case as well: the rows are expected to be
    // the same over either link.
    engine.setLinkMode(link::LinkMode::Serial);
    engine.connectSerial();
    auto answer = [&] {
        std::vector<link::Bytes> sent;
        // Takes the queue away before answering. onBytesReceived may make the engine write again,
        // and adding to the vector being walked would invalidate the loop; such frames wait for
        // the next call.
        sent.swap(clean.out);
        for (const auto& w : sent) {
            // The model gets the request without its last two bytes, so a queued frame must have
            // at least two. SerialEnvelope wraps the bare reply for the engine's serial receive
            // path, and an empty reply is not delivered.
            const link::Bytes reply = model.handleFrame({w.data(), w.size() - 2});
            if (!reply.empty()) engine.onBytesReceived(link::SerialEnvelope(reply));
        }
    };
    // Ticks through the start-up until the first status block, as the test itself waits for one
    // before it starts a transfer.
    for (int i = 0; i < 500 && clean.blocks == 0; ++i) {
        engine.onTimer1Tick();
        answer();
    }
    engine.startLogTransfer(logType);
    // The limit scales with the log: 500 records allow 51,000 ticks, 200 allow 21,000. If it runs
    // out, the rows read so far are returned and the caller's size check fails.
    for (int i = 0; i < 100 * records + 1000 && !clean.done; ++i) {
        engine.onTimer1Tick();
        engine.onWatchdogTick();
        answer();
    }
    return clean.rows;
}

struct LogCase {
    const char* name;
    device::LogKind logType;
    bool serial;
    // Used for the reference model and for the simulator's --records option, so both hold a log of
    // the same length.
    int records;
};

void PrintTo(const LogCase& c, std::ostream* os) { *os << c.name; }

class LogTransfer : public testing::TestWithParam<LogCase> {};

TEST_P(LogTransfer, EveryRowOnceInOrderAsTheControllerHoldsIt) {
    const LogCase& c = GetParam();
    const auto expected = ExpectedRows(c.logType, c.records);
    // Checks the reference first, so that a reference run that stopped early is not mistaken for a
    // fault of the transfer.
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(c.records));

    SimProcess sim(
        SimOptions(c.serial, Faults(c.serial) << "--records" << QString::number(c.records)));
    ASSERT_TRUE(sim.ok()) << sim.error().toStdString();
    FaultRig rig;
    Connect(rig, sim, c.serial);
    ASSERT_TRUE(FaultRig::waitUntil([&] { return !rig.statusImages.empty(); }, kHangGuardMs));

    rig.engine().startLogTransfer(c.logType);
    // Also stops once there are more rows than expected, so repeated rows fail at the size check
    // below and not after the full 480 seconds.
    const bool done = FaultRig::waitUntil(
        [&] { return rig.logCompletions > 0 || rig.rows.size() > expected.size(); },
        4 * kHangGuardMs);
    ASSERT_TRUE(done) << "rows so far: " << rig.rows.size() << "; " << Counters(rig);
    EXPECT_EQ(rig.logTotal, c.records);

    // Fatal, because the loop uses the same index for expected.
    ASSERT_EQ(rig.rows.size(), expected.size());
    for (std::size_t i = 0; i < rig.rows.size(); ++i) {
        // Row numbers count from 1, so index 0 must carry number 1; a gap, a repeat or a swap
        // fails at the first row it touches.
        ASSERT_EQ(rig.rowNumbers[i], static_cast<int>(i + 1));
        ASSERT_EQ(rig.rows[i], expected[i]) << "row " << i + 1;
    }
    rig.engine().closeLogViewer(true);
}

// TCP is read on Timer7 as the main window does, a record per tick at best: fewer records.
INSTANTIATE_TEST_SUITE_P(
    Logs, LogTransfer,
    testing::Values(LogCase{"Alarm", device::LogKind::Alarm, true, kLogRecords},
                    LogCase{"Data", device::LogKind::Data, true, kLogRecords},
                    LogCase{"Event", device::LogKind::Event, true, kLogRecords},
                    LogCase{"AlarmTcp", device::LogKind::Alarm, false, 200}),
    [](const auto& info) { return std::string(info.param.name); });

// --- link losses ----------------------------------------------------------------

TEST(TcpLinkLoss, ReconnectsAfterMidReplyClosesAndNeverFreezes) {
    // Does not use Faults(): with no drops or delays, the closes and the split replies are the
    // only disturbances.
    SimProcess sim(SimOptions(false, {"--seed", QString::number(kSeed), "--static",
                                      "--close-mid-reply", "0.05", "--split"}));
    ASSERT_TRUE(sim.ok()) << sim.error().toStdString();
    FaultRig rig;
    int disconnects = 0;
    // Hooked up before connectTcp so that the first close is counted.
    QObject::connect(&rig.tcp(), &platform::TcpLink::disconnected, [&] { ++disconnects; });
    rig.startFreezeProbe();
    rig.connectTcp(sim.tcpPort());

    // Blocks keep arriving across several closes.
    int blocksAfterLastClose = 0;
    int seenDisconnects = 0;
    std::size_t lastShown = 0;
    ASSERT_TRUE(FaultRig::waitUntil(
        [&] {
            // A further close resets the block count. If the fourth close comes after two blocks,
            // three more are needed, which shows that polling recovered from the latest close and
            // not just from an earlier one.
            if (disconnects != seenDisconnects) {
                seenDisconnects = disconnects;
                blocksAfterLastClose = 0;
            }
            // Adds one per look, however many blocks came in since the last, so the count can be
            // lower than the number of blocks but not higher.
            if (rig.statusImages.size() != lastShown) {
                lastShown = rig.statusImages.size();
                ++blocksAfterLastClose;
            }
            return disconnects >= 3 && blocksAfterLastClose >= 3;
        },
        kHangGuardMs))
        << "closes: " << disconnects << ", blocks: " << rig.statusImages.size();

    ExpectOnlySentValues(rig.statusImages);
    // Generous: a freeze check, not a speed test.
    EXPECT_LT(rig.worstQueuedDelayMs(), 100);
    RecordProperty("worst_queued_delay_ms", static_cast<int>(rig.worstQueuedDelayMs()));
    RecordProperty("closes", disconnects);
    // The tool reconnects by itself, without a message to the user.
    EXPECT_TRUE(rig.messages.empty());
}

TEST(SerialLinkLoss, DeviceGoneMarksStaleAndANewSimulatorOnTheSamePathIsPolled) {
    // Declared first and so destroyed last: the directory holding the link outlives the rig and
    // both simulators.
    QTemporaryDir dir;
    const QString link = dir.filePath("ttyMVR");
    // Held by pointer so that it can be destroyed in the middle of the test, before the second
    // simulator takes over the same path. The seed need not match kSeed, as no register values are
    // compared here.
    auto first = std::make_unique<SimProcess>(
        SimProcess::Options{.tcp = false,
                            .serial = true,
                            .extraArgs = {"--serial-link", link, "--seed", "3", "--static"}});
    ASSERT_TRUE(first->ok()) << first->error().toStdString();
    FaultRig rig({.staleTimeoutMs = 1500});
    rig.startFreezeProbe();
    QString error;
    ASSERT_TRUE(rig.connectSerial(link, &error)) << error.toStdString();
    ASSERT_TRUE(FaultRig::waitUntil([&] { return rig.statusImages.size() >= 3; }, kHangGuardMs));

    first->stop();
    first.reset();
    // Gone: nothing more is decoded and the values turn stale; nothing hangs.
    ASSERT_TRUE(FaultRig::waitUntil(
        [&] { return !rig.staleChanges.empty() && rig.staleChanges.back(); }, kHangGuardMs));
    // Taken once the values are stale; the two checks on the block count below start from it.
    const std::size_t shown = rig.statusImages.size();

    SimProcess second(
        SimProcess::Options{.tcp = false,
                            .serial = true,
                            .extraArgs = {"--serial-link", link, "--seed", "3", "--static"}});
    ASSERT_TRUE(second.ok()) << second.error().toStdString();
    EXPECT_EQ(rig.statusImages.size(), shown);
    // The engineer connects again through the connection dialog.
    rig.serial().close();
    // Opens the same path again, which now leads to the second simulator.
    ASSERT_TRUE(rig.connectSerial(link, &error)) << error.toStdString();
    ASSERT_TRUE(
        FaultRig::waitUntil([&] { return rig.statusImages.size() >= shown + 3; }, kHangGuardMs));
    EXPECT_FALSE(rig.engine().isStale());
    ASSERT_FALSE(rig.staleChanges.empty());
    // The last change must be back to fresh, so that the display follows the engine's own state
    // checked above.
    EXPECT_FALSE(rig.staleChanges.back());
    EXPECT_LT(rig.worstQueuedDelayMs(), 100);
    // Recorded but not checked: the test does not depend on how often the loss of the port is
    // reported.
    RecordProperty("port_losses", rig.portLosses);
}

}  // namespace
}  // namespace mvr

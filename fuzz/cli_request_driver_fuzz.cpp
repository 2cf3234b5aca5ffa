// The command line's request driver and its jobs (status read, log download)
// against the in-process controller, with the replies repeated, reordered,
// held back past the resend, merged, split across reads, lost, or replayed
// from earlier requests, as the input says.  Whatever happens, a run that
// ends in success holds exactly the controller's values: every register,
// record and log row as a clean run reads them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <vector>

#include "core/cli/jobs.h"
#include "core/link/frames.h"
#include "sim/model/controller_model.h"

namespace {

using mvr::link::Bytes;
using mvr::link::LinkMode;

void check(bool ok) {
    if (!ok) std::abort();
}

// Answers every request it is given through the model and keeps the replies
// for the script to deliver.
struct Controller final : mvr::link::FrameSink {
    Controller(mvr::sim::ControllerModel& m, LinkMode l) : model(m), mode(l) {}
    mvr::sim::ControllerModel& model;
    LinkMode mode;
    std::deque<Bytes> pending;
    std::vector<Bytes> history;

    void writeFrame(std::span<const std::uint8_t> wire) override {
        Bytes reply;
        if (mode == LinkMode::Tcp) {
            check(wire.size() > 6);
            const Bytes frame(wire.begin() + 6, wire.end());
            reply = mvr::link::TcpEnvelope(mvr::link::UnpackWord16(wire[0], wire[1]),
                                           model.handleFrame(frame));
        } else {
            check(wire.size() > 2);
            const Bytes frame(wire.begin(), wire.end() - 2);
            reply = mvr::link::SerialEnvelope(model.handleFrame(frame));
        }
        pending.push_back(reply);
        history.push_back(reply);
    }
};

mvr::sim::ModelOptions modelOptions(int records) {
    mvr::sim::ModelOptions mo;
    mo.livePlant = false;
    mo.logsGrow = false;
    mo.alarmRecords = mo.dataRecords = mo.eventRecords = records;
    return mo;
}

// One job of the kind asked, on its own snapshot.
struct Run {
    explicit Run(int kind)
        : status(snapshot, mvr::cli::StatusJob::Options{kind != 1, kind != 1}),
          log(kind == 2 ? mvr::device::LogKind::Alarm : mvr::device::LogKind::Event),
          job(kind < 2 ? static_cast<mvr::cli::Job&>(status) : static_cast<mvr::cli::Job&>(log)) {}
    mvr::device::DeviceSnapshot snapshot;
    mvr::cli::StatusJob status;
    mvr::cli::LogJob log;
    mvr::cli::Job& job;
};

// The values a clean exchange reads.
void runClean(Run& run, mvr::sim::ControllerModel& model, LinkMode mode) {
    Controller c(model, mode);
    mvr::cli::RequestDriver d(c, {mode, 100, 0});
    d.start(run.job, 0);
    while (d.running() && !c.pending.empty()) {
        const Bytes reply = c.pending.front();
        c.pending.pop_front();
        d.onBytes(reply, 0);
    }
    check(d.done());
}

// Non-const: a log job turns its last record into cells when its rows are asked for.
void compare(Run& got, Run& clean, int kind) {
    if (kind >= 2) {
        check(got.log.total() == clean.log.total());
        check(got.log.rows() == clean.log.rows());
        return;
    }
    const auto& a = got.snapshot;
    const auto& b = clean.snapshot;
    // 0x29 counts the controller's TCP packets: it moves with every request.
    for (int r = 0x01; r <= 0x7F; ++r)
        if (r != 0x29) check(a.reg(r) == b.reg(r));
    for (int r = 0x1001; r <= 0x1033; ++r) check(a.reg(r) == b.reg(r));
    for (std::size_t u = 0; u < a.rectifierRecords.size(); ++u) {
        const auto& x = a.rectifierRecords[u];
        const auto& y = b.rectifierRecords[u];
        check(x.Id == y.Id && x.DcVoltage == y.DcVoltage && x.DcCurrent == y.DcCurrent &&
              x.Temperature == y.Temperature && x.Flags == y.Flags && x.FwMajor == y.FwMajor &&
              x.FwMinor == y.FwMinor && x.FwPatch == y.FwPatch);
    }
    if (kind == 0) {
        check(a.systemInfo == b.systemInfo);
        const auto& i = a.networkIdentity;
        const auto& j = b.networkIdentity;
        check(i.MacText == j.MacText && i.IpText == j.IpText &&
              i.SubnetMaskText == j.SubnetMaskText && i.GatewayText == j.GatewayText);
        for (int k = 1; k <= mvr::device::DeviceSnapshot::kDryContactCount; ++k) {
            check(a.dryContact(k)->row == b.dryContact(k)->row);
            check(*a.dryContactMap(k) == *b.dryContactMap(k));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const LinkMode mode = data[0] & 1 ? LinkMode::Tcp : LinkMode::Serial;
    const int kind = (data[0] >> 1) & 3;  // 0 status, 1 watch sample, 2 alarm log, 3 event log
    const int retries = (data[0] >> 3) & 7;
    const int records = data[1] % 24;
    const std::uint8_t* op = data + 2;
    const std::uint8_t* end = data + size;

    mvr::sim::ControllerModel cleanModel(modelOptions(records));
    Run clean(kind);
    runClean(clean, cleanModel, mode);

    mvr::sim::ControllerModel model(modelOptions(records));
    Controller c(model, mode);
    Run run(kind);
    mvr::cli::RequestDriver d(c, {mode, 100, retries});
    std::int64_t now = 0;
    d.start(run.job, now);
    auto next = [&]() -> std::uint8_t { return op < end ? *op++ : 0; };
    auto deliver = [&](const Bytes& b) { d.onBytes(b, now); };
    while (op < end && d.running()) {
        const std::uint8_t o = next();
        switch (o & 7) {
            case 0:  // the oldest reply, whole
                if (!c.pending.empty()) {
                    const Bytes b = c.pending.front();
                    c.pending.pop_front();
                    deliver(b);
                }
                break;
            case 1:  // the oldest reply, split across two reads
                if (!c.pending.empty()) {
                    const Bytes b = c.pending.front();
                    c.pending.pop_front();
                    const std::size_t cut = next() % (b.size() + 1);
                    deliver(Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(cut)));
                    deliver(Bytes(b.begin() + static_cast<std::ptrdiff_t>(cut), b.end()));
                }
                break;
            case 2:  // the oldest reply now, and again later
                if (!c.pending.empty()) {
                    const Bytes b = c.pending.front();
                    c.pending.pop_front();
                    c.pending.push_back(b);
                    deliver(b);
                }
                break;
            case 3:  // the two oldest replies change places
                if (c.pending.size() >= 2) std::swap(c.pending[0], c.pending[1]);
                break;
            case 4:  // time passes (past the resend, perhaps)
                now += 4 * (next() + 1);
                d.onTick(now);
                break;
            case 5:  // the oldest reply is lost
                if (!c.pending.empty()) c.pending.pop_front();
                break;
            case 6:  // the two oldest replies in one read
                if (c.pending.size() >= 2) {
                    Bytes b = c.pending[0];
                    b.insert(b.end(), c.pending[1].begin(), c.pending[1].end());
                    c.pending.pop_front();
                    c.pending.pop_front();
                    deliver(b);
                }
                break;
            case 7:  // a reply to some earlier request, replayed
                if (!c.history.empty()) deliver(c.history[next() % c.history.size()]);
                break;
        }
    }
    // The line clears: what is still under way ends one way or the other.
    for (int guard = 0; guard < 100000 && d.running(); ++guard) {
        if (!c.pending.empty()) {
            const Bytes b = c.pending.front();
            c.pending.pop_front();
            deliver(b);
        } else {
            now += 50;
            d.onTick(now);
        }
    }
    check(!d.running());
    if (d.done()) {
        check(d.failure() == mvr::link::Failure::None);
        compare(run, clean, kind);
    } else {
        check(!d.failureText().empty());
    }
    return 0;
}

#pragma once
// What the command-line tool asks the controller, as Jobs for the RequestDriver:
// the status read (the start-up records, then one status block, one network
// block and the rectifier units) and the download of one log.
#include <string>
#include <utility>
#include <vector>

#include "core/device/device_snapshot.h"
#include "core/device/log_record_decoder.h"
#include "core/link/request_driver.h"

namespace mvr::cli {

// The command line runs its jobs on the one request driver of core/link.
using Job = link::RequestJob;
using link::DriverSettings;
using link::Failure;
using link::RequestDriver;
using link::Verdict;

// System information, dry contacts 1-5, network identity, network block,
// status block, rectifier units, each decoded into `snapshot`.  The records are
// the controller's own private requests: a Modbus device that refuses them is
// still read for its two register blocks, and `skipped()` says what was missing.
class StatusJob final : public Job {
public:
    struct Options {
        bool startupRecords = true;  // false: only the two blocks and the rectifiers (watch)
        bool rectifiers = true;
    };
    StatusJob(device::DeviceSnapshot& snapshot, Options options);
    StatusJob(device::DeviceSnapshot& snapshot) : StatusJob(snapshot, Options{}) {}
    std::optional<link::Request> nextRequest() override;
    Verdict onReply(const link::RxFrame& reply) override;
    Verdict onException(int exceptionCode) override;
    std::string describeRequest() const override;
    const std::vector<std::string>& skipped() const { return skipped_; }
    bool networkBlockDecoded() const { return networkBlockDecoded_; }

private:
    enum class Step {
        SystemInfo,
        DryContact,
        Identity,
        NetworkBlock,
        StatusBlock,
        Rectifiers,
        Done
    };
    void nextStep();
    std::vector<std::string> skipped_;
    bool networkBlockDecoded_ = false;
    device::DeviceSnapshot& snapshot_;
    Options options_;
    Step step_;
    int contact_ = 1;
};

// The count, then every record from the oldest row down, as the viewers fill
// them: row k holds record number total - k.  A reply for another record
// number is not taken; a record that never arrives fails the job.
//
// A record is checked when its reply comes and turned into cells later: by
// settle(), which the owner calls once the next request is out (the cells are
// made while the controller works on it, not between an answer and the next
// request), or else when the next record comes or rows() is asked for.
class LogJob final : public Job {
public:
    explicit LogJob(device::LogKind kind);
    std::optional<link::Request> nextRequest() override;
    Verdict onReply(const link::RxFrame& reply) override;
    std::string describeRequest() const override;
    void settle();

    int total() const { return total_; }
    bool countKnown() const { return countKnown_; }
    int received() const { return static_cast<int>(rows_.size()) + (pendingRow_ > 0 ? 1 : 0); }
    const std::vector<std::vector<std::string>>& rows() {
        settle();
        return rows_;
    }
    // The rows handed over at the end of the run (received() counts none after).
    std::vector<std::vector<std::string>> takeRows() {
        settle();
        return std::move(rows_);
    }

private:
    device::LogKind kind_;
    bool countKnown_ = false;
    int total_ = 0;
    int current_ = 1;  // row being read
    std::vector<std::vector<std::string>> rows_;
    std::vector<std::uint8_t> pending_;  // the record taken last, not yet in rows_
    int pendingRow_ = 0;                 // its row; 0: none
};

}  // namespace mvr::cli

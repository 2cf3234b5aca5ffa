/*
 * Turns a status read and a log download into series of requests, asked one at a time.
 * nextRequest() gives the request for the present position without changing it, so asking twice
 * gives the same one; onReply() checks a frame against that request, decodes or stores it, and
 * advances. NotMine and Bad leave the position alone. StatusJob writes into the caller's snapshot
 * as it walks its steps, while LogJob first learns the count and then counts rows up as record
 * numbers go down, keeping the latest record undecoded until settle().
 */
#include "core/cli/jobs.h"

#include "core/device/reply_decoders.h"
#include "core/util/byte_reader.h"

namespace mvr::cli {

using device::Payload;

// The snapshot is held by reference, so it must outlive the job.
StatusJob::StatusJob(device::DeviceSnapshot& snapshot, Options options)
    : snapshot_(snapshot),
      options_(options),
      step_(options.startupRecords ? Step::SystemInfo : Step::NetworkBlock) {}

void StatusJob::nextStep() {
    switch (step_) {
        case Step::SystemInfo:
            step_ = Step::DryContact;
            break;
        case Step::DryContact:
            // contact_ starts at 1 and is raised before the test: with a count of 5, contact 4
            // leads to 5, while 5 becomes 6 and moves on to Identity.
            if (++contact_ > device::DeviceSnapshot::kDryContactCount) step_ = Step::Identity;
            break;
        case Step::Identity:
            step_ = Step::NetworkBlock;
            break;
        case Step::NetworkBlock:
            step_ = Step::StatusBlock;
            break;
        case Step::StatusBlock:
            step_ = options_.rectifiers ? Step::Rectifiers : Step::Done;
            break;
        case Step::Rectifiers:
        case Step::Done:
            step_ = Step::Done;
            break;
    }
}

Verdict StatusJob::onException(int) {
    // The register blocks are the point of a status read; the records are extras.
    if (step_ == Step::NetworkBlock || step_ == Step::StatusBlock) return Verdict::Refused;
    // One refusal drops the remaining contacts as well: refused at contact 2, the job goes
    // straight to Identity with a single entry in skipped_.
    if (step_ == Step::DryContact) {
        skipped_.push_back("dry-contact records");
        step_ = Step::Identity;
        return Verdict::Accepted;
    }
    // Taken before nextStep(), after which describeRequest() would name the following request.
    skipped_.push_back(describeRequest());
    nextStep();
    return Verdict::Accepted;
}

std::optional<link::Request> StatusJob::nextRequest() {
    namespace request = link::request;
    switch (step_) {
        case Step::SystemInfo:
            return request::systemInfo();
        case Step::DryContact:
            return request::dryContact(static_cast<std::uint8_t>(contact_));
        case Step::Identity:
            return request::networkIdentity();
        case Step::StatusBlock:
            return request::readBlock(link::Block::Status);
        case Step::NetworkBlock:
            return request::readBlock(link::Block::Network);
        case Step::Rectifiers:
            return request::rectifiers();
        case Step::Done:
            return std::nullopt;
    }
    return std::nullopt;
}

Verdict StatusJob::onReply(const link::RxFrame& reply) {
    // The driver matches replies already; a job used on its own is as strict.
    const auto asked = nextRequest();
    if (!asked || !asked->reply.matches(reply.function, reply.payload)) return Verdict::NotMine;
    const Payload p(reply.payload);
    bool decoded = false;
    switch (step_) {
        case Step::SystemInfo:
            decoded = device::decodeSystemInfo(snapshot_, p);
            break;
        case Step::DryContact:
            decoded = device::decodeDryContactDefinition(snapshot_, p);
            break;
        case Step::Identity:
            decoded = device::decodeNetworkIdentity(snapshot_, p);
            break;
        case Step::StatusBlock:
            decoded = device::decodeStatusBlock(snapshot_, p);
            break;
        case Step::NetworkBlock:
            decoded = device::decodeNetworkBlock(snapshot_, p);
            networkBlockDecoded_ = networkBlockDecoded_ || decoded;
            break;
        case Step::Rectifiers:
            decoded = device::decodeRectifierRecords(snapshot_, p);
            break;
        case Step::Done:
            return Verdict::NotMine;
    }
    if (!decoded) return Verdict::Bad;
    nextStep();
    return Verdict::Accepted;
}

std::string StatusJob::describeRequest() const {
    switch (step_) {
        case Step::SystemInfo:
            return "system information";
        case Step::DryContact:
            return "dry-contact record " + std::to_string(contact_);
        case Step::Identity:
            return "network identity";
        case Step::StatusBlock:
            return "status block 0x0001x127";
        case Step::NetworkBlock:
            return "network block 0x1001x51";
        case Step::Rectifiers:
            return "rectifier units";
        case Step::Done:
            return "nothing";
    }
    return "nothing";
}

LogJob::LogJob(device::LogKind kind) : kind_(kind) {}

std::optional<link::Request> LogJob::nextRequest() {
    // The cast carries the number over unchanged, so LogKind and LogType must number the logs
    // alike.
    const auto type = static_cast<link::LogType>(kind_);
    if (!countKnown_) return link::request::logCount(type);
    // With total_ at 3, rows 1, 2 and 3 ask for records 2, 1 and 0, and current_ at 4 ends the
    // job. An empty log ends right after the count, since 1 > 0.
    if (current_ > total_) return std::nullopt;
    return link::request::logRecord(type, static_cast<std::uint16_t>(total_ - current_));
}

Verdict LogJob::onReply(const link::RxFrame& reply) {
    // The pattern of what was asked, without building the request again.
    const auto type = static_cast<link::LogType>(kind_);
    // Past the last row total_ - current_ is -1, which the cast below would turn into record
    // 65535.
    if (countKnown_ && current_ > total_) return Verdict::NotMine;
    const link::ReplyPattern asked =
        countKnown_
            ? link::request::logRecordReply(type, static_cast<std::uint16_t>(total_ - current_))
            : link::request::logCountReply(type);
    if (!asked.matches(reply.function, reply.payload)) return Verdict::NotMine;
    const Payload p(reply.payload);
    const auto head = device::logReplyHead(p);
    if (!head || head->logKind != kind_) return Verdict::NotMine;
    if (!countKnown_) {
        if (head->subCommand != device::kLogCount) return Verdict::NotMine;
        const auto count = device::decodeLogCount(p);
        if (!count) return Verdict::Bad;
        total_ = count->count;
        countKnown_ = true;
        rows_.reserve(static_cast<std::size_t>(total_));
        return Verdict::Accepted;
    }
    if (head->subCommand != device::kLogRecord) return Verdict::NotMine;
    // length (2), log kind, sub-command, then the record; its first two bytes
    // echo the record number asked for.
    util::ByteReader r(p);
    r.skip(4);
    const std::size_t recordStart = r.position();
    const auto index = r.u16be();
    if (!index) return Verdict::Bad;
    if (*index != total_ - current_) return Verdict::NotMine;
    // The span begins at the record number, so those two bytes count toward recordSize().
    const auto record = p.subspan(recordStart);
    if (record.size() < device::LogRecordDecoder::recordSize(kind_)) return Verdict::Bad;
    // The record before this one must become a row now, because pending_ holds just one and is
    // overwritten next.
    settle();
    // A copy, because decoding happens after this call, when the reply's bytes may be gone.
    pending_.assign(record.begin(), record.end());
    pendingRow_ = current_;
    ++current_;
    return Verdict::Accepted;
}

void LogJob::settle() {
    // Rows count from 1, so 0 is free to mean that nothing is pending, and a second call in a row
    // does nothing.
    if (pendingRow_ == 0) return;
    // Cannot fail: the record's size was checked when it was taken.
    auto cells = device::LogRecordDecoder::decodeRecord(kind_, pendingRow_, pending_);
    // One row is added per record, even an empty one, which keeps row k at rows_[k - 1].
    rows_.push_back(std::move(cells).value_or(std::vector<std::string>{}));
    pendingRow_ = 0;
}

std::string LogJob::describeRequest() const {
    static const char* names[] = {"", "alarm", "data", "event"};
    // The number of kind_ picks the word, so it must lie between 1 and 3; entry 0 only fills the
    // place before them.
    const std::string log = std::string(names[static_cast<int>(kind_)]) + " log";
    if (!countKnown_) return log + " record count";
    return log + " record " + std::to_string(current_) + " of " + std::to_string(total_);
}

}  // namespace mvr::cli

#include "core/cli/jobs.h"

#include "core/device/reply_decoders.h"
#include "core/util/byte_reader.h"

namespace mvr::cli {

using device::Payload;

StatusJob::StatusJob(device::DeviceSnapshot& snapshot, Options options)
    : snapshot_(snapshot),
      options_(options),
      step_(options.startupRecords ? Step::SystemInfo : Step::NetworkBlock) {}

void StatusJob::nextStep() {
    switch (step_) {
        case Step::SystemInfo: step_ = Step::DryContact; break;
        case Step::DryContact:
            if (++contact_ > device::DeviceSnapshot::kDryContactCount) step_ = Step::Identity;
            break;
        case Step::Identity: step_ = Step::NetworkBlock; break;
        case Step::NetworkBlock: step_ = Step::StatusBlock; break;
        case Step::StatusBlock: step_ = options_.rectifiers ? Step::Rectifiers : Step::Done; break;
        case Step::Rectifiers:
        case Step::Done: step_ = Step::Done; break;
    }
}

Verdict StatusJob::onException(int) {
    // The register blocks are the point of a status read; the records are extras.
    if (step_ == Step::NetworkBlock || step_ == Step::StatusBlock) return Verdict::Refused;
    if (step_ == Step::DryContact) {
        skipped_.push_back("dry-contact records");
        step_ = Step::Identity;
        return Verdict::Accepted;
    }
    skipped_.push_back(describeRequest());
    nextStep();
    return Verdict::Accepted;
}

std::optional<link::Bytes> StatusJob::nextRequest() {
    switch (step_) {
        case Step::SystemInfo:
            return link::SendPrivateRequest("64", 1, 1);
        case Step::DryContact:
            return link::SendPrivateRequest("64", 1, 6, static_cast<std::uint8_t>(contact_));
        case Step::Identity:
            return link::SendPrivateRequest("47", 1);
        case Step::StatusBlock:
            return link::ReadRegisters(0x0001, 0x007F);
        case Step::NetworkBlock:
            return link::ReadRegisters(0x1001, 0x0033);
        case Step::Rectifiers:
            return link::SendPrivateRequest("44", 1);
        case Step::Done:
            return std::nullopt;
    }
    return std::nullopt;
}

Verdict StatusJob::onReply(const link::RxFrame& reply) {
    const Payload p(reply.payload);
    switch (step_) {
        case Step::SystemInfo:
            if (reply.function != device::kFnSystemRecord ||
                device::systemRecordSubCommand(p) != device::kSysReadInfo)
                return Verdict::NotMine;
            if (!device::decodeSystemInfo(snapshot_, p)) return Verdict::Bad;
            nextStep();
            return Verdict::Accepted;
        case Step::DryContact:
            if (reply.function != device::kFnSystemRecord ||
                device::systemRecordSubCommand(p) != device::kSysReadDryContact)
                return Verdict::NotMine;
            if (!device::decodeDryContactDefinition(snapshot_, p)) return Verdict::Bad;
            nextStep();
            return Verdict::Accepted;
        case Step::Identity:
            if (reply.function != device::kFnNetworkIdentity ||
                device::identitySubCommand(p) != device::kIdentityRead)
                return Verdict::NotMine;
            if (!device::decodeNetworkIdentity(snapshot_, p)) return Verdict::Bad;
            nextStep();
            return Verdict::Accepted;
        case Step::StatusBlock:
            if (reply.function != device::kFnReadInputRegisters) return Verdict::NotMine;
            if (device::readReplyByteCount(p) != 0xFE) return Verdict::NotMine;
            if (!device::decodeStatusBlock(snapshot_, p)) return Verdict::Bad;
            nextStep();
            return Verdict::Accepted;
        case Step::NetworkBlock:
            if (reply.function != device::kFnReadInputRegisters) return Verdict::NotMine;
            if (device::readReplyByteCount(p) != 0x66) return Verdict::NotMine;
            if (!device::decodeNetworkBlock(snapshot_, p)) return Verdict::Bad;
            networkBlockDecoded_ = true;
            nextStep();
            return Verdict::Accepted;
        case Step::Rectifiers:
            if (reply.function != device::kFnRectifier) return Verdict::NotMine;
            if (!device::decodeRectifierRecords(snapshot_, p)) return Verdict::Bad;
            nextStep();
            return Verdict::Accepted;
        case Step::Done:
            return Verdict::NotMine;
    }
    return Verdict::NotMine;
}

std::string StatusJob::describeRequest() const {
    switch (step_) {
        case Step::SystemInfo: return "system information";
        case Step::DryContact: return "dry-contact record " + std::to_string(contact_);
        case Step::Identity: return "network identity";
        case Step::StatusBlock: return "status block 0x0001x127";
        case Step::NetworkBlock: return "network block 0x1001x51";
        case Step::Rectifiers: return "rectifier units";
        case Step::Done: return "nothing";
    }
    return "nothing";
}

LogJob::LogJob(device::LogKind kind) : kind_(kind) {}

std::optional<link::Bytes> LogJob::nextRequest() {
    const auto type = static_cast<std::uint8_t>(kind_);
    if (!countKnown_) return link::SendLogRequest(1, 0x41, type, 1, 0);
    if (current_ > total_) return std::nullopt;
    return link::SendLogRequest(1, 0x41, type, 2, static_cast<std::uint16_t>(total_ - current_));
}

Verdict LogJob::onReply(const link::RxFrame& reply) {
    if (reply.function != device::kFnHistory) return Verdict::NotMine;
    const Payload p(reply.payload);
    const auto head = device::logReplyHead(p);
    if (!head || head->logKind != static_cast<int>(kind_)) return Verdict::NotMine;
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
    auto cells = device::LogRecordDecoder::decodeRecord(kind_, current_, p.subspan(recordStart));
    if (!cells) return Verdict::Bad;
    rows_.push_back(std::move(*cells));
    ++current_;
    return Verdict::Accepted;
}

std::string LogJob::describeRequest() const {
    static const char* names[] = {"", "alarm", "data", "event"};
    const std::string log = std::string(names[static_cast<int>(kind_)]) + " log";
    if (!countKnown_) return log + " record count";
    return log + " record " + std::to_string(current_) + " of " + std::to_string(total_);
}

}  // namespace mvr::cli

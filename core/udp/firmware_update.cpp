/*
 * Sends a firmware image to the controller as a stop-and-wait exchange: one frame is outstanding
 * at a time, and its reply, handled in ReFusing, triggers the next. updateStep_ tells which reply
 * is awaited: 1 for the start frame, 2 for a data packet, 3 for the last data packet, 4 for the
 * end frame. lastFrame_ keeps the outstanding frame so that retryTick can send it again. loadImage
 * must come before start, and after close the object accepts no further start. Timers, gauge and
 * log lines go through FirmwarePort.
 */
#include "core/udp/firmware_update.h"

#include "core/device/formatters.h"
#include "core/util/byte_reader.h"

namespace mvr::udp {

const char* const kImageFileNameError =
    " 파일 열기 오류 !!!\r\n\r\n 파일 명명법이 틀립니다.\r\n\r\n 예) VXC100.EXE ( 100 : 버전1.00) ";
const char* const kEmptyImageError =
    " The firmware image is empty: open a firmware file before starting the update.";
const char* const kImageTooLargeError =
    " The firmware image is too large: at most 65535 packets of 200 bytes can be sent.";
const char* const kImageNotRegularFileError =
    " The firmware image must be a regular file (not a device, a pipe or a folder).";

std::string UnconfirmedEndLine(int result) {
    return "image sent; the controller's confirmation was lost; it answered the repeated end "
           "with R=" +
           std::to_string(result);
}

// Takes the version from the three characters before the extension: in "VXC100.hex" the dot is at
// 6, so positions 3 to 5 give 100. The extension must be all upper or all lower case, and at least
// six characters must precede it.
std::optional<int> CheckImageFileName(const std::string& path) {
    std::size_t at = path.find(".HEX");
    if (at == std::string::npos) at = path.find(".hex");
    if (at == std::string::npos || at < 6) return std::nullopt;
    const std::string version = path.substr(at - 3, 3);
    int v = 0;
    for (char c : version) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

std::string ImageSummary(std::span<const std::uint8_t> image) {
    unsigned long long sum = 0;
    for (std::uint8_t b : image) sum += b;
    // The check sum is the byte sum modulo 65536, shown high byte first: a sum of 0x11A2B appears
    // as 0x1A2Bh.
    const auto s = static_cast<std::uint16_t>(sum & 0xFFFF);
    return "Length : " + std::to_string(image.size()) + " Byte /" + "  Check Sum : 0x" +
           device::FormatHexDigits(static_cast<std::uint8_t>(s >> 8), 2) +
           device::FormatHexDigits(static_cast<std::uint8_t>(s), 2) + "h";
}

Bytes FirmwareUpdate::StartFrame(std::uint16_t fullPacketCount) {
    Bytes body{0x00, 0x00};
    AppendBigEndian16(body, fullPacketCount);
    return BuildFrame(kUpdateHeader, CommandCode::Update, body);
}

Bytes FirmwareUpdate::DataFrame(std::uint16_t packetNo, std::span<const std::uint8_t> chunk) {
    Bytes body{0x00, 0x01};
    AppendBigEndian16(body, packetNo);
    body.insert(body.end(), chunk.begin(), chunk.end());
    return BuildFrame(kUpdateHeader, CommandCode::Update, body);
}

// The first word of an update body tells the frames apart: 0 for start, 1 for data, and here the
// update mode, which start() sets to 2.
Bytes FirmwareUpdate::EndFrame(std::uint16_t updateMode, std::uint16_t tailLength) {
    Bytes body;
    AppendBigEndian16(body, updateMode);
    AppendBigEndian16(body, tailLength);
    return BuildFrame(kUpdateHeader, CommandCode::Update, body);
}

void FirmwareUpdate::loadImage(Bytes image) {
    imageBuffer_ = std::move(image);
    remainingOffset_ = 0;
    packetNo_ = 1;
}

bool FirmwareUpdate::start() {
    if (closed_) return false;
    if (imageBuffer_.empty()) {
        port_.showError(kEmptyImageError);
        return false;
    }
    const std::size_t length = imageBuffer_.size();
    // Rounds up so that a partial last packet counts. The limit keeps packet numbers within the 16
    // bits that DataFrame writes.
    if ((length + kPacketSize - 1) / kPacketSize > kMaxPackets) {
        port_.showError(kImageTooLargeError);
        return false;
    }
    // Rewinds to the first byte, so the loaded image can be sent again without another loadImage.
    remainingOffset_ = 0;
    retryCount_ = 0;
    // An image of 450 bytes gives 2 full packets, a tail of 50 and 3 packets in all; 400 bytes
    // give 2, 0 and 2. The start frame carries the full packets without the tail, which the end
    // frame reports.
    fullPacketCount_ = static_cast<int>(length / kPacketSize);
    tailLength_ = static_cast<int>(length % kPacketSize);
    packetCount_ = fullPacketCount_ + (tailLength_ != 0 ? 1 : 0);
    packetNo_ = 1;
    setGauge(0);
    updateStep_ = 1;
    updateMode_ = kUpdateModeCopyAndRestart;
    finished_ = false;
    outcome_ = UpdateOutcome::Running;
    // A lost start frame would leave the exchange waiting for ever: it is retried like a packet.
    lastFrame_ = StartFrame(static_cast<std::uint16_t>(fullPacketCount_));
    port_.setRetryTimer(true);
    send_(lastFrame_);
    port_.setStatusLabel("DataFlash Writing.....");
    log("Update Start! <<---" + port_.timeText());
    return true;
}

std::string FirmwareUpdate::chunkLine() const {
    return "Update : [" + std::to_string(packetNo_) + "] " + std::to_string(currentChunk_.size()) +
           "Byte";
}

void FirmwareUpdate::SendDataPacket() {
    // At least one byte is left here: start() refuses an empty image, and the packet that uses up
    // the rest moves the exchange to step 3, after which the end frame follows.
    const std::size_t left = imageBuffer_.size() - remainingOffset_;
    const std::size_t take = left > kPacketSize ? kPacketSize : left;
    currentChunk_.assign(
        imageBuffer_.begin() + static_cast<std::ptrdiff_t>(remainingOffset_),
        imageBuffer_.begin() + static_cast<std::ptrdiff_t>(remainingOffset_ + take));
    remainingOffset_ += take;
    // An exact 200 bytes left is also the last packet, so no empty one follows. A shorter tail is
    // filled with zeros to a multiple of 4: 50 bytes go out as 52, while tailLength_ stays 50 for
    // the end frame.
    if (left <= kPacketSize) {
        if (take % 4 != 0) currentChunk_.resize(take + (4 - take % 4), 0x00);
        updateStep_ = 3;
    }
    // Counts the packet being sent, not the acknowledged ones: with 3 packets the gauge shows 33,
    // 66 and 100.
    setGauge(packetCount_ > 0 ? packetNo_ * 100 / packetCount_ : 0);
    lastFrame_ = DataFrame(static_cast<std::uint16_t>(packetNo_), currentChunk_);
    port_.setRetryTimer(true);
    send_(lastFrame_);
    log(chunkLine());
}

void FirmwareUpdate::SendEndFrame() {
    updateStep_ = 4;
    lastFrame_ = EndFrame(updateMode_, static_cast<std::uint16_t>(tailLength_));
    port_.setRetryTimer(true);
    send_(lastFrame_);
    log("Update Ending! <<---" + port_.timeText());
}

void FirmwareUpdate::ReFusing(std::span<const std::uint8_t> datagram) {
    if (closed_ || updateStep_ == 0 || finished_) return;
    util::ByteReader r(datagram);
    r.skip(kEnvelopeLength);
    const auto result = r.u16be();
    const auto value = r.u16be();
    // A reply too short for both words is ignored and leaves the retry timer running.
    if (!result || !value) return;
    const int R = *result;
    const int V = *value;

    // While a data packet is outstanding only its own acknowledgement counts: a
    // late answer to an earlier retry must neither stop the retries nor move on.
    const bool dataStep = updateStep_ == 2 || updateStep_ == 3;
    // Result 1 is accepted for a packet in the middle of the image, but the last packet needs 0.
    // An error result is not checked against the packet number below, so it ends the step whatever
    // V holds.
    const bool accepted = updateStep_ == 2 ? (R == 0 || R == 1) : R == 0;
    if (dataStep && accepted && V != packetNo_) return;
    // After the end frame only a finishing action or an error answers it.
    if (updateStep_ == 4 && R == 0 && V != 2 && V != 4 && V != 8) return;
    // Once the repeated end frame was refused, a copy of that refusal says nothing new.
    if (updateStep_ == 4 && R != 0 && outcome_ == UpdateOutcome::Unconfirmed) return;

    // Must be read before the counter is cleared: steps 1 and 4 judge a refusal by whether the
    // frame had been repeated.
    const bool frameWasResent = retryCount_ > 0;
    retryCount_ = 0;
    // Stopped before the switch because sending the next frame starts it again; stopping it
    // afterwards would leave that frame without retries.
    port_.setRetryTimer(false);
    lastAcknowledged_ = static_cast<std::uint16_t>(V);

    switch (updateStep_) {
        case 1:
            // "Already in update mode" after a resent start means our own first
            // start got through and only its answer was lost: carry on.
            if (R == 0 || (R == 1 && frameWasResent)) {
                log("Refuse standby ok! --->" + port_.timeText());
                // Set before the call, since SendDataPacket raises it to 3 when the image fits in
                // one packet.
                updateStep_ = 2;
                SendDataPacket();
            } else if (R == 1) {
                outcome_ = UpdateOutcome::Failed;
                log("already Refuse mode restart! --->" + port_.timeText());
            } else {
                outcome_ = UpdateOutcome::Failed;
                log("Updata step 1 Error");
            }
            break;
        case 2:
            if (accepted) {
                // Advanced only on acceptance, so repeats of a packet keep its number and the
                // check against V holds.
                ++packetNo_;
                SendDataPacket();
            } else {
                outcome_ = UpdateOutcome::Failed;
                log("Updata step 2 Error");
            }
            break;
        case 3:
            if (accepted) {
                SendEndFrame();
            } else {
                outcome_ = UpdateOutcome::Failed;
                log("Updata step 3 Error");
            }
            break;
        case 4:
            if (R != 0 && frameWasResent) {
                // A controller that has finished refuses a second end frame: the
                // first one got through and only its answer was lost.  A late
                // confirmation may still come and is then taken.
                outcome_ = UpdateOutcome::Unconfirmed;
                log(UnconfirmedEndLine(R));
                break;
            }
            if (R != 0) {
                outcome_ = UpdateOutcome::Failed;
                log("Updata step 4 Error");
                break;
            }
            // From here further replies and retry ticks are ignored. The unconfirmed branch above
            // leaves this false, which is what lets a late confirmation through.
            finished_ = true;
            outcome_ = UpdateOutcome::Done;
            if (V == 2) {
                log("Copy and Restart OK <<--- " + port_.timeText());
                port_.setStatusLabel("Flash WRITING...");
                flashProgress_ = 0;
                setGauge(0);
                port_.setFlashTimer(true);
            } else if (V == 4) {
                log("Copy OK <<--- " + port_.timeText());
            } else if (V == 8) {
                log("Data Erase OK <<--- " + port_.timeText());
            }
            break;
        default:
            break;
    }
}

// Repeats the stored frame unchanged, so the controller sees the same packet number and data. The
// count is logged before it is raised: the first repeat reads "Retry : [0]".
void FirmwareUpdate::retryTick() {
    if (closed_ || lastFrame_.empty() || finished_) {
        port_.setRetryTimer(false);
        return;
    }
    log("Retry : [" + std::to_string(retryCount_) + "] ");
    ++retryCount_;
    send_(lastFrame_);
    if (updateStep_ == 2 || updateStep_ == 3) log(chunkLine());
}

// Progress here is counted in ticks, not reported by the controller. Each tick adds 10 of 500, or
// 2 percent, so the gauge is full after 50 ticks; the timer is stopped first and started again
// only while some remains.
void FirmwareUpdate::flashTick() {
    port_.setFlashTimer(false);
    if (closed_ || flashProgress_ >= kFlashProgressEnd) return;
    flashProgress_ += 10;
    setGauge(flashProgress_ * 100 / kFlashProgressEnd);
    if (flashProgress_ < kFlashProgressEnd) port_.setFlashTimer(true);
    if (gauge_ == 100) log("Flash Writing OK!<<---" + port_.timeText());
}

void FirmwareUpdate::close() {
    // Nothing sets this back, so a new update after closing needs a new object. outcome_ keeps its
    // last value.
    closed_ = true;
    port_.setRetryTimer(false);
    port_.setFlashTimer(false);
    imageBuffer_.clear();
    remainingOffset_ = 0;
    lastFrame_.clear();
    setGauge(0);
    packetNo_ = 1;
}

void FirmwareUpdate::setGauge(int v) {
    // The copy is kept because flashTick tests it to log the end of the flash phase.
    gauge_ = v;
    port_.setGauge(v);
}

}  // namespace mvr::udp

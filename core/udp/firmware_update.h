#pragma once
// The firmware update: a start frame, the image in 200-byte packets one per
// acknowledgement, an end frame asking the controller to copy and restart.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "core/udp/frames.h"

namespace mvr::udp {

inline constexpr std::size_t kPacketSize = 200;
// Packet numbers are 16 bits on the wire: the largest image that can be sent.
inline constexpr std::size_t kMaxPackets = 0xFFFF;
inline constexpr std::size_t kMaxImageBytes = kMaxPackets * kPacketSize;
inline constexpr std::uint16_t kUpdateModeCopyAndRestart = 2;
inline constexpr int kFlashProgressEnd = 500;

// Where an exchange stands, for callers that act on its end (the command line).
enum class UpdateOutcome {
    Running,
    Done,         // the controller confirmed the finishing action
    Unconfirmed,  // image sent, the confirmation lost and the repeated end frame refused
    Failed,       // an error result, or the controller was already in update mode
};

// What the update window shows and runs for the exchange.
class FirmwarePort {
public:
    virtual ~FirmwarePort() = default;
    virtual void logLine(const std::string& line) = 0;  // Memo3
    virtual void setGauge(int percent) = 0;
    virtual void setStatusLabel(const std::string& text) = 0;  // lbDonwST
    virtual void setRetryTimer(bool running) = 0;              // Timer2
    virtual void setFlashTimer(bool running) = 0;              // Timer1
    virtual void showError(const std::string& text) = 0;
    // The PC's date and time as the log lines end with it.
    virtual std::string timeText() = 0;
};

// The file-name error, exactly as the engineer has always seen it.
extern const char* const kImageFileNameError;
extern const char* const kEmptyImageError;
extern const char* const kImageTooLargeError;
extern const char* const kImageNotRegularFileError;
// "image sent; the controller's confirmation was lost; it answered the repeated end with R=2"
std::string UnconfirmedEndLine(int result);

// The version number of a name like "VXC100.hex"; nullopt when the name breaks the rule.
std::optional<int> CheckImageFileName(const std::string& path);
// "Length : 450 Byte /  Check Sum : 0x1A2Bh"
std::string ImageSummary(std::span<const std::uint8_t> image);

class FirmwareUpdate {
public:
    using Sender = std::function<void(const Bytes&)>;  // traced unnumbered and sent
    FirmwareUpdate(FirmwarePort& port, Sender send) : port_(port), send_(std::move(send)) {}

    void loadImage(Bytes image);
    const Bytes& image() const { return imageBuffer_; }

    // "update": false (with a message) for an image that cannot be sent.
    bool start();
    // An update reply (00 40 18 10).
    void ReFusing(std::span<const std::uint8_t> datagram);
    // Timer2: the outstanding frame (start, data packet or end) goes again.
    void retryTick();
    void flashTick();  // Timer1
    // The window closes: timers stop, the image is dropped, later replies are ignored.
    void close();

    int updateStep() const { return updateStep_; }
    int packetNo() const { return packetNo_; }
    int packetCount() const { return packetCount_; }
    int fullPacketCount() const { return fullPacketCount_; }
    int tailLength() const { return tailLength_; }
    int retryCount() const { return retryCount_; }
    int gauge() const { return gauge_; }
    int flashProgress() const { return flashProgress_; }
    std::uint16_t lastAcknowledged() const { return lastAcknowledged_; }
    bool closed() const { return closed_; }
    UpdateOutcome outcome() const { return outcome_; }

    static Bytes StartFrame(std::uint16_t fullPacketCount);
    static Bytes DataFrame(std::uint16_t packetNo, std::span<const std::uint8_t> chunk);
    static Bytes EndFrame(std::uint16_t updateMode, std::uint16_t tailLength);

private:
    void SendDataPacket();
    void SendEndFrame();
    void setGauge(int v);
    void log(const std::string& line) { port_.logLine(line); }
    std::string chunkLine() const;

    FirmwarePort& port_;
    Sender send_;
    Bytes imageBuffer_;
    std::size_t remainingOffset_ = 0;  // RemainingImage is imageBuffer_ from here on
    Bytes currentChunk_;
    Bytes lastFrame_;  // the frame the retry timer sends again
    int packetNo_ = 1;
    int fullPacketCount_ = 0;
    int tailLength_ = 0;
    int packetCount_ = 0;
    std::uint16_t updateMode_ = kUpdateModeCopyAndRestart;
    int updateStep_ = 0;  // 0 before the start
    int retryCount_ = 0;
    int gauge_ = 0;
    int flashProgress_ = 0;
    std::uint16_t lastAcknowledged_ = 0;
    bool finished_ = false;
    bool closed_ = false;
    UpdateOutcome outcome_ = UpdateOutcome::Running;
};

}  // namespace mvr::udp

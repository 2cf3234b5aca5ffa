/*
 * Drives the firmware transfer by hand: a recorder plays the window, the timers and the log, and
 * captures each frame instead of sending it. A test loads an image, calls start and feeds numbered
 * replies, and the update moves from the start frame through the data packets to the end frame and
 * the flash gauge. Nothing runs on a clock, so a resend happens when the test calls retryTick. A
 * reply has to fit the step that is waiting for it. The file name rule and the image summary are
 * checked apart from the transfer.
 */
#include "core/udp/firmware_update.h"

#include <gtest/gtest.h>

#include "tests/core/udp/udp_fixtures.h"
#include "tests/support/hex.h"

using mvr::test::ToHex;
using namespace mvr::udp;
using mvr::udp::test::UpdateReply;

namespace {

// Keeps log lines, errors and frames in order, but only the latest gauge, label and timer state.
// The gauge starts at -1, so reading 0 later proves that it was set.
struct Recorder : FirmwarePort {
    std::vector<std::string> log;
    std::vector<Bytes> sent;
    std::vector<std::string> errors;
    int gauge = -1;
    std::string label;
    bool retry = false, flash = false;
    void logLine(const std::string& line) override { log.push_back(line); }
    void setGauge(int p) override { gauge = p; }
    void setStatusLabel(const std::string& t) override { label = t; }
    void setRetryTimer(bool r) override { retry = r; }
    void setFlashTimer(bool f) override { flash = f; }
    void showError(const std::string& t) override { errors.push_back(t); }
    // A constant time text lets whole log lines be compared.
    std::string timeText() override { return "T"; }
};

Bytes image(std::size_t n) {
    Bytes b(n);
    // Seven shares no factor with 256, so the pattern repeats only after 256 bytes. Packets start
    // 200 bytes apart, so one taken from a neighbour's offset would not match.
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return b;
}

struct Exchange {
    Recorder port;
    // The callback captures this, so an Exchange must not be copied or moved. port has to be
    // declared before update, because members are built in that order and update receives port.
    FirmwareUpdate update{port, [this](const Bytes& f) { port.sent.push_back(f); }};
    explicit Exchange(std::size_t n) { update.loadImage(image(n)); }
    // Needs at least one sent frame, since back() on an empty vector is undefined.
    std::string last() const { return ToHex(port.sent.back()); }
    std::size_t lastLength() const { return port.sent.back().size(); }
};

}  // namespace

TEST(FirmwareUpdate, PacketsPaddingAndEndFrameByImageLength) {
    struct Case {
        std::size_t length;
        // full counts the whole 200-byte packets and goes into the start frame; tail is the
        // remainder and goes into the end frame. 450 bytes give 2 and 50.
        int full, tail;
        // Data sizes after the 12-byte header. A tail is padded to a multiple of four: 50 goes out
        // as 52 and 1 as 4, while 400 leaves no tail and adds no packet.
        std::vector<std::size_t> chunks;
    } cases[] = {
        {450, 2, 50, {200, 200, 52}}, {400, 2, 0, {200, 200}}, {150, 0, 150, {152}}, {3, 0, 3, {4}},
        {201, 1, 1, {200, 4}},
    };
    for (const auto& c : cases) {
        Exchange x(c.length);
        ASSERT_TRUE(x.update.start());
        EXPECT_EQ(ToHex(x.port.sent.back()),
                  "12 12 34 34 00 40 10 10 00 00 " + ToHex({0, static_cast<std::uint8_t>(c.full)}));
        // V = 0 answers the start frame, and packet 1 is sent inside this call.
        x.update.ReFusing(UpdateReply(0, 0));
        for (std::size_t p = 0; p < c.chunks.size(); ++p) {
            // This refers into port.sent. The next ReFusing appends there and may move the
            // storage, so frame must not be read after that call.
            const Bytes& frame = x.port.sent.back();
            ASSERT_EQ(frame.size(), 12 + c.chunks[p]) << c.length << " packet " << p + 1;
            EXPECT_EQ(
                ToHex({frame.begin(), frame.begin() + 12}),
                "12 12 34 34 00 40 10 10 00 01 00 " + ToHex({static_cast<std::uint8_t>(p + 1)}));
            // Step 2 waits for a packet with more to follow, step 3 for the last one. A 150-byte
            // image has a single packet and goes to step 3 at once.
            EXPECT_EQ(x.update.updateStep(), p + 1 == c.chunks.size() ? 3 : 2);
            x.update.ReFusing(UpdateReply(0, static_cast<std::uint16_t>(p + 1)));
        }
        EXPECT_EQ(x.update.updateStep(), 4);
        // The end frame carries the unpadded tail, so 50 is sent even though 52 bytes travelled.
        EXPECT_EQ(x.last(),
                  "12 12 34 34 00 40 10 10 00 02 00 " + ToHex({static_cast<std::uint8_t>(c.tail)}));
    }
}

TEST(FirmwareUpdate, ChunksCarryTheImageInOrderAndTheTailIsZeroPadded) {
    Exchange x(450);
    x.update.start();
    x.update.ReFusing(UpdateReply(0, 0));
    Bytes received;
    for (int p = 1; p <= 3; ++p) {
        const Bytes& f = x.port.sent.back();
        received.insert(received.end(), f.begin() + 12, f.end());
        // R = 1 accepts a packet while more follow; the last one needs R = 0.
        x.update.ReFusing(UpdateReply(p < 3 ? 1 : 0, static_cast<std::uint16_t>(p)));
    }
    Bytes expected = image(450);
    // The tail of 50 bytes travels as 52, which makes 452 bytes received in total.
    expected.insert(expected.end(), {0, 0});
    EXPECT_EQ(received, expected);
    EXPECT_EQ(x.port.log,
              (std::vector<std::string>{"Update Start! <<---T", "Refuse standby ok! --->T",
                                        "Update : [1] 200Byte", "Update : [2] 200Byte",
                                        "Update : [3] 52Byte", "Update Ending! <<---T"}));
}

TEST(FirmwareUpdate, RetriesResendTheOutstandingPacketAndStaleAcksAreIgnored) {
    Exchange x(1200);
    x.update.start();
    x.update.ReFusing(UpdateReply(0, 0));
    // 1200 bytes make six full packets; four answers leave packet 5 waiting.
    for (int p = 1; p <= 4; ++p) x.update.ReFusing(UpdateReply(0, static_cast<std::uint16_t>(p)));
    ASSERT_EQ(x.update.packetNo(), 5);
    const Bytes packet5 = x.port.sent.back();
    EXPECT_TRUE(x.port.retry);
    x.port.log.clear();
    // Each tick logs the counter before raising it, so three ticks print 0, 1 and 2 and leave
    // retryCount at 3.
    for (int i = 0; i < 3; ++i) x.update.retryTick();
    EXPECT_EQ(x.port.log, (std::vector<std::string>{"Retry : [0] ", "Update : [5] 200Byte",
                                                    "Retry : [1] ", "Update : [5] 200Byte",
                                                    "Retry : [2] ", "Update : [5] 200Byte"}));
    EXPECT_EQ(x.port.sent.back(), packet5);

    // A late answer to packet 4 neither moves on nor stops the retries.
    const auto sentBefore = x.port.sent.size();
    x.update.ReFusing(UpdateReply(0, 4));
    EXPECT_EQ(x.port.sent.size(), sentBefore);
    EXPECT_EQ(x.update.packetNo(), 5);
    EXPECT_TRUE(x.port.retry);
    EXPECT_EQ(x.update.retryCount(), 3);

    // The matching number clears the retry count and sends packet 6. The gauge then shows 100
    // although that packet is still unanswered.
    x.update.ReFusing(UpdateReply(0, 5));
    EXPECT_EQ(x.update.retryCount(), 0);
    EXPECT_EQ(x.update.packetNo(), 6);
    EXPECT_EQ(x.update.gauge(), 100);
    // The last packet: a stale answer must not send the end frame either.
    x.update.ReFusing(UpdateReply(0, 5));
    EXPECT_EQ(x.update.updateStep(), 3);
    x.update.ReFusing(UpdateReply(0, 6));
    EXPECT_EQ(x.update.updateStep(), 4);
}

TEST(FirmwareUpdate, LostStartAndEndFramesAreSentAgain) {
    // Ten bytes fit in one packet, so V = 0 answers the start, V = 1 the data and V = 2 the end
    // frame.
    Exchange x(10);
    x.update.start();
    EXPECT_TRUE(x.port.retry);
    x.update.retryTick();
    EXPECT_EQ(x.port.log.back(), "Retry : [0] ");
    EXPECT_EQ(x.last(), "12 12 34 34 00 40 10 10 00 00 00 00");
    x.update.ReFusing(UpdateReply(0, 0));
    x.update.ReFusing(UpdateReply(0, 1));
    ASSERT_EQ(x.update.updateStep(), 4);
    EXPECT_TRUE(x.port.retry);
    // A late answer to the data packet does not count as the end frame's answer.
    x.update.ReFusing(UpdateReply(0, 1));
    EXPECT_TRUE(x.port.retry);
    x.update.retryTick();
    // The last byte, 0A, is the tail of ten bytes.
    EXPECT_EQ(x.last(), "12 12 34 34 00 40 10 10 00 02 00 0A");
    x.update.ReFusing(UpdateReply(0, 2));
    EXPECT_FALSE(x.port.retry);
    EXPECT_EQ(x.port.log.back(), "Copy and Restart OK <<--- T");
}

TEST(FirmwareUpdate, AlreadyInUpdateModeAfterAResentStartIsOurOwnStart) {
    Exchange x(10);
    x.update.start();
    x.update.retryTick();  // the first answer was lost; the start goes again
    x.update.ReFusing(UpdateReply(1, 0));
    EXPECT_EQ(x.update.updateStep(), 3);  // ten bytes: the first packet is the last
    // Sending packet 1 logs a line of its own, so the standby line is the last but one. rfind with
    // position 0 tests for a prefix.
    EXPECT_EQ(x.port.log[x.port.log.size() - 2].rfind("Refuse standby ok! --->", 0), 0u);
}

TEST(FirmwareUpdate, StepErrorsAndFinishingActions) {
    {
        Exchange x(10);
        x.update.start();
        // Without a resend, R = 1 on the start means that the controller was in update mode before
        // this start. No packet follows, so one frame remains the total.
        x.update.ReFusing(UpdateReply(1, 0));
        EXPECT_EQ(x.port.log.back(), "already Refuse mode restart! --->T");
        EXPECT_EQ(x.port.sent.size(), 1u);
        x.update.ReFusing(UpdateReply(3, 0));
        EXPECT_EQ(x.port.log.back(), "Updata step 1 Error");
    }
    {
        Exchange x(450);
        x.update.start();
        x.update.ReFusing(UpdateReply(0, 0));
        // An error during the data packets also stops the retry timer, so the failed packet is not
        // sent again.
        x.update.ReFusing(UpdateReply(5, 1));
        EXPECT_EQ(x.port.log.back(), "Updata step 2 Error");
        EXPECT_FALSE(x.port.retry);
    }
    {
        Exchange x(10);
        x.update.start();
        x.update.ReFusing(UpdateReply(0, 0));
        x.update.ReFusing(UpdateReply(2, 1));
        EXPECT_EQ(x.port.log.back(), "Updata step 3 Error");
    }
    // With R = 0, V picks the closing line: 2, 4 and 8 each have their own. R = 1 is an error here
    // even though V is 2.
    struct End {
        std::uint16_t r, v;
        const char* line;
    } ends[] = {{1, 2, "Updata step 4 Error"},
                {0, 4, "Copy OK <<--- T"},
                {0, 8, "Data Erase OK <<--- T"},
                {0, 2, "Copy and Restart OK <<--- T"}};
    for (const auto& e : ends) {
        Exchange x(10);
        x.update.start();
        x.update.ReFusing(UpdateReply(0, 0));
        x.update.ReFusing(UpdateReply(0, 1));
        x.update.ReFusing(UpdateReply(e.r, e.v));
        EXPECT_EQ(x.port.log.back(), e.line);
    }
}

TEST(FirmwareUpdate, FlashGaugeFillsInFiftyTicks) {
    Exchange x(10);
    x.update.start();
    x.update.ReFusing(UpdateReply(0, 0));
    x.update.ReFusing(UpdateReply(0, 1));
    x.update.ReFusing(UpdateReply(0, 2));
    EXPECT_EQ(x.port.label, "Flash WRITING...");
    EXPECT_TRUE(x.port.flash);
    EXPECT_EQ(x.port.gauge, 0);
    int ticks = 0;
    // The limit of 100 ends the loop if the flash timer is never switched off. Tick 25 has to show
    // 50 and tick 50 has to show 100.
    while (x.port.flash && ticks < 100) {
        x.update.flashTick();
        ++ticks;
        if (ticks == 25) EXPECT_EQ(x.port.gauge, 50);
    }
    EXPECT_EQ(ticks, 50);
    EXPECT_EQ(x.port.gauge, 100);
    EXPECT_EQ(x.port.log.back(), "Flash Writing OK!<<---T");
    // A repeated final answer does not start the gauge again.
    x.update.ReFusing(UpdateReply(0, 2));
    EXPECT_FALSE(x.port.flash);
}

TEST(FirmwareUpdate, EmptyImageIsRefusedAndClosingEndsTheRetries) {
    Exchange empty(0);
    // An empty image is refused before any frame goes out; the reason reaches showError and start
    // returns false.
    EXPECT_FALSE(empty.update.start());
    EXPECT_TRUE(empty.port.sent.empty());
    ASSERT_EQ(empty.port.errors.size(), 1u);
    EXPECT_EQ(empty.port.errors[0], kEmptyImageError);

    Exchange x(450);
    x.update.start();
    x.update.ReFusing(UpdateReply(0, 0));
    ASSERT_TRUE(x.port.retry);
    x.update.close();
    EXPECT_FALSE(x.port.retry);
    EXPECT_EQ(x.port.gauge, 0);
    const auto sent = x.port.sent.size();
    // A timer tick or a reply may still arrive after close. Both have to be ignored, so the number
    // of sent frames stays the same.
    x.update.retryTick();
    x.update.ReFusing(UpdateReply(0, 1));
    EXPECT_EQ(x.port.sent.size(), sent);
}

TEST(FirmwareUpdate, FileNameRuleAndSummary) {
    struct Case {
        const char* path;
        // The number formed by the three digits before the extension, so ABC007 gives 7; nullopt
        // means that the name is refused. C100.hex fails despite its three digits.
        std::optional<int> version;
    } cases[] = {
        {"VXC100.hex", 100},          {"/home/eng/fw/VXC124.HEX", 124},
        {"C:/fw/ABC007.hex", 7},      {"firmware.hex", std::nullopt},
        {"VXC100.bin", std::nullopt}, {"C100.hex", std::nullopt},
        {"VXC1a0.HEX", std::nullopt}, {"/fw.hex/VXC100.HEX", 100},  // ".HEX" is looked for first
    };
    for (const auto& c : cases) EXPECT_EQ(CheckImageFileName(c.path), c.version) << c.path;
    EXPECT_EQ(std::string(kImageFileNameError),
              " 파일 열기 오류 !!!\r\n\r\n 파일 명명법이 틀립니다.\r\n\r\n 예) VXC100.EXE ( 100 : "
              "버전1.00) ");
    const Bytes b{0xFF, 0xFF, 0x01};
    EXPECT_EQ(ImageSummary(b), "Length : 3 Byte /  Check Sum : 0x01FFh");
    // The checksum keeps the low 16 bits of the byte sum: 300 times 255 is 76500, or 0x12AD4,
    // which prints as 2AD4.
    EXPECT_EQ(ImageSummary(Bytes(300, 0xFF)), "Length : 300 Byte /  Check Sum : 0x2AD4h");
}

TEST(FirmwareUpdate, ARefusedRepeatedEndFrameIsALostConfirmationNotAFailedTransfer) {
    struct Case {
        int resends;  // of the end frame before its answer
        std::vector<std::pair<std::uint16_t, std::uint16_t>> answers;  // R, V
        std::vector<std::string> lines;  // logged after "Update Ending!"
        UpdateOutcome outcome;
    } cases[] = {
        // The first end frame refused: a failed update, as always.
        {0, {{2, 2}}, {"Updata step 4 Error"}, UpdateOutcome::Failed},
        // Its answer lost, the repeat refused by a controller that has finished.
        {1,
         {{2, 2}},
         {"Retry : [0] ",
          "image sent; the controller's confirmation was lost; it answered the repeated end with "
          "R=2"},
         UpdateOutcome::Unconfirmed},
        // A copy of that refusal adds nothing; a late confirmation still counts.
        {2,
         {{2, 2}, {2, 2}, {0, 2}},
         {"Retry : [0] ", "Retry : [1] ",
          "image sent; the controller's confirmation was lost; it answered the repeated end with "
          "R=2",
          "Copy and Restart OK <<--- T"},
         UpdateOutcome::Done},
        {1, {{0, 2}}, {"Retry : [0] ", "Copy and Restart OK <<--- T"}, UpdateOutcome::Done},
    };
    for (const auto& c : cases) {
        Exchange x(10);
        x.update.start();
        x.update.ReFusing(UpdateReply(0, 0));
        x.update.ReFusing(UpdateReply(0, 1));
        ASSERT_EQ(x.update.updateStep(), 4);
        x.port.log.clear();
        // The resends come before the first answer. Whether the end frame has been repeated
        // decides if R = 2 means Failed or Unconfirmed.
        for (int i = 0; i < c.resends; ++i) x.update.retryTick();
        const auto sent = x.port.sent.size();
        for (auto [r, v] : c.answers) x.update.ReFusing(UpdateReply(r, v));
        EXPECT_EQ(x.port.log, c.lines) << c.resends;
        EXPECT_EQ(x.update.outcome(), c.outcome) << c.resends;
        EXPECT_FALSE(x.port.retry);
        EXPECT_EQ(x.port.sent.size(), sent);  // nothing more goes out
    }
}

TEST(FirmwareUpdate, TheOutcomeFollowsTheExchange) {
    Exchange x(10);
    x.update.start();
    EXPECT_EQ(x.update.outcome(), UpdateOutcome::Running);
    x.update.ReFusing(UpdateReply(1, 0));  // already in update mode, not after a resend
    EXPECT_EQ(x.update.outcome(), UpdateOutcome::Failed);
    // A 16-bit packet number that starts at 1 counts up to 65535 packets of 200 bytes, or 13107000
    // bytes.
    EXPECT_EQ(kMaxImageBytes, 65535u * 200u);
}

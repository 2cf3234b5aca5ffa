/*
 * Runs RequestDriver with hand-written bytes and made-up millisecond times, so no port or clock is
 * needed. A ListJob supplies the requests and takes the answers, while a Wire or Port records what
 * the driver sends. Each test calls start() first, then feeds replies through onBytes() or
 * onFrame() and moves time on with onTick(). The checks read the frames sent, the answers kept and
 * the state the driver ended in.
 */
#include "core/link/request_driver.h"

#include <gtest/gtest.h>

#include <deque>

#include "tests/support/hex.h"

using namespace mvr::link;
using mvr::test::Hex;
using mvr::test::ToHex;

namespace {

struct Wire final : FrameSink {
    std::vector<Bytes> sent;
    void writeFrame(std::span<const std::uint8_t> b) override {
        sent.emplace_back(b.begin(), b.end());
    }
};

// Asks a fixed list of requests and keeps the body of each answer it is given.
struct ListJob final : RequestJob {
    std::deque<Request> requests;
    std::vector<std::string> answers;  // hex of each body taken
    // Returns the front request without removing it, so asking again before an answer yields the
    // same request. Only onReply() moves the list on.
    std::optional<Request> nextRequest() override {
        if (requests.empty()) return std::nullopt;
        return requests.front();
    }
    // Accepts whatever it is given, so matching a reply to its request rests on the driver alone.
    // It must be called only while a request is listed, since pop_front() on an empty deque is
    // undefined.
    Verdict onReply(const RxFrame& reply) override {
        answers.push_back(ToHex(reply.payload));
        requests.pop_front();
        return Verdict::Accepted;
    }
    std::string describeRequest() const override { return "test request"; }
};

// Adds the CRC, which lets the tests spell replies as bare unit, function and body bytes.
Bytes serial(const char* hex) { return SerialEnvelope(Hex(hex)); }

}  // namespace

TEST(RequestDriver, ResendsAfterTimeOutAndGivesUpWhenAsked) {
    Wire wire;
    ListJob job;
    job.requests = {request::systemInfo()};
    // A wait of 100 ms and 2 resends give sends at 0, 100 and 200, then failure at 300.
    RequestDriver d(wire, {LinkMode::Serial, 100, 2});
    d.start(job, 0);
    ASSERT_EQ(wire.sent.size(), 1u);
    // One millisecond short of the limit must not resend; reaching exactly 100 does.
    d.onTick(99);
    EXPECT_EQ(wire.sent.size(), 1u);
    d.onTick(100);
    ASSERT_EQ(wire.sent.size(), 2u);
    EXPECT_EQ(wire.sent[1], wire.sent[0]);
    d.onTick(200);
    EXPECT_EQ(wire.sent.size(), 3u);
    d.onTick(300);
    EXPECT_EQ(wire.sent.size(), 3u);
    EXPECT_EQ(d.failure(), Failure::NoReply);
    EXPECT_EQ(d.failureText(), "no reply: test request (3 attempts, 100 ms each)");
    EXPECT_EQ(d.resends(), 2);

    // An answered request is not sent again.
    Wire w2;
    ListJob once;
    once.requests = {request::systemInfo()};
    RequestDriver answered(w2, {LinkMode::Serial, 100, 2});
    answered.start(once, 0);
    answered.onBytes(serial("01 64 00 03 01 01 07"), 50);
    EXPECT_TRUE(answered.done());
    // Far past the 100 ms limit, so a time-out left running after the answer at 50 would show up
    // here as a second frame.
    answered.onTick(1000);
    EXPECT_EQ(w2.sent.size(), 1u);

    Wire w3;
    ListJob mute;
    mute.requests = {request::systemInfo()};
    // A resend limit of -1 means no limit: the first send plus one resend at each of the 50 ticks
    // makes 51 frames.
    RequestDriver forever(w3, {LinkMode::Serial, 10, -1});
    forever.start(mute, 0);
    for (int i = 1; i <= 50; ++i) forever.onTick(10 * i);
    EXPECT_EQ(w3.sent.size(), 51u);
    EXPECT_TRUE(forever.running());
}

// A reply is the answer only when it echoes what the outstanding request asked.
TEST(RequestDriver, OnlyTheAnswerToTheOutstandingRequestIsTaken) {
    struct Case {
        const char* name;
        Request request;
        const char* other;   // a reply that must not be taken (serial, without CRC)
        const char* answer;  // the reply that is
    } cases[] = {
        {"dry contact 4 after a repeat of 3", request::dryContact(4), "01 64 00 05 01 06 03 01 01",
         "01 64 00 05 01 06 04 01 01"},
        {"system info, dry-contact record", request::systemInfo(), "01 64 00 05 01 06 01 01 01",
         "01 64 00 03 01 01 07"},
        {"identity, a write result", request::networkIdentity(), "01 47 00 02 02 01",
         "01 47 00 02 01 00"},
        {"log record 9, record 10", request::logRecord(LogType::Alarm, 9),
         "01 41 00 05 01 02 00 0A 00", "01 41 00 05 01 02 00 09 00"},
        {"alarm log count, event log count", request::logCount(LogType::Alarm),
         "01 41 00 04 03 01 00 05", "01 41 00 04 01 01 00 05"},
        {"register echo, other value", request::writeRegister(0x42, 1), "01 06 00 42 00 02",
         "01 06 00 42 00 01"},
    };
    // Both replies reach the same driver within 2 ms, so no resend interferes. The refused reply
    // must leave the request outstanding, or the right one could not be taken after it. In the
    // first case the two differ only in the contact byte, 03 against 04.
    for (const Case& c : cases) {
        Wire wire;
        ListJob job;
        job.requests = {c.request};
        RequestDriver d(wire, {LinkMode::Serial, 100, 2});
        d.start(job, 0);
        d.onBytes(serial(c.other), 1);
        EXPECT_TRUE(job.answers.empty()) << c.name;
        d.onBytes(serial(c.answer), 2);
        EXPECT_EQ(job.answers.size(), 1u) << c.name;
        EXPECT_TRUE(d.done()) << c.name;
    }
}

TEST(RequestDriver, OverTcpEachFrameIsCheckedAgainstTheRequestOutstandingThen) {
    Wire wire;
    ListJob job;
    job.requests = {request::readBlock(Block::Network), request::readBlock(Block::Network)};
    RequestDriver d(wire, {LinkMode::Tcp, 100, 5});
    d.start(job, 0);
    // Counter 0001, then length 0006 for the bytes from the unit id on. The request asks for 0x33
    // = 51 registers of two bytes, so its answer must state a byte count of 102 = 0x66.
    ASSERT_EQ(ToHex(wire.sent[0]), "00 01 00 00 00 06 01 04 10 01 00 33");
    // Unanswered, sent again: the answer to the first copy still counts.
    d.onTick(100);
    ASSERT_EQ(ToHex(wire.sent[1]), "00 02 00 00 00 06 01 04 10 01 00 33");
    // A read reply of another block's size is not its answer.
    d.onBytes(Hex("00 02 00 00 00 05 01 04 02 00 07"), 120);
    EXPECT_TRUE(job.answers.empty());
    // Both copies answered in one read: the first answers the request, the
    // second belongs to no request outstanding (the next one went out as 0003).
    d.onBytes(Hex("00 01 00 00 00 04 01 04 66 07 00 02 00 00 00 04 01 04 66 07"), 150);
    ASSERT_EQ(wire.sent.size(), 3u);
    EXPECT_EQ(ToHex(wire.sent[2]), "00 03 00 00 00 06 01 04 10 01 00 33");
    // Both requests ask for the same block, so only the counter keeps the 0002 frame from passing
    // as the second answer.
    EXPECT_EQ(job.answers.size(), 1u);
    d.onBytes(Hex("00 03 00 00 00 04 01 04 66 08"), 160);
    EXPECT_TRUE(d.done());
    EXPECT_EQ(job.answers, (std::vector<std::string>{"66 07", "66 08"}));
}

TEST(RequestDriver, PersistentDamageIsNamedNotCalledSilence) {
    Wire wire;
    ListJob job;
    job.requests = {request::systemInfo()};
    RequestDriver d(wire, {LinkMode::Serial, 100, 1});
    d.start(job, 0);
    Bytes damaged = serial("01 64 00 03 01 01 07");
    // Inverts the last CRC byte and leaves the body as it was.
    damaged.back() ^= 0xFF;
    d.onBytes(damaged, 10);
    d.onTick(100);
    d.onBytes(damaged, 110);
    d.onTick(200);
    EXPECT_EQ(d.failure(), Failure::BadReply);
    // rfind() with position 0 tests only the start of the text, so details may follow it.
    EXPECT_EQ(d.failureText().rfind("no valid reply: 2 damaged frames", 0), 0u) << d.failureText();
}

// The engine's form: its own envelope and assembler, frames handed over one by one.
TEST(RequestDriver, PortFormChecksTheCountersThePortReports) {
    struct Port final : RequestPort {
        std::uint16_t counter = 0x0010;
        std::vector<Bytes> sent;
        std::optional<std::uint16_t> writeRequest(std::span<const std::uint8_t> f) override {
            sent.emplace_back(f.begin(), f.end());
            // Counts up before returning, so the first request goes out as 0x0011 and 0x0010
            // belongs to none.
            return ++counter;
        }
    } port;
    ListJob job;
    job.requests = {request::rectifiers()};
    RequestDriver d(port, {LinkMode::Tcp, 100, 2});
    d.start(job, 0);
    ASSERT_EQ(ToHex(port.sent[0]), "01 44 00 01 01");
    // Function and payload are the same in both frames; the counter in the first two raw bytes is
    // all that tells them apart.
    auto frame = [](const char* raw) {
        return RxFrame{RxKind::Accepted, 0x44, Hex("00 01 01"), Hex(raw)};
    };
    EXPECT_FALSE(d.onFrame(frame("00 10 00 00 00 05 01 44 00 01 01"), 1));
    EXPECT_TRUE(d.onFrame(frame("00 11 00 00 00 05 01 44 00 01 01"), 2));
    EXPECT_TRUE(d.done());
}

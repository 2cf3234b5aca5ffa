// The BQL counter write as it leaves on the serial line: low word first, each
// write only after the previous one was echoed, success after the last.
#include <gtest/gtest.h>

#include "core/device/display/bql_counter.h"
#include "core/link/crc.h"
#include "core/session/engine.h"
#include "sim/model/controller_model.h"
#include "tests/support/hex.h"

namespace mvr::device {
namespace {

// Stands in for both the serial line and the user interface, so one object records frames and
// messages. The callbacks with empty bodies are required by the interface but play no part in this
// test.
struct Wire : link::FrameSink, session::UiPort {
    std::vector<std::vector<std::uint8_t>> frames;
    std::vector<std::string> messages;
    void writeFrame(std::span<const std::uint8_t> bytes) override {
        // The span does not own its bytes, so they are copied to stay valid after the call.
        frames.emplace_back(bytes.begin(), bytes.end());
    }
    void showMessage(session::MessageKind, const std::string& text) override {
        messages.push_back(text);
    }
    void statusBlockDecoded() override {}
    void networkBlockDecoded() override {}
    void setTimerInterval(session::TimerId, int) override {}
    void setTimerEnabled(session::TimerId, bool) override {}
};

TEST(BqlCounterWire, SeventyThousandWrittenBackGoesLowWordFirst) {
    sim::ModelOptions options;
    options.livePlant = false;
    options.logsGrow = false;
    sim::ControllerModel model(options);
    // High word in 0x6C and low word in 0x6D: 1 * 65536 + 4464 = 70000.
    model.setReg(0x6C, 0x0001);
    model.setReg(0x6D, 0x1170);

    Wire wire;
    session::Engine engine(wire, wire);
    engine.setLinkMode(link::LinkMode::Serial);
    engine.openDialog();

    const auto writes = BqlCounterWrites(BqlCounter::AcRestore, "mskAC_Cnt", "70000.0");
    ASSERT_TRUE(writes);
    std::vector<link::RegisterWrite> batch;
    // The form and link layers have separate types for a register write, so the fields are copied
    // over. The batch keeps the order high word, low word; the engine sends it from the back,
    // which is why 0x6D leaves first.
    for (const forms::RegisterWrite& w : writes.value()) batch.push_back({w.reg, w.value});
    ASSERT_TRUE(engine.startBatch(batch));

    // The controller answers each frame; the engine sends the next on the echo.
    std::vector<std::string> sent;
    // wire.frames grows inside the loop, because handing over an echo makes the engine send its
    // next frame. The size is therefore read again on each pass, and the limit of 4 ends the loop
    // if the engine never stops sending.
    for (std::size_t i = 0; i < wire.frames.size() && i < 4; ++i) {
        sent.push_back(test::ToHex(wire.frames[i]));
        // The model works on frames without a CRC, so the two last bytes are cut from the request
        // and a new CRC is appended to the reply, low byte first as Modbus RTU has it.
        std::vector<std::uint8_t> request(wire.frames[i].begin(), wire.frames[i].end() - 2);
        auto reply = model.handleFrame(request);
        const std::uint16_t crc = link::ComputeCrc16(reply);
        reply.push_back(crc & 0xFF);
        reply.push_back(crc >> 8);
        engine.onBytesReceived(reply);
    }
    ASSERT_EQ(sent.size(), 2u);
    // Six bytes in hex with spaces take 6 * 2 + 5 = 17 characters, which leaves the CRC out of the
    // comparison.
    EXPECT_EQ(sent[0].substr(0, 17), "01 06 00 6D 11 70");
    EXPECT_EQ(sent[1].substr(0, 17), "01 06 00 6C 00 01");
    EXPECT_EQ(wire.messages, std::vector<std::string>{" Setting Sucess!!"});
    EXPECT_EQ(model.reg(0x6C), 1);
    EXPECT_EQ(model.reg(0x6D), 4464);
}

}  // namespace
}  // namespace mvr::device

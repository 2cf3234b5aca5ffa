/*
 * Sends raw request frames to a simulated controller and passes each reply's payload to its
 * decoder, so a view test starts from data that took the real decoding path. Checks here are
 * EXPECTs, so a bad reply fails the calling test but lets it run on.
 */
#include "tests/gui/views/model_snapshot.h"

#include <gtest/gtest.h>

#include "core/device/reply_decoders.h"
#include "tests/support/hex.h"

namespace mvr::test {

namespace {

// The reply without its unit id and function code.
std::vector<std::uint8_t> payloadOf(sim::ControllerModel& model, std::string_view request) {
    const auto reply = model.handleFrame(Hex(request));
    EXPECT_GE(reply.size(), 2u) << request;
    // The EXPECT above does not stop the function, and without this return begin() + 2 would pass
    // the end of a short reply.
    if (reply.size() < 2) return {};
    return {reply.begin() + 2, reply.end()};
}

}  // namespace

sim::ControllerModel StillModel() {
    sim::ModelOptions options;
    options.livePlant = false;
    options.logsGrow = false;
    options.acFailSeconds = 0;
    return sim::ControllerModel(options);
}

void ReadStatus(sim::ControllerModel& model, device::DeviceSnapshot& snapshot) {
    EXPECT_TRUE(device::decodeStatusBlock(snapshot, payloadOf(model, "01 04 00 01 00 7F")));
}

void ReadAll(sim::ControllerModel& model, device::DeviceSnapshot& snapshot) {
    for (int k = 1; k <= 5; ++k) {
        // The last byte is the record number: k = 3 sends 01 64 00 03 01 06 03.
        const std::string request = "01 64 00 03 01 06 0" + std::to_string(k);
        EXPECT_TRUE(device::decodeDryContactDefinition(snapshot, payloadOf(model, request)));
    }
    EXPECT_TRUE(device::decodeNetworkBlock(snapshot, payloadOf(model, "01 04 10 01 00 33")));
    EXPECT_TRUE(device::decodeRectifierRecords(snapshot, payloadOf(model, "01 44 00 01 01")));
    ReadStatus(model, snapshot);
}

void SaveScreenshot(QWidget* widget, const QString& name) {
    const QString dir = QString(MVR_BINARY_DIR) + "/screenshots";
    // QPixmap::save() does not create missing folders.
    QDir().mkpath(dir);
    EXPECT_TRUE(widget->grab().save(dir + "/" + name + ".png")) << name.toStdString();
}

}  // namespace mvr::test

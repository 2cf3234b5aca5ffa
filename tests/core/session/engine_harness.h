#pragma once
// A recording UiPort and FrameSink around an Engine, and a loop that lets an
// in-process ControllerModel answer what the engine sends.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/link/frames.h"
#include "core/session/engine.h"
#include "sim/model/controller_model.h"

namespace mvr::test {

struct Recorder : link::FrameSink, session::UiPort {
    std::vector<link::Bytes> wire;  // as written, envelope included
    std::vector<std::pair<session::MessageKind, std::string>> messages;
    std::vector<std::string> traces;
    std::map<session::TimerId, int> intervals;
    std::map<session::TimerId, bool> enabled;
    std::vector<int> gauge;
    std::vector<bool> gaugeVisible;
    std::vector<std::pair<bool, bool>> pictures;
    std::vector<bool> staleChanges;
    std::vector<session::LinkIndicator> indicator;
    int statusDecodes = 0;
    int networkDecodes = 0;

    void writeFrame(std::span<const std::uint8_t> bytes) override {
        wire.emplace_back(bytes.begin(), bytes.end());
    }
    void showMessage(session::MessageKind kind, const std::string& text) override {
        messages.emplace_back(kind, text);
    }
    void statusBlockDecoded() override { ++statusDecodes; }
    void networkBlockDecoded() override { ++networkDecodes; }
    void setGauge(int percent) override { gauge.push_back(percent); }
    void setGaugeVisible(bool v) override { gaugeVisible.push_back(v); }
    void setLoadingPictures(bool a, bool b) override { pictures.emplace_back(a, b); }
    void setTimerInterval(session::TimerId t, int ms) override { intervals[t] = ms; }
    void setTimerEnabled(session::TimerId t, bool on) override { enabled[t] = on; }
    void trace(const std::string& line) override { traces.push_back(line); }
    void setLinkIndicator(session::LinkIndicator c) override { indicator.push_back(c); }
    void setStale(bool s) override { staleChanges.push_back(s); }
};

// Frames the engine sent, without their envelope.
link::Bytes StripEnvelope(const link::Bytes& wire, link::LinkMode mode);

class EngineRig {
public:
    explicit EngineRig(session::EngineSettings settings = {},
                       sim::ModelOptions model = QuietModel());
    static sim::ModelOptions QuietModel();

    Recorder rec;
    session::Engine engine;
    sim::ControllerModel model;
    // Sent frames without envelope, in order.
    std::vector<link::Bytes> sent() const;
    // The model answers every new frame (unless silent); returns the number of
    // frames sent during these ticks.
    std::size_t tick(int n = 1);
    bool silent = false;
    // Deliver each reply in reads of this many bytes (0: whole).
    std::size_t chunk = 0;
    // Feeds a reply without envelope as the active link would deliver it.
    void reply(const link::Bytes& frame);

private:
    std::size_t answered_ = 0;
};

// Hand-made reply frames without envelope.
link::Bytes StatusBlockReply(std::uint8_t fill = 0);
link::Bytes NetworkBlockReply(std::uint8_t fill = 0);
link::Bytes SystemInfoReply();
link::Bytes DryContactReply(int contact);
link::Bytes IdentityReply();
link::Bytes LogCountReply(int kind, int count);
link::Bytes DataRecordReply(int index);

}  // namespace mvr::test

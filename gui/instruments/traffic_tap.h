#pragma once
// The tap each tool puts on its link: every frame written and every read, with
// the time it passed.  The monitor window and the status-bar tooltip read it.
//
//   main tool:  tap.sent(bytes) in writeFrame, tap.received(bytes) beside
//               engine.onBytesReceived, tap.setLinkMode() / sessionStarted() on
//               "접속 ", tap.linkUp() when the TCP link connects.
//   UDP tool:   tap.sent(datagram) in sendDatagram, tap.received(datagram) in
//               the receive handler, sessionStarted() on connect.
#include <QElapsedTimer>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>

#include "core/instruments/traffic_recorder.h"
#include "core/udp/udp_engine.h"
#include "gui/instruments/local_clock.h"

namespace mvr::gui {

class TrafficTap final {
public:
    enum class Tool { Main, Udp };

    explicit TrafficTap(Tool tool,
                        std::size_t capacity = instruments::TrafficLog::kDefaultCapacity);
    TrafficTap(const TrafficTap&) = delete;
    TrafficTap& operator=(const TrafficTap&) = delete;

    Tool tool() const { return tool_; }
    void setLinkMode(link::LinkMode mode);
    void setCapacity(std::size_t frames);

    void sent(std::span<const std::uint8_t> bytes);
    void received(std::span<const std::uint8_t> bytes);
    void sessionStarted();
    void linkUp();
    void clear();

    const instruments::TrafficLog& log() const;
    const instruments::LinkStats& stats() const;
    // Multi-line text for the status bar's tooltip.
    QString statsText() const;

    // Called after every change; the id removes it again.
    int observe(std::function<void()> changed);
    void unobserve(int id);

private:
    instruments::Stamp stamp() const;
    void notify();

    Tool tool_;
    QElapsedTimer clock_;
    instruments::LinkTraffic link_;
    instruments::UdpTraffic udp_;
    std::map<int, std::function<void()>> observers_;
    int nextId_ = 1;
    // The last whole second stamped (ms since the epoch / 1000) and its "HH:mm:ss".
    mutable qint64 stampSecond_ = -1;
    mutable std::string stampText_;
    mutable LocalClock localClock_;
};

// The UDP tool's engine sends through a DatagramSink: this one taps and passes on.
class TappedDatagramSink final : public udp::DatagramSink {
public:
    TappedDatagramSink(udp::DatagramSink& inner, TrafficTap& tap) : inner_(inner), tap_(tap) {}
    void sendDatagram(const udp::Bytes& datagram) override {
        tap_.sent(datagram);
        inner_.sendDatagram(datagram);
    }

private:
    udp::DatagramSink& inner_;
    TrafficTap& tap_;
};

}  // namespace mvr::gui

/*
 * Stamps the bytes passing on a link and files them with one of two recorders, chosen by a tool_
 * that only the constructor sets. Recording, clearing and resizing end in notify(), after which an
 * observer can read log() and stats() again.
 */
#include "gui/instruments/traffic_tap.h"

#include <QDateTime>
#include <cstdio>

namespace mvr::gui {

TrafficTap::TrafficTap(Tool tool, std::size_t capacity)
    : tool_(tool), link_(capacity), udp_(capacity) {
    clock_.start();
}

void TrafficTap::setLinkMode(link::LinkMode mode) { link_.setMode(mode); }

void TrafficTap::setCapacity(std::size_t frames) {
    link_.log().setCapacity(frames);
    udp_.log().setCapacity(frames);
    notify();
}

instruments::Stamp TrafficTap::stamp() const {
    // Every frame is stamped with the wall-clock time.  The time of day is
    // laid out once a second and only the milliseconds are added per frame.
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    // For 1700000000123 ms the second is 1700000000 and the suffix ".123". The cached text is
    // reused until the second changes.
    const qint64 second = nowMs / 1000;
    if (second != stampSecond_) {
        stampSecond_ = second;
        stampText_ = localClock_.at(second * 1000).toString("HH:mm:ss").toStdString();
    }
    char millis[8];
    std::snprintf(millis, sizeof millis, ".%03d", int(nowMs % 1000));
    return {clock_.elapsed(), stampText_ + millis};
}

// An empty span leaves no frame and calls no observer.
void TrafficTap::sent(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    if (tool_ == Tool::Main)
        link_.sent(bytes, stamp());
    else
        udp_.sent(bytes, stamp());
    notify();
}

void TrafficTap::received(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    if (tool_ == Tool::Main)
        link_.received(bytes, stamp());
    else
        udp_.received(bytes, stamp());
    notify();
}

void TrafficTap::sessionStarted() {
    link_.sessionStarted();
    udp_.sessionStarted();
    notify();
}

void TrafficTap::linkUp() {
    link_.linkUp();
    notify();
}

void TrafficTap::clear() {
    link_.log().clear();
    udp_.log().clear();
    notify();
}

const instruments::TrafficLog& TrafficTap::log() const {
    return tool_ == Tool::Main ? link_.log() : udp_.log();
}

const instruments::LinkStats& TrafficTap::stats() const {
    return tool_ == Tool::Main ? link_.stats() : udp_.stats();
}

QString TrafficTap::statsText() const { return QString::fromStdString(stats().summary()); }

// Ids count up and are not reused, so an old id cannot remove a later observer.
int TrafficTap::observe(std::function<void()> changed) {
    observers_[nextId_] = std::move(changed);
    return nextId_++;
}

void TrafficTap::unobserve(int id) { observers_.erase(id); }

void TrafficTap::notify() {
    // An observer may unobserve itself while called.
    auto copy = observers_;
    // The loop runs over the copy, so removals cannot disturb it; count() skips an observer that
    // an earlier one removed in this round. One added meanwhile is first called at the next
    // change.
    for (auto& [id, f] : copy)
        if (observers_.count(id)) f();
}

}  // namespace mvr::gui

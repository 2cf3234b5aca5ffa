/*
 * Runs a session host over TCP or serial and turns its callbacks into counters and messages that
 * tests wait on.
 */
#include "tests/gui/instruments/instr_rig.h"
#include "tests/support_qt/pump.h"

#include <QCoreApplication>

namespace mvr::test {

InstrRig::InstrRig() {
    host_ = std::make_unique<platform::SessionHost>(*this);
    host_->setTap(&linkTap_);
}

InstrRig::~InstrRig() { host_->shutDown(); }

void InstrRig::connectTcp(quint16 port) {
    tap_.setLinkMode(link::LinkMode::Tcp);
    tap_.sessionStarted();
    host_->connectTcp(QStringLiteral("127.0.0.1"), port);
}

bool InstrRig::connectSerial(const QString& device, QString* error) {
    tap_.setLinkMode(link::LinkMode::Serial);
    if (!host_->connectSerial(device, error)) return false;
    // The tap's session starts only once the port has opened, and linkUp is then reported by hand,
    // which connectTcp does not do.
    tap_.sessionStarted();
    tap_.linkUp();
    return true;
}

bool InstrRig::waitUntil(const std::function<bool()>& done, int timeoutMs) {
    return mvr::test::pumpUntil(done, timeoutMs);
}

void InstrRig::showMessage(session::MessageKind, const std::string& text) {
    messages.push_back(text);
}

void InstrRig::statusBlockDecoded() {
    ++statusBlocks;
    if (onStatusBlock) onStatusBlock();
}

}  // namespace mvr::test

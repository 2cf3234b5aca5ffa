#pragma once
// The "ACL " tab: read-only, centred fields of the network block.
#include <QWidget>

#include "core/device/display/network_display.h"

namespace mvr::gui {

class AclPage final : public QWidget {
    Q_OBJECT
public:
    explicit AclPage(QWidget* parent = nullptr);
    AclPage(const AclPage&) = delete;
    AclPage& operator=(const AclPage&) = delete;

    // NetworkBlockDisplay, after every network-block decode.
    void showNetwork(const device::NetworkDisplay& display);
    void showNetwork(const device::DeviceSnapshot& snapshot);
};

}  // namespace mvr::gui

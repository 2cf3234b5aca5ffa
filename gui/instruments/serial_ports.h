#pragma once
// Serial-port names that survive replugging: /dev/serial/by-id links offered
// beside the kernel names.  (Open errors in the engineer's terms, with the
// dialout hint for permissions, are platform::describeSerialOpenError.)
#include <QList>
#include <QString>

#include "platform/serial_link.h"

namespace mvr::gui {

inline constexpr const char* kSerialByIdFolder = "/dev/serial/by-id";

// Each port, followed by every by-id link that points at it ("usb-FTDI_…-port0",
// opened by its link path).  Links to ports not in the list are left out: the
// list holds only ports that can be opened now.
QList<platform::SerialPortEntry> withStableNames(const QList<platform::SerialPortEntry>& ports,
                                                 const QString& byIdFolder = kSerialByIdFolder);

}  // namespace mvr::gui

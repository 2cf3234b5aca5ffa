/*
 * Maps a radio or list selection to a log erase frame or to one write to the command register; an
 * index outside the known choices yields an empty frame or batch.
 */
#include "core/forms/resets.h"

#include <array>

#include "core/link/requests.h"

namespace mvr::forms {

Frame buildEraseLogFrame(int logIndex) {
    if (logIndex < 0 || logIndex > 2) return {};
    // The wire numbers logs from 1, so the data log, index 1, is sent as 02 03.
    const std::array<std::uint8_t, 2> data = {static_cast<std::uint8_t>(logIndex + 1), 0x03};
    return link::PrivateFrame(link::code(link::Function::History), data);
}

Batch buildControllerResetBatch() { return {{kCommandRegister, 1}}; }

Batch buildFactoryInitialBatch(int itemIndex) {
    if (itemIndex == 0) return {{kCommandRegister, 4}};
    if (itemIndex == 1) return {{kCommandRegister, 8}};
    return {};
}

}  // namespace mvr::forms

#pragma once
// Resets and initialisation: the command register 0x42 and the log erase frames.
#include <cstdint>

#include "core/forms/form_types.h"

namespace mvr::forms {

inline constexpr std::uint16_t kCommandRegister = 0x42;

// 01 41 00 02 log 03; logIndex 0 alarm, 1 data, 2 event (the radio items).
// Empty for no selection.
Frame buildEraseLogFrame(int logIndex);
// (0x42, 1).
Batch buildControllerResetBatch();
// (0x42, 4) "구성정보 초기화" or (0x42, 8) "환경정보 초기화"; empty for no selection.
Batch buildFactoryInitialBatch(int itemIndex);

}  // namespace mvr::forms

#pragma once
// The two BQL counter dialogs: the value they load, the diagnosis-time label and
// the register writes of "설정 ".
#include <string>

#include "core/device/device_snapshot.h"
#include "core/forms/form_types.h"

namespace mvr::device {

enum class BqlCounter {
    AcRestore,        // TfrmAC_Count, registers 0x6C/0x6D
    NormalOperation,  // TfrmBatt_Count, registers 0x6E/0x6F
};

// The spin field's maximum.
inline constexpr long long kBqlCounterMax = 900000;

long long BqlCounterValue(const DeviceSnapshot& snapshot, BqlCounter counter);
// Label_BqlHour: H "시간(" H*3600 ")", H = register 0x5F.
std::string BqlHourText(const DeviceSnapshot& snapshot);

// The writes of "설정 " for the spin field's text: high word, then low word, in
// the order they are queued (the batch sends the last one first).  The text is
// read as a real number and truncated toward zero; a text that is no number or
// lies outside 0 .. kBqlCounterMax is refused, naming the field.
forms::FormResult<forms::Batch> BqlCounterWrites(BqlCounter counter, const std::string& field,
                                                 const std::string& text);

}  // namespace mvr::device

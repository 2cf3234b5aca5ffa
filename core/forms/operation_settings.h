#pragma once
// Operating and alarm-point settings (registers 0x30-0x5F): how each item's
// field text is encoded into its register, how a register is shown, and the
// batch of the "설정 " action.  Shared by the serial dialog, the TCP battery-test
// dialog and the UDP tool.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/forms/form_types.h"
#include "core/forms/operation_items.h"

namespace mvr::forms {

extern const std::array<OpItem, 36> kPointSettingItems;    // serial dialog
extern const std::array<OpItem, 15> kTcpBatteryTestItems;  // TCP dialog

struct OpField {
    bool ticked = false;
    std::string text;   // value text; the month for PeriodicDischargeStart
    std::string text2;  // day
    std::string text3;  // hour
    int index = -1;     // list selection, -1 for none
};

struct OperationForm {
    std::array<OpField, kOpItemCount + 1> items{};  // by item number, [0] unused
    OpField& operator[](OpItem i) { return items[static_cast<int>(i)]; }
    const OpField& operator[](OpItem i) const { return items[static_cast<int>(i)]; }
};

struct OperationBatch {
    Batch writes;
    bool capacityChanged = false;
};

// The ticked items of `order`, encoded in that order.  The first field that does
// not convert stops everything.
FormResult<OperationBatch> buildOperationBatch(const OperationForm& form,
                                               std::span<const OpItem> order,
                                               std::uint16_t testStartCode);

// One value encoded as the item encodes it (Tenths, Whole, WholeReal, Signed).
FormResult<std::uint16_t> encodeOpValue(OpEncoding encoding, const std::string& field,
                                        const std::string& text);

// What a register shows when the dialog opens.
struct OpDisplay {
    std::string text;                // text-loaded fields (tenths, signed)
    std::optional<long long> whole;  // whole-loaded fields (the field clamps it)
    int index = -1;                  // lists
};
// tcpDialog: the TCP dialog shows mode 6 as "Auto" instead of no selection.
OpDisplay displayOpRegister(OpItem item, std::uint16_t value, bool tcpDialog = false);

// "기본값 " of the serial dialog: nullopt for the items it leaves alone.
std::optional<OpField> defaultOpField(OpItem item);
// Items "전체 선택 " ticks: all but the manual discharge test and the BQL release.
bool selectAllTicks(OpItem item);

// Text of the label beside the charge-current limit ("15A").
std::string chargeCurrentLabel(int capacityIndex, int limitIndex);
// Largest start day for a start month (no leap-year rule).
int startDayMaximum(int month);
// Upper bound of the float and equalise voltage fields by UserLevel.
double voltageMaximum(int userLevel);

std::string formatSignedPlain(std::uint16_t value);
std::string formatTenthsText(long long value);

}  // namespace mvr::forms

#pragma once
// The tick box and value control(s) of one operating item, built from the
// item table of core/forms; both tools' operation dialogs are made of these.
#include <QString>
#include <cstdint>

#include "core/forms/operation_settings.h"

class QCheckBox;
class QComboBox;
class QWidget;

namespace mvr::gui {

class SpinField;

struct OpItemControls {
    forms::OpItem item{};
    QCheckBox* tick = nullptr;
    QComboBox* list = nullptr;
    SpinField* spin = nullptr;  // the start month for the start-time item
    SpinField* day = nullptr;
    SpinField* hour = nullptr;
};

// The tick box is named `tickPrefix` + the field's name without its type
// prefix ("ck" + "FloatVoltage").
OpItemControls makeOpItemControls(forms::OpItem item, const QString& tickPrefix, QWidget* parent);

// What the controls show when the dialog opens, from the item's register (the
// start time from its three).
void loadOpItem(OpItemControls& c, std::uint16_t value, bool tcpDialog = false);
void loadStartTime(OpItemControls& c, std::uint16_t month, std::uint16_t day, std::uint16_t hour);

// The fields as the engineer left them.
forms::OpField readOpItem(const OpItemControls& c);

}  // namespace mvr::gui

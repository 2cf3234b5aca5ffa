#pragma once
// TfrmPoint_Setting ("운용/알람 설정 ", serial link) and TfrmTCP_Alarm_Point
// ("TCP_Battery Test", TCP link): tick-to-write operating and alarm-point items.
#include <QLabel>
#include <array>
#include <cstdint>
#include <span>

#include "core/forms/operation_settings.h"
#include "gui/common/op_item_controls.h"
#include "gui/dialogs/dialog_support.h"

class QGridLayout;
class QGroupBox;

namespace mvr::gui {

// The tick box and value control(s) of every item of one dialog.
class OperationItems {
public:
    struct Item : OpItemControls {
        QWidget* row = nullptr;  // hidden items hide this
    };

    Item& operator[](forms::OpItem i) { return items_[static_cast<int>(i)]; }
    const Item& operator[](forms::OpItem i) const { return items_[static_cast<int>(i)]; }

    // Creates the item's controls and adds them as one row of `grid`.
    void create(forms::OpItem item, QGridLayout* grid, int row, QWidget* parent);
    // Item 10-14 controls inside the compensation group.
    void createBare(forms::OpItem item, QWidget* parent);
    void load(const device::DeviceSnapshot& snap, int userLevel, bool tcpDialog);
    forms::OperationForm form() const;
    void untickAll();
    std::span<const forms::OpItem> order() const { return order_; }
    void setOrder(std::span<const forms::OpItem> order) { order_ = order; }

private:
    std::array<Item, forms::kOpItemCount + 1> items_{};
    std::span<const forms::OpItem> order_;
};

class OperationDialogBase : public SettingsDialog {
    Q_OBJECT
public:
    OperationDialogBase(DialogHost& host, DialogId id, std::uint16_t testStartCode,
                        QWidget* parent);
    OperationItems& items() { return items_; }
    QLabel* chargeCurrentLabel() const { return chargeLabel_; }

protected:
    QGroupBox* buildCompensationGroup();
    void okClicked();
    void updateChargeLabel();
    void captionFields();

    OperationItems items_;
    std::uint16_t testStartCode_;
    QLabel* chargeLabel_ = nullptr;
    std::array<QLineEdit*, 5> compDisplays_{};  // 0x3B, 0x3C, 0x3D, 0x3E, 0x41
};

class TfrmPoint_Setting final : public OperationDialogBase {
    Q_OBJECT
public:
    TfrmPoint_Setting(DialogHost& host, std::uint16_t testStartCode, QWidget* parent = nullptr);

private:
    void defaultsClicked();
    void selectAllClicked();
};

class TfrmTCP_Alarm_Point final : public OperationDialogBase {
    Q_OBJECT
public:
    TfrmTCP_Alarm_Point(DialogHost& host, std::uint16_t testStartCode, QWidget* parent = nullptr);
};

}  // namespace mvr::gui

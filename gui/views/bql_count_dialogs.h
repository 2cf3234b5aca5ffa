#pragma once
// TfrmAC_Count and TfrmBatt_Count: correct one BQL counter in the controller.
#include <QDialog>

#include "core/device/device_snapshot.h"
#include "core/device/display/bql_counter.h"
#include "gui/views/view_hooks.h"

class QCheckBox;
class QDoubleSpinBox;
class QLabel;

namespace mvr::gui {

class BqlCountDialog : public QDialog {
    Q_OBJECT
public:
    BqlCountDialog(const BqlCountDialog&) = delete;
    BqlCountDialog& operator=(const BqlCountDialog&) = delete;

    QCheckBox* checkBox() const { return check_; }
    QDoubleSpinBox* spin() const { return spin_; }
    // "설정 ".
    void setClicked();

protected:
    BqlCountDialog(device::BqlCounter counter, const device::DeviceSnapshot& snapshot,
                   ViewHooks hooks, QWidget* parent);
    void done(int result) override;

private:
    device::BqlCounter counter_;
    ViewHooks hooks_;
    QCheckBox* check_ = nullptr;
    QDoubleSpinBox* spin_ = nullptr;
    QLabel* hour_ = nullptr;
    bool closed_ = false;
};

// "BQL 카운트 변경 ": AC-restore counter 0x6C/0x6D.
class TfrmAC_Count final : public BqlCountDialog {
    Q_OBJECT
public:
    TfrmAC_Count(const device::DeviceSnapshot& snapshot, ViewHooks hooks,
                 QWidget* parent = nullptr);
};

// "BQL 카운트 히든 변경 ": normal-operation counter 0x6E/0x6F.
class TfrmBatt_Count final : public BqlCountDialog {
    Q_OBJECT
public:
    TfrmBatt_Count(const device::DeviceSnapshot& snapshot, ViewHooks hooks,
                   QWidget* parent = nullptr);
};

// "Battery 배선연결 정보 ": the battery wiring picture.
class TCell_Form final : public QDialog {
    Q_OBJECT
public:
    explicit TCell_Form(QWidget* parent = nullptr);
    TCell_Form(const TCell_Form&) = delete;
    TCell_Form& operator=(const TCell_Form&) = delete;
};

}  // namespace mvr::gui

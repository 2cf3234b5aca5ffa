#pragma once
// TfrmPoint_Setting "운용/알람 설정 " of the UDP tool: the sixteen operating
// items it can change, sent in one frame with a mask of the ticked items.
#include <QDialog>
#include <array>

#include "core/forms/operation_settings.h"
#include "core/udp/udp_engine.h"
#include "gui/common/op_item_controls.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace mvr::gui::udptool {

class TfrmPoint_Setting final : public QDialog {
    Q_OBJECT
public:
    TfrmPoint_Setting(mvr::udp::UdpEngine& engine, quint16 testStartCode,
                      QWidget* parent = nullptr);
    TfrmPoint_Setting(const TfrmPoint_Setting&) = delete;
    TfrmPoint_Setting& operator=(const TfrmPoint_Setting&) = delete;

    void applySettings();  // "설정 "
    QCheckBox* tick(mvr::forms::OpItem item) const;

private:
    OpItemControls& add(mvr::forms::OpItem item);
    const OpItemControls* find(mvr::forms::OpItem item) const;
    void fillFromStatus();
    void updateChargeCurrentLabel();
    QWidget* buildCompensationGroup();

    mvr::udp::UdpEngine& engine_;
    quint16 testStartCode_;
    std::array<OpItemControls, 16> items_{};
    int itemCount_ = 0;
    QLabel* chargeCurrentLabel_ = nullptr;
    QLineEdit* reference_ = nullptr;                 // mskTC
    std::array<QLineEdit*, 5> compensationTexts_{};  // edtCompV_H/M/L, mskTC_L1, mskTC_H2
    QPushButton* setButton_ = nullptr;
    QPushButton* exitButton_ = nullptr;
};

}  // namespace mvr::gui::udptool

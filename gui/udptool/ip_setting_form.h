#pragma once
// TfrmIPSetting "IP 설정 ": the controller's address, gateway and mask, sent in
// one frame.  Rows not ticked send what the last status reply said.
#include <QDialog>
#include <array>

#include "core/udp/settings_payloads.h"
#include "core/udp/udp_engine.h"

class QCheckBox;
class QGridLayout;
class QLineEdit;
class QPushButton;

namespace mvr::gui::udptool {

class TfrmIPSetting final : public QDialog {
    Q_OBJECT
public:
    TfrmIPSetting(mvr::udp::UdpEngine& engine, QWidget* parent = nullptr);
    TfrmIPSetting(const TfrmIPSetting&) = delete;
    TfrmIPSetting& operator=(const TfrmIPSetting&) = delete;

    void applySettings();  // "설정 "

private:
    struct OctetRow {
        QCheckBox* tick = nullptr;
        std::array<QLineEdit*, 4> fields{};
    };
    OctetRow addRow(QGridLayout* grid, const char* caption, const char* tickName,
                    const char* prefix, int row);

    mvr::udp::UdpEngine& engine_;
    mvr::udp::IpSettingsInput opening_;
    OctetRow address_, gateway_, mask_;
    QPushButton* setButton_ = nullptr;
    QPushButton* exitButton_ = nullptr;
};

}  // namespace mvr::gui::udptool

#pragma once
// TfrmACLSetting "ACL 설정 ": device id, ACL use and the five added ranges,
// sent in one frame with masks that say which items change.
#include <QDialog>
#include <array>

#include "core/udp/settings_payloads.h"
#include "core/udp/udp_engine.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace mvr::gui::udptool {

class TfrmACLSetting final : public QDialog {
    Q_OBJECT
public:
    TfrmACLSetting(mvr::udp::UdpEngine& engine, QWidget* parent = nullptr);
    TfrmACLSetting(const TfrmACLSetting&) = delete;
    TfrmACLSetting& operator=(const TfrmACLSetting&) = delete;

    void applySettings();  // "설정 "

private:
    struct RangeRow {
        QCheckBox* tick = nullptr;
        std::array<QLineEdit*, 8> fields{};
    };

    mvr::udp::UdpEngine& engine_;
    mvr::udp::AclSettingsInput opening_;
    QCheckBox* deviceIdCheck_ = nullptr;
    QLineEdit* deviceIdEdit_ = nullptr;
    QCheckBox* aclCheck_ = nullptr;
    QComboBox* aclBox_ = nullptr;
    std::array<RangeRow, 5> ranges_{};
    QPushButton* setButton_ = nullptr;
    QPushButton* exitButton_ = nullptr;
};

}  // namespace mvr::gui::udptool

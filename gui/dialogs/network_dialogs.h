/*
 * Declares two settings windows that hold pointers to their input widgets, set by the constructor
 * and read back on OK. The widgets belong to their Qt parents, so nothing here deletes them.
 */
#pragma once
// TfrmIPSetting ("IP 설정 ", one network-record frame) and TfrmACLSetting
// ("ACL 설정 ", registers 0x1001-0x1019).
#include <array>

#include "core/forms/acl_settings.h"
#include "core/forms/network_settings.h"
#include "gui/dialogs/dialog_support.h"

namespace mvr::gui {

class TfrmIPSetting final : public SettingsDialog {
    Q_OBJECT
public:
    TfrmIPSetting(DialogHost& host, const QString& defaultMac, QWidget* parent = nullptr);

private:
    // One SNMP target: tick selects the row, while get, set and trap are values of the record.
    struct SnmpRow {
        QCheckBox* tick = nullptr;
        std::array<QLineEdit*, 4> ip{};
        QCheckBox* get = nullptr;
        QCheckBox* set = nullptr;
        QCheckBox* trap = nullptr;
    };
    void showFields(const forms::NetworkFields& f);
    forms::NetworkForm form() const;
    void untickAll();
    void okClicked();
    void defaultsClicked();
    void macConvertClicked();

    QString defaultMac_;
    // Filled once in the constructor and passed to the frame builder with the edited form.
    forms::NetworkFields stored_;
    QCheckBox* tickIp_ = nullptr;
    QCheckBox* tickGw_ = nullptr;
    QCheckBox* tickSm_ = nullptr;
    QCheckBox* tickMac_ = nullptr;
    std::array<QLineEdit*, 4> ip_{}, gw_{}, sm_{};
    std::array<QLineEdit*, 6> mac_{};
    QLineEdit* barcode_ = nullptr;
    std::array<SnmpRow, 5> snmp_{};
};

class TfrmACLSetting final : public SettingsDialog {
    Q_OBJECT
public:
    explicit TfrmACLSetting(DialogHost& host, QWidget* parent = nullptr);

private:
    // One address range; start and end hold four octets each, and a single tick covers both.
    struct RangeRow {
        QCheckBox* tick = nullptr;
        std::array<QLineEdit*, 4> start{}, end{};
    };
    void okClicked();

    QCheckBox* tickSpeed_ = nullptr;
    QComboBox* speed_ = nullptr;
    QCheckBox* tickId_ = nullptr;
    QLineEdit* deviceId_ = nullptr;
    QCheckBox* tickAcl_ = nullptr;
    QComboBox* acl_ = nullptr;
    std::array<RangeRow, 5> ranges_{};
};

}  // namespace mvr::gui

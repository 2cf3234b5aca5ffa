#include "gui/udptool/ip_setting_form.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/common/error_box.h"
#include "gui/common/fonts.h"
#include "gui/udptool/octet_fields.h"

namespace mvr::gui::udptool {
namespace {
const char* const kCaption = "IP 설정 ";
const char* const kGroup = "IP 설정 ";
const char* const kAddress = "정류기 IP 주소";
const char* const kGateway = "GATEWAY";
const char* const kMask = "SUBNET MASK";
const char* const kSet = "설정 ";
const char* const kExit = "나가기 ";
}  // namespace

TfrmIPSetting::TfrmIPSetting(mvr::udp::UdpEngine& engine, QWidget* parent)
    : QDialog(parent), engine_(engine) {
    setObjectName("frmIPSetting");
    setWindowTitle(QString::fromUtf8(kCaption));
    setFont(verdanaFont(9));
    auto* outer = new QVBoxLayout(this);
    auto* group = new QGroupBox(QString::fromUtf8(kGroup), this);
    group->setObjectName("GroupBox1");
    auto* grid = new QGridLayout(group);
    address_ = addRow(kAddress, "chkIP", "edtIP", 0);
    gateway_ = addRow(kGateway, "chkGW", "edtGW", 1);
    mask_ = addRow(kMask, "chkSM", "edtSM", 2);
    for (const auto* row : {&address_, &gateway_, &mask_}) {
        const int r = row == &address_ ? 0 : row == &gateway_ ? 1 : 2;
        grid->addWidget(row->tick, r, 0);
        for (int i = 0; i < 4; ++i) {
            grid->addWidget(row->fields[static_cast<std::size_t>(i)], r, 1 + 2 * i);
            if (i < 3) grid->addWidget(new QLabel(".", group), r, 2 + 2 * i);
        }
    }
    outer->addWidget(group);
    auto* buttons = new QHBoxLayout;
    btnSet_ = new QPushButton(QString::fromUtf8(kSet), this);
    btnSet_->setObjectName("btnSet");
    btnExit_ = new QPushButton(QString::fromUtf8(kExit), this);
    btnExit_->setObjectName("btnExit");
    buttons->addStretch(1);
    buttons->addWidget(btnSet_);
    buttons->addWidget(btnExit_);
    outer->addLayout(buttons);

    // The current values are those of the last status reply.
    const auto& status = engine_.lastStatus();
    opening_ =
        mvr::udp::MakeIpSettingsInput(status ? status->ipText : "", status ? status->maskText : "",
                                      status ? status->gatewayText : "");
    FillOctets(address_.fields, opening_.address.current);
    FillOctets(gateway_.fields, opening_.gateway.current);
    FillOctets(mask_.fields, opening_.mask.current);

    connect(btnSet_, &QPushButton::clicked, this, &TfrmIPSetting::applySettings);
    connect(btnExit_, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmIPSetting::OctetRow TfrmIPSetting::addRow(const char* caption, const char* tickName,
                                              const char* prefix, int) {
    OctetRow row;
    row.tick = new QCheckBox(QString::fromUtf8(caption), this);
    row.tick->setObjectName(tickName);
    for (int i = 0; i < 4; ++i)
        row.fields[static_cast<std::size_t>(i)] =
            MakeOctetField(this, QString::fromLatin1(prefix) + QString::number(i + 1));
    return row;
}

void TfrmIPSetting::applySettings() {
    auto in = opening_;
    auto take = [](mvr::udp::OctetRow<4>& target, const OctetRow& row) {
        target.ticked = row.tick->isChecked();
        target.typed = ReadOctets<4>(row.fields);
    };
    take(in.address, address_);
    take(in.gateway, gateway_);
    take(in.mask, mask_);
    const auto result = mvr::udp::BuildIpPayload(in);
    if (!result) {
        showApplicationError(QString::fromStdString(result.error().message()), this);
        return;
    }
    for (const auto* row : {&address_, &gateway_, &mask_}) row->tick->setChecked(false);
    if (result.value()) engine_.submitSettings(mvr::udp::SettingsKind::Ip, *result.value());
}

}  // namespace mvr::gui::udptool

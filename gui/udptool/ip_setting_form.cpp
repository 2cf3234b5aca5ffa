/*
 * Shows the controller's address, gateway and mask as three rows of four octet fields, each row
 * with a tick box, and submits them as one payload. The constructor fills the rows from the
 * engine's last status reply and keeps those values in opening_. The set button combines them with
 * the ticks and the typed octets, and the payload builder accepts or refuses the three rows
 * together.
 */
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
#include "gui/udptool/dialog_frame.h"
#include "gui/udptool/octet_fields.h"

namespace mvr::gui::udptool {
namespace {
const char* const kCaption = "IP 설정 ";
const char* const kGroup = "IP 설정 ";
const char* const kAddress = "정류기 IP 주소";
const char* const kGateway = "GATEWAY";
const char* const kMask = "SUBNET MASK";
}  // namespace

TfrmIPSetting::TfrmIPSetting(mvr::udp::UdpEngine& engine, QWidget* parent)
    : QDialog(parent), engine_(engine) {
    InitDialog(this, "frmIPSetting", kCaption);
    auto* outer = new QVBoxLayout(this);
    auto* group = new QGroupBox(QString::fromUtf8(kGroup), this);
    group->setObjectName("GroupBox1");
    auto* grid = new QGridLayout(group);
    address_ = addRow(grid, kAddress, "chkIP", "edtIP", 0);
    gateway_ = addRow(grid, kGateway, "chkGW", "edtGW", 1);
    mask_ = addRow(grid, kMask, "chkSM", "edtSM", 2);
    outer->addWidget(group);
    const auto buttons = AddSetExitButtons(this, outer);
    setButton_ = buttons.set;
    exitButton_ = buttons.exit;

    // The current values are those of the last status reply.
    const auto& status = engine_.lastStatus();
    // Without a status reply yet, all three texts are empty. The arguments run address, mask,
    // gateway, unlike the rows on screen.
    opening_ =
        mvr::udp::MakeIpSettingsInput(status ? status->ipText : "", status ? status->maskText : "",
                                      status ? status->gatewayText : "");
    FillOctets(address_.fields, opening_.address.current);
    FillOctets(gateway_.fields, opening_.gateway.current);
    FillOctets(mask_.fields, opening_.mask.current);

    connect(setButton_, &QPushButton::clicked, this, &TfrmIPSetting::applySettings);
}

// The tick sits in column 0, the octets in columns 1, 3, 5 and 7 and the dots in 2, 4 and 6. Field
// names count from 1: prefix edtIP gives edtIP1 to edtIP4.
TfrmIPSetting::OctetRow TfrmIPSetting::addRow(QGridLayout* grid, const char* caption,
                                              const char* tickName, const char* prefix, int r) {
    OctetRow row;
    row.tick = new QCheckBox(QString::fromUtf8(caption), this);
    row.tick->setObjectName(tickName);
    grid->addWidget(row.tick, r, 0);
    for (int i = 0; i < 4; ++i) {
        auto* field = MakeOctetField(this, QString::fromLatin1(prefix) + QString::number(i + 1));
        row.fields[static_cast<std::size_t>(i)] = field;
        grid->addWidget(field, r, 1 + 2 * i);
        if (i < 3) grid->addWidget(new QLabel(".", this), r, 2 + 2 * i);
    }
    return row;
}

void TfrmIPSetting::applySettings() {
    // Works on a copy, so ticks and typed octets do not alter the values kept from the opening.
    auto in = opening_;
    auto take = [](mvr::udp::OctetRow<4>& target, const OctetRow& row) {
        target.ticked = row.tick->isChecked();
        target.typed = ReadOctets<4>(row.fields);
    };
    take(in.address, address_);
    take(in.gateway, gateway_);
    take(in.mask, mask_);
    const auto result = mvr::udp::BuildIpPayload(in);
    // A refusal leaves ticks and text as they are, so the user can correct them and press again.
    if (!result) {
        showApplicationError(QString::fromStdString(result.error().message()), this);
        return;
    }
    for (const auto* row : {&address_, &gateway_, &mask_}) row->tick->setChecked(false);
    // A successful result may still hold no payload; then nothing is submitted, though the ticks
    // are cleared.
    if (result.value()) engine_.submitSettings(mvr::udp::SettingsKind::Ip, *result.value());
}

}  // namespace mvr::gui::udptool

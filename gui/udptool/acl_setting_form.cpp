/*
 * Edits the device id, the ACL use and five address ranges, each with its own tick box, and
 * submits them to the engine as one payload. The constructor takes the engine's last status into
 * opening_ and fills the fields from it; a status that arrives later does not refresh an open
 * form. applySettings() joins that snapshot with the ticks and typed values and leaves checking
 * and encoding to BuildAclPayload(). The engine is held by reference and must outlive the dialog.
 */
#include "gui/udptool/acl_setting_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/common/error_box.h"
#include "gui/common/text.h"
#include "gui/udptool/dialog_frame.h"
#include "gui/udptool/octet_fields.h"

namespace mvr::gui::udptool {
namespace {
const char* const kCaption = "ACL 설정 ";
const char* const kGroup = "ACL 설정 ";
const char* const kDeviceId = "장비 ID ";
const char* const kDeviceIdHint = "10자리 입력 ";
const char* const kAclUse = "ACL 사용(공인망) / 미사용(QTN망) ";
const char* const kAclItems[] = {"미사용", "사용"};
}  // namespace

TfrmACLSetting::TfrmACLSetting(mvr::udp::UdpEngine& engine, QWidget* parent)
    : QDialog(parent), engine_(engine) {
    InitDialog(this, "frmACLSetting", kCaption);
    auto* outer = new QVBoxLayout(this);
    auto* group = new QGroupBox(u(kGroup), this);
    group->setObjectName("GroupBox1");
    auto* grid = new QGridLayout(group);

    deviceIdCheck_ = new QCheckBox(u(kDeviceId), group);
    deviceIdCheck_->setObjectName("chkDeviceID");
    deviceIdEdit_ = new QLineEdit(group);
    deviceIdEdit_->setObjectName("edtDeviceID");
    // Also cuts text set by code, so an id from the status shows at most ten characters.
    deviceIdEdit_->setMaxLength(10);
    deviceIdEdit_->setFixedWidth(120);
    deviceIdEdit_->setToolTip(u(kDeviceIdHint));
    auto* hint = new QLabel(u(kDeviceIdHint), group);
    hint->setObjectName("lblDeviceIDHint");
    grid->addWidget(deviceIdCheck_, 0, 0);
    grid->addWidget(deviceIdEdit_, 0, 1, 1, 5);
    grid->addWidget(hint, 0, 6, 1, 6);

    aclCheck_ = new QCheckBox(u(kAclUse), group);
    aclCheck_->setObjectName("chkACL");
    aclBox_ = new QComboBox(group);
    aclBox_->setObjectName("cbbACL");
    // The order matters: the row number is used as useIndex, so 0 is "미사용" and 1 is "사용".
    for (const char* item : kAclItems) aclBox_->addItem(u(item));
    grid->addWidget(aclCheck_, 1, 0, 1, 6);
    grid->addWidget(aclBox_, 1, 6, 1, 4);

    // Range r sits in grid row r + 2, below the id and use rows, while its names count from 1.
    // Fields 0 to 3 (start) take columns 1 to 4, "~" takes column 5 and fields 4 to 7 (end) take
    // columns 6 to 9.
    for (int r = 0; r < 5; ++r) {
        auto& row = ranges_[static_cast<std::size_t>(r)];
        row.tick = new QCheckBox(QStringLiteral("#%1").arg(r + 1), group);
        row.tick->setObjectName(QStringLiteral("chkACL%1").arg(r + 1));
        grid->addWidget(row.tick, r + 2, 0);
        int col = 1;
        for (int i = 0; i < 8; ++i) {
            row.fields[static_cast<std::size_t>(i)] =
                MakeOctetField(group, QString::fromStdString(mvr::udp::AclOctetName(r + 1, i)));
            grid->addWidget(row.fields[static_cast<std::size_t>(i)], r + 2, col++);
            if (i == 3) grid->addWidget(new QLabel("~", group), r + 2, col++);
        }
    }
    outer->addWidget(group);
    const auto buttons = AddSetExitButtons(this, outer);
    setButton_ = buttons.set;
    exitButton_ = buttons.exit;

    const auto& status = engine_.lastStatus();
    // Before the first status there is nothing to show, so the input is built from use 0, empty
    // ranges and an empty id.
    opening_ = status ? mvr::udp::MakeAclSettingsInput(status->aclUse, status->aclStart,
                                                       status->aclEnd, status->deviceIdText)
                      : mvr::udp::MakeAclSettingsInput(0, {}, {}, "");
    deviceIdEdit_->setText(QString::fromStdString(opening_.currentDeviceId));
    aclBox_->setCurrentIndex(opening_.useIndex);
    for (std::size_t r = 0; r < 5; ++r) FillOctets(ranges_[r].fields, opening_.ranges[r].current);

    connect(setButton_, &QPushButton::clicked, this, &TfrmACLSetting::applySettings);
}

void TfrmACLSetting::applySettings() {
    // Works on a copy, so opening_ keeps the values from opening and a failed attempt leaves
    // nothing behind.
    auto in = opening_;
    in.useTicked = aclCheck_->isChecked();
    in.useIndex = aclBox_->currentIndex();
    for (std::size_t r = 0; r < 5; ++r) {
        in.ranges[r].ticked = ranges_[r].tick->isChecked();
        in.ranges[r].typed = ReadOctets<8>(ranges_[r].fields);
    }
    in.deviceIdTicked = deviceIdCheck_->isChecked();
    in.deviceIdTyped = deviceIdEdit_->text().toStdString();
    const auto result = mvr::udp::BuildAclPayload(in);
    // Returns before the ticks are cleared, so the user can correct the entry and press again.
    if (!result) {
        showApplicationError(QString::fromStdString(result.error().message()), this);
        return;
    }
    deviceIdCheck_->setChecked(false);
    aclCheck_->setChecked(false);
    for (auto& row : ranges_) row.tick->setChecked(false);
    // Success may still carry no payload; then nothing is submitted, though the ticks are already
    // cleared.
    if (result.value()) engine_.submitSettings(mvr::udp::SettingsKind::Acl, *result.value());
}

}  // namespace mvr::gui::udptool

/*
 * Shows the operating items as tick and value pairs, prefilled from the engine's last status, and
 * hands the engine one settings payload when the set button is clicked. The constructor makes the
 * controls through add(), which fills items_ in creation order; find(), fillFromStatus() and
 * applySettings() then work on that array. Every item must exist before the status is loaded and
 * before the charge current label is computed. Applying reads the fields into a form and lets the
 * payload builder accept or refuse it before anything is submitted.
 */
#include "gui/udptool/point_setting_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/udp/settings_payloads.h"
#include "gui/common/compensation_graph.h"
#include "gui/common/error_box.h"
#include "gui/common/spin_field.h"
#include "gui/common/text.h"
#include "gui/udptool/dialog_frame.h"

namespace mvr::gui::udptool {
namespace {

using mvr::forms::OpItem;

const char* const kCaption = "운용/알람 설정 ";
const char* const kCompensationGroup = "온도보상 그래프 ";
const char* const kMilliVolt = "mV ";
const char* const kCell = "Cell";

}  // namespace

TfrmPoint_Setting::TfrmPoint_Setting(mvr::udp::UdpEngine& engine, quint16 testStartCode,
                                     QWidget* parent)
    : QDialog(parent), engine_(engine), testStartCode_(testStartCode) {
    InitDialog(this, "frmPoint_Setting", kCaption);
    auto* outer = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    auto* left = new QGroupBox(this);
    left->setObjectName("GroupBox1");
    auto* grid = new QGridLayout(left);
    grid->setVerticalSpacing(3);

    // The order here is the order of the grid rows. These 11 items and the 5 of the compensation
    // group fill the 16 places of items_ exactly.
    const OpItem rows[] = {
        OpItem::ChargeMode,           OpItem::FloatVoltage,       OpItem::EqualiseVoltage,
        OpItem::BatteryCapacity,      OpItem::ChargeCurrentLimit, OpItem::ManualDischargeTest,
        OpItem::DischargeTestVoltage, OpItem::DischargeTestTime,  OpItem::BqlAlarmRelease,
        OpItem::BqlDiagnosisTime,     OpItem::BqlBatteryCut,
    };
    int r = 0;
    for (const OpItem item : rows) {
        OpItemControls& it = add(item);
        grid->addWidget(it.tick, r, 0);
        // An item has either a list or a spin field; a null list means the spin field is the one
        // to place.
        grid->addWidget(it.list ? static_cast<QWidget*>(it.list) : it.spin, r, 1);
        if (item == OpItem::ChargeCurrentLimit) {
            // The text is only a start value: updateChargeCurrentLabel() replaces it before the
            // constructor ends.
            chargeCurrentLabel_ = new QLabel("15A", left);
            chargeCurrentLabel_->setObjectName("lblChargeCurrent");
            chargeCurrentLabel_->setMinimumWidth(40);
            grid->addWidget(chargeCurrentLabel_, r, 2);
        }
        ++r;
    }
    // r is now 11, one past the last row, so the spare height gathers below the items instead of
    // spreading them.
    grid->setRowStretch(r, 1);
    body->addWidget(left);
    body->addWidget(buildCompensationGroup());
    outer->addLayout(body);

    const auto buttons = AddSetExitButtons(this, outer);
    setButton_ = buttons.set;
    exitButton_ = buttons.exit;

    // Loaded before the lists are connected, so that filling them does not run the label update
    // for each change; the one explicit call below then covers both lists, and also the case where
    // no status has arrived.
    fillFromStatus();
    for (OpItem i : {OpItem::BatteryCapacity, OpItem::ChargeCurrentLimit})
        connect(find(i)->list, &QComboBox::currentIndexChanged, this,
                &TfrmPoint_Setting::updateChargeCurrentLabel);
    updateChargeCurrentLabel();
    connect(setButton_, &QPushButton::clicked, this, &TfrmPoint_Setting::applySettings);
}

// Takes the next free place in items_. There is no bounds check: a seventeenth item needs a larger
// array first. The controls start as children of the dialog and move to the group box whose layout
// receives them.
OpItemControls& TfrmPoint_Setting::add(OpItem item) {
    OpItemControls& it = items_[static_cast<std::size_t>(itemCount_++)];
    it = makeOpItemControls(item, "chk", this);
    QWidget* value = it.list ? static_cast<QWidget*>(it.list) : it.spin;
    value->setMinimumWidth(100);
    return it;
}

// The tick test skips places that add() has not filled yet, whose item value means nothing.
const OpItemControls* TfrmPoint_Setting::find(OpItem item) const {
    for (const auto& it : items_)
        if (it.tick && it.item == item) return &it;
    return nullptr;
}

QWidget* TfrmPoint_Setting::buildCompensationGroup() {
    auto* group = new QGroupBox(u(kCompensationGroup), this);
    group->setObjectName("gbCompensation");
    auto* grid = new QGridLayout(group);
    // Added after the eleven rows of the left group, so these take places 11 to 15 of items_.
    OpItemControls& use = add(OpItem::CompensationUse);
    OpItemControls& slope = add(OpItem::CompensationSlope);
    OpItemControls& cells = add(OpItem::CompensationCells);
    OpItemControls& low = add(OpItem::CompensationLowTemp);
    OpItemControls& high = add(OpItem::CompensationHighTemp);
    grid->addWidget(use.tick, 0, 0);
    grid->addWidget(use.list, 0, 1);
    grid->addWidget(slope.tick, 1, 0);
    grid->addWidget(slope.spin, 1, 1);
    grid->addWidget(new QLabel(u(kMilliVolt), group), 1, 2);
    grid->addWidget(cells.tick, 2, 0);
    grid->addWidget(cells.spin, 2, 1);
    grid->addWidget(new QLabel(u(kCell), group), 2, 2);

    auto text = [group](const char* name, int width) {
        auto* e = new QLineEdit(group);
        e->setObjectName(name);
        e->setReadOnly(true);
        e->setFixedWidth(width);
        e->setAlignment(Qt::AlignCenter);
        return e;
    };
    // Indexes 0 to 2 are the voltages from high to low, 3 the lowest and 4 the highest
    // temperature. fillFromStatus() relies on this order.
    const char* names[] = {"edtCompV_H", "edtCompV_M", "edtCompV_L", "mskTC_L1", "mskTC_H2"};
    for (std::size_t i = 0; i < 5; ++i) compensationTexts_[i] = text(names[i], 64);
    auto* graphRow = new QHBoxLayout;
    auto* volts = new QVBoxLayout;
    for (std::size_t i = 0; i < 3; ++i) volts->addWidget(compensationTexts_[i]);
    graphRow->addLayout(volts);
    auto* graph = new CompensationGraph("imgCompGraph", group);
    graph->setFixedSize(230, 120);
    graphRow->addWidget(graph);
    grid->addLayout(graphRow, 3, 0, 1, 4);

    auto* temps = new QGridLayout;
    reference_ = text("mskTC", 40);
    // Columns 0, 2 and 4 hold the lowest, reference and highest temperature; the two limits that
    // can be changed sit in the row beneath.
    temps->addWidget(compensationTexts_[3], 0, 0);
    temps->addWidget(reference_, 0, 2);
    temps->addWidget(compensationTexts_[4], 0, 4);
    temps->addWidget(low.tick, 1, 0);
    temps->addWidget(low.spin, 1, 1);
    temps->addWidget(high.tick, 1, 3);
    temps->addWidget(high.spin, 1, 4);
    grid->addLayout(temps, 4, 0, 1, 4);
    grid->setRowStretch(5, 1);
    return group;
}

QCheckBox* TfrmPoint_Setting::tick(OpItem item) const {
    const OpItemControls* it = find(item);
    return it ? it->tick : nullptr;
}

void TfrmPoint_Setting::fillFromStatus() {
    const mvr::forms::CompensationDisplay none;
    // The reference text comes from a default display object, so it shows even when no status has
    // arrived.
    reference_->setText(u(none.reference));
    const auto& status = engine_.lastStatus();
    // Without a status the controls keep the values they were created with.
    if (!status) return;
    const auto& g = status->settings;
    for (auto& it : items_) {
        // A negative word number marks an item with no place in the settings block; its control is
        // left alone.
        const int word = mvr::forms::opItemInfo(it.item).udpWord;
        if (word >= 0) loadOpItem(it, g[static_cast<std::size_t>(word)]);
    }
    const auto c = mvr::udp::CompensationDisplayFrom(g);
    // Must stay in the order of compensationTexts_: c.lowest goes to index 3, c.highest to index
    // 4.
    const std::string* texts[] = {&c.high, &c.middle, &c.low, &c.lowest, &c.highest};
    for (std::size_t i = 0; i < 5; ++i) compensationTexts_[i]->setText(u(*texts[i]));
}

// Depends on both lists, capacity and current limit. find() is used without a null check, so both
// items must have been added as lists before the first call.
void TfrmPoint_Setting::updateChargeCurrentLabel() {
    chargeCurrentLabel_->setText(
        u(mvr::forms::chargeCurrentLabel(find(OpItem::BatteryCapacity)->list->currentIndex(),
                                         find(OpItem::ChargeCurrentLimit)->list->currentIndex())));
}

void TfrmPoint_Setting::applySettings() {
    mvr::forms::OperationForm form;
    // The fields as typed: an emptied one is a conversion error, not its old value.
    for (const auto& it : items_) form[it.item] = readOpItem(it);
    const auto result = mvr::udp::BuildOperationPayload(form, testStartCode_);
    // On an error nothing is sent and the ticks stay, so the user can correct the field and try
    // again.
    if (!result) {
        showApplicationError(u(result.error().message()), this);
        return;
    }
    // The ticks are cleared on every accepted build, even when the result holds no payload and so
    // nothing is submitted.
    for (const auto& it : items_) it.tick->setChecked(false);
    if (result.value()) engine_.submitSettings(mvr::udp::SettingsKind::Operation, *result.value());
}

}  // namespace mvr::gui::udptool

/*
 * Builds two windows for editing operating items and turns ticked items into a batch of writes.
 * OperationItems holds the controls of each item, loads them from register values and reads them
 * back into a form; the shared base class adds the compensation group, the charge-current label
 * and the OK handling. A window must first set the item order, then create the controls, and only
 * then load, because loading, reading and unticking walk that order and use the controls directly.
 * Registers are read at opening, so later device changes do not appear in an open window.
 */
#include "gui/dialogs/operation_dialogs.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "gui/common/compensation_graph.h"

namespace mvr::gui {
namespace {

using forms::OpItem;

const char* const kPointCaption = "운용/알람 설정 ";
const char* const kTcpCaption = "TCP_Battery Test";
const char* const kOperationGroup = "운용설정 ";
const char* const kAlarmGroup = "알람설정 ";
const char* const kCompensationGroup = "온도보상 그래프 ";
const char* const kOkText = "설정 ";
const char* const kDefaultText = "기본값 ";
const char* const kSelectAllText = "전체 선택 ";
const char* const kExitText = "나가기 ";

// Read-only, so its text is output for the engineer and does not enter the form that OK builds.
QLineEdit* displayField(const QString& name, QWidget* parent) {
    auto* e = makeEdit(name, 0, parent, 80);
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignCenter);
    return e;
}

}  // namespace

// Creates the controls without a row widget or layout: the caller places them, and row stays null.
// Code that needs a row, such as addChargeLabel, must use an item made by create().
void OperationItems::createBare(OpItem item, QWidget* parent) {
    Item& it = (*this)[item];
    // Assigning through the base type replaces only the controls and leaves the row member of Item
    // untouched.
    static_cast<OpItemControls&>(it) = makeOpItemControls(item, "ck", parent);
    if (it.spin) it.spin->setMinimumWidth(80);
}

// Puts all controls of the item under one row widget, so that hiding the row hides them together
// and the layout can be extended later through the stored pointer.
void OperationItems::create(OpItem item, QGridLayout* grid, int row, QWidget* parent) {
    Item& it = (*this)[item];
    auto* rowWidget = new QWidget(parent);
    auto* h = new QHBoxLayout(rowWidget);
    h->setContentsMargins(0, 0, 0, 0);
    static_cast<OpItemControls&>(it) = makeOpItemControls(item, "ck", rowWidget);
    rowWidget->setObjectName(it.tick->objectName() + "Row");
    h->addWidget(it.tick, 1);
    // An item has one of three shapes: a list, a single spin field, or three spin fields for
    // day-based start times. A null day pointer tells the single field from the triple, so day and
    // hour must be set together.
    if (it.list) {
        it.list->setFixedWidth(110);
        h->addWidget(it.list);
    } else if (!it.day) {
        it.spin->setFixedWidth(110);
        h->addWidget(it.spin);
    } else {
        for (SpinField* s : {it.spin, it.day, it.hour}) {
            s->setFixedWidth(52);
            h->addWidget(s);
        }
    }
    // Kept for addChargeLabel, which appends a label to this row's layout.
    it.row = rowWidget;
    grid->addWidget(rowWidget, row, 0);
    // Hidden items exist and load, but are not shown.
    if (forms::opItemInfo(item).hidden) rowWidget->setVisible(false);
}

// Needs setOrder() and the controls of each ordered item beforehand. Limits and captions that
// depend on the user level are set first, so the values are loaded with the right maximum in
// place.
void OperationItems::load(const device::DeviceSnapshot& snap, int userLevel, bool tcpDialog) {
    const double vmax = forms::voltageMaximum(userLevel);
    for (OpItem item : {OpItem::FloatVoltage, OpItem::EqualiseVoltage}) {
        // The spin check skips a voltage item that has no spin field.
        if (Item& v = (*this)[item]; v.spin) {
            v.spin->setMaximum(vmax);
            v.tick->setText(u(forms::opItemCaption(item, userLevel)));
        }
    }
    for (OpItem item : order_) {
        Item& it = (*this)[item];
        const auto reg = forms::opItemInfo(item).reg;
        // The cast keeps the low 16 bits of the register value, so -1 would become 65535.
        const auto value = [&snap](int r) { return static_cast<std::uint16_t>(snap.reg(r)); };
        // This item covers three consecutive registers, starting at reg, one for each of its spin
        // fields; the other items load from a single register.
        if (item == OpItem::PeriodicDischargeStart) {
            loadStartTime(it, value(reg), value(reg + 1), value(reg + 2));
        } else {
            loadOpItem(it, value(reg), tcpDialog);
        }
    }
}

// Items outside the order keep the form's initial state. Ticked and unticked items are both read;
// buildOperationBatch gets the same order to walk.
forms::OperationForm OperationItems::form() const {
    forms::OperationForm f;
    for (OpItem item : order_) f[item] = readOpItem((*this)[item]);
    return f;
}

void OperationItems::untickAll() {
    for (OpItem item : order_) (*this)[item].tick->setChecked(false);
}

// Builds no controls itself. The derived constructor has to set the order and create the items
// before it calls the helpers of this class.
OperationDialogBase::OperationDialogBase(DialogHost& host, DialogId id, std::uint16_t testStartCode,
                                         QWidget* parent)
    : SettingsDialog(host, id, parent), testStartCode_(testStartCode) {}

// Creates the five compensation items and lays them out by hand around the graph. The items only
// get their values later from items_.load(), whereas the read-only displays are filled here
// straight from the snapshot.
QGroupBox* OperationDialogBase::buildCompensationGroup() {
    auto* g = new QGroupBox(QString::fromUtf8(kCompensationGroup), this);
    g->setObjectName("gbCompensation");
    auto* grid = new QGridLayout(g);
    for (OpItem item :
         {OpItem::CompensationUse, OpItem::CompensationSlope, OpItem::CompensationCells,
          OpItem::CompensationLowTemp, OpItem::CompensationHighTemp}) {
        items_.createBare(item, g);
    }
    auto& use = items_[OpItem::CompensationUse];
    auto& slope = items_[OpItem::CompensationSlope];
    auto& cells = items_[OpItem::CompensationCells];
    auto& low = items_[OpItem::CompensationLowTemp];
    auto& highT = items_[OpItem::CompensationHighTemp];
    // This order must match kCompensationDisplayRegisters and the texts of CompensationDisplay,
    // since all three are joined by index: 0 to 2 are voltages, 3 and 4 temperatures.
    const QStringList names = {"edtCompVoltHigh", "edtCompVoltMid", "edtCompVoltLow",
                               "edtLowestTemp", "edtHighestTemp"};
    for (int i = 0; i < 5; ++i) compDisplays_[i] = displayField(names[i], g);
    auto* ref = new QLabel(g);
    ref->setObjectName("lblRefTemp");
    ref->setAlignment(Qt::AlignCenter);
    auto unit = [g](const char* text) {
        auto* l = new QLabel(QString::fromUtf8(text), g);
        return l;
    };
    grid->addWidget(use.tick, 0, 0);
    grid->addWidget(use.list, 0, 1, 1, 2);
    grid->addWidget(slope.tick, 1, 0);
    grid->addWidget(slope.spin, 1, 1);
    grid->addWidget(unit("mV "), 1, 2);
    grid->addWidget(cells.tick, 1, 3);
    grid->addWidget(cells.spin, 1, 4);
    grid->addWidget(unit("Cell"), 1, 5);
    // The compensated voltages over the temperatures they apply to.
    grid->addWidget(new CompensationGraph("imgCompensationGraph", g), 2, 1, 1, 4);
    // Voltages stand in row 3 and temperatures in row 4 of the same columns, so the high voltage
    // sits above the lowest temperature and the reference temperature below the middle voltage.
    grid->addWidget(compDisplays_[0], 3, 1);
    grid->addWidget(compDisplays_[1], 3, 2, 1, 2);
    grid->addWidget(compDisplays_[2], 3, 4);
    grid->addWidget(compDisplays_[3], 4, 1);
    grid->addWidget(ref, 4, 2, 1, 2);
    grid->addWidget(compDisplays_[4], 4, 4);
    grid->addWidget(low.tick, 5, 0);
    grid->addWidget(low.spin, 5, 1);
    grid->addWidget(highT.tick, 5, 3);
    grid->addWidget(highT.spin, 5, 4);
    // The contents use rows and columns 0 to 5, so the empty index 6 takes up spare space and
    // keeps the group together at the top left.
    grid->setColumnStretch(6, 1);
    grid->setRowStretch(6, 1);

    const auto& snap = host().snapshot();
    std::array<std::uint16_t, 5> values{};
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<std::uint16_t>(snap.reg(forms::kCompensationDisplayRegisters[i]));
    const forms::CompensationDisplay shown = forms::compensationDisplay(values);
    for (std::size_t i = 0; i < compDisplays_.size(); ++i)
        compDisplays_[i]->setText(u(shown.texts[i]));
    ref->setText(u(shown.reference));
    return g;
}

// The text depends on both the battery capacity and the limit list, so either change requires a
// new call. chargeLabel_ and both lists must exist first.
void OperationDialogBase::updateChargeLabel() {
    chargeLabel_->setText(QString::fromStdString(
        forms::chargeCurrentLabel(items_[OpItem::BatteryCapacity].list->currentIndex(),
                                  items_[OpItem::ChargeCurrentLimit].list->currentIndex())));
}

// Must run after items_.load(), which can change the tick texts of the voltage items for the user
// level.
void OperationDialogBase::captionFields() {
    const QString compensation = QString::fromUtf8(kCompensationGroup);
    for (OpItem item : items_.order()) {
        const auto& it = items_[item];
        // An item whose tick box has a blank text would have no readable name, so it takes the
        // title of the compensation group.
        const QString caption =
            it.tick->text().trimmed().isEmpty() ? compensation : it.tick->text();
        captionField(forms::opItemInfo(item).field, caption);
        if (it.day) {
            captionField("spinStartDay", caption);
            captionField("spinStartHour", caption);
        }
    }
}

// Builds the batch while the ticks are set, then clears them and sends. A conversion error returns
// early with ticks and values unchanged. The capacityChanged flag goes along with the writes to
// sendBatch.
void OperationDialogBase::okClicked() {
    auto result = forms::buildOperationBatch(items_.form(), items_.order(), testStartCode_);
    if (!result) {
        showConversionError(result.error());
        return;
    }
    items_.untickAll();
    sendBatch(result.value().writes, result.value().capacityChanged);
}

namespace {

// Places the charge-current label beside the limit list.
QLabel* addChargeLabel(OperationItems& items, QWidget* parent) {
    // The text is only a start value; both windows call updateChargeLabel() before their
    // constructor ends.
    auto* label = new QLabel("15A", parent);
    label->setObjectName("lblChargeCurrent");
    label->setFixedWidth(44);
    label->setAlignment(Qt::AlignCenter);
    auto* row = items[OpItem::ChargeCurrentLimit].row;
    // The cast holds because create() gives each row a QHBoxLayout. The limit item must therefore
    // have been created through itemGroup() before this runs.
    static_cast<QHBoxLayout*>(row->layout())->addWidget(label);
    return label;
}

// Creates one row per item in list order, hidden items included. After the loop, row equals the
// number of items, so 16 items fill rows 0 to 15 and the stretch goes to the empty row 16.
QGroupBox* itemGroup(const char* caption, const QString& name, OperationItems& items,
                     std::span<const OpItem> list, QWidget* parent) {
    auto* g = new QGroupBox(QString::fromUtf8(caption), parent);
    g->setObjectName(name);
    auto* grid = new QGridLayout(g);
    grid->setVerticalSpacing(3);
    int row = 0;
    for (OpItem item : list) items.create(item, grid, row++, g);
    grid->setRowStretch(row, 1);
    return g;
}

// These arrays fix the position on screen, while the order given to setOrder() drives loading and
// writing. An item in that order needs controls from one of these columns or from the compensation
// group. The stated size must match the list, as a shorter list would be padded with zero values.
constexpr std::array<OpItem, 16> kPointOperationColumn = {
    OpItem::ChargeMode,        OpItem::FloatVoltage,        OpItem::EqualiseVoltage,
    OpItem::EqChargeCurrent,   OpItem::EqEndCurrent,        OpItem::EqEndTime,
    OpItem::EqChargePeriod,    OpItem::BatteryCapacity,     OpItem::ChargeCurrentLimit,
    OpItem::DataLogPeriod,     OpItem::ManualDischargeTest, OpItem::DischargeTestVoltage,
    OpItem::DischargeTestTime, OpItem::PeriodicDischarge,   OpItem::PeriodicDischargeStart,
    OpItem::BqlBatteryCut,
};
constexpr std::array<OpItem, 15> kPointAlarmColumn = {
    OpItem::AcVoltHigh,       OpItem::AcVoltLow,          OpItem::DcVoltHigh,
    OpItem::DcVoltLow,        OpItem::BatteryVoltLow,     OpItem::BatteryHighTemp1,
    OpItem::BatteryHighTemp2, OpItem::DcOverProtect,      OpItem::DcOverCurrent,
    OpItem::BqlAlarmRelease,  OpItem::BqlDiagnosisTime,   OpItem::AlarmSound,
    OpItem::BlvdOff,          OpItem::ControllerHighTemp, OpItem::DcLowCurrent,
};
constexpr std::array<OpItem, 10> kTcpColumn = {
    OpItem::ChargeMode,           OpItem::FloatVoltage,       OpItem::EqualiseVoltage,
    OpItem::BatteryCapacity,      OpItem::ChargeCurrentLimit, OpItem::ManualDischargeTest,
    OpItem::DischargeTestVoltage, OpItem::DischargeTestTime,  OpItem::BqlAlarmRelease,
    OpItem::BqlDiagnosisTime,
};

}  // namespace

TfrmPoint_Setting::TfrmPoint_Setting(DialogHost& host, std::uint16_t testStartCode, QWidget* parent)
    : OperationDialogBase(host, DialogId::PointSetting, testStartCode, parent) {
    setObjectName("TfrmPoint_Setting");
    setWindowTitle(QString::fromUtf8(kPointCaption));
    // The order is held as a span, not a copy, so the array behind it must outlive the window.
    items_.setOrder(forms::kPointSettingItems);

    auto* left = itemGroup(kOperationGroup, "gbOperation", items_, kPointOperationColumn, this);
    auto* right = itemGroup(kAlarmGroup, "gbAlarm", items_, kPointAlarmColumn, this);
    chargeLabel_ = addChargeLabel(items_, this);
    auto* comp = buildCompensationGroup();
    auto* rightColumn = new QVBoxLayout;
    rightColumn->addWidget(right);
    rightColumn->addWidget(comp);

    auto* ok = makeButton("btnOK", QString::fromUtf8(kOkText), this);
    auto* defaults = makeButton("btnDefault", QString::fromUtf8(kDefaultText), this);
    auto* all = makeButton("btnSelectAll", QString::fromUtf8(kSelectAllText), this);
    auto* exit = makeButton("btnExit", QString::fromUtf8(kExitText), this);

    auto* columns = new QHBoxLayout;
    columns->addWidget(left, 1);
    columns->addLayout(rightColumn, 1);
    auto* v = new QVBoxLayout(this);
    v->addLayout(columns);
    v->addLayout(buttonRow({ok, defaults, all, exit}, 96));

    // Loading happens before the list signals are connected, so it does not update the charge
    // label; the explicit call afterwards does.
    items_.load(host.snapshot(), host.userLevel(), false);
    updateChargeLabel();
    captionFields();

    connect(ok, &QPushButton::clicked, this, &TfrmPoint_Setting::okClicked);
    connect(defaults, &QPushButton::clicked, this, &TfrmPoint_Setting::defaultsClicked);
    connect(all, &QPushButton::clicked, this, &TfrmPoint_Setting::selectAllClicked);
    connect(exit, &QPushButton::clicked, this, &TfrmPoint_Setting::exitClicked);
    // The signal passes the new position, which the slot does not take; it reads both lists afresh
    // instead.
    connect(items_[OpItem::BatteryCapacity].list, &QComboBox::currentIndexChanged, this,
            &TfrmPoint_Setting::updateChargeLabel);
    connect(items_[OpItem::ChargeCurrentLimit].list, &QComboBox::currentIndexChanged, this,
            &TfrmPoint_Setting::updateChargeLabel);
}

// Replaces values in the window without ticking or sending anything. Items without a default keep
// their value. Setting one of the two charge lists to another position also refreshes the label
// through its signal.
void TfrmPoint_Setting::defaultsClicked() {
    for (OpItem item : items_.order()) {
        const auto d = forms::defaultOpField(item);
        if (!d) continue;
        auto& it = items_[item];
        if (it.list) {
            it.list->setCurrentIndex(d->index);
        } else {
            it.spin->loadText(QString::fromStdString(d->text));
            if (it.day) it.day->loadText(QString::fromStdString(d->text2));
            if (it.hour) it.hour->loadText(QString::fromStdString(d->text3));
        }
    }
}

// Adds ticks only where selectAllTicks() allows it and never removes one, so items ticked by hand
// stay ticked.
void TfrmPoint_Setting::selectAllClicked() {
    for (OpItem item : items_.order()) {
        if (forms::selectAllTicks(item)) items_[item].tick->setChecked(true);
    }
}

// A shorter variant with a single item column and no buttons for defaults or select-all. The last
// argument of load() tells the item loader that it is filling the TCP window.
TfrmTCP_Alarm_Point::TfrmTCP_Alarm_Point(DialogHost& host, std::uint16_t testStartCode,
                                         QWidget* parent)
    : OperationDialogBase(host, DialogId::TcpAlarmPoint, testStartCode, parent) {
    setObjectName("TfrmTCP_Alarm_Point");
    setWindowTitle(QString::fromUtf8(kTcpCaption));
    items_.setOrder(forms::kTcpBatteryTestItems);

    auto* group = itemGroup(kOperationGroup, "gbOperation", items_, kTcpColumn, this);
    chargeLabel_ = addChargeLabel(items_, this);
    auto* comp = buildCompensationGroup();
    auto* ok = makeButton("btnOK", QString::fromUtf8(kOkText), this);
    auto* exit = makeButton("btnExit", QString::fromUtf8(kExitText), this);

    auto* columns = new QHBoxLayout;
    columns->addWidget(group, 1);
    columns->addWidget(comp, 1);
    auto* v = new QVBoxLayout(this);
    v->addLayout(columns);
    v->addLayout(buttonRow({ok, exit}, 96));

    items_.load(host.snapshot(), host.userLevel(), true);
    captionFields();
    // Computed once: this dialog does not follow later list changes.
    updateChargeLabel();

    connect(ok, &QPushButton::clicked, this, &TfrmTCP_Alarm_Point::okClicked);
    connect(exit, &QPushButton::clicked, this, &TfrmTCP_Alarm_Point::exitClicked);
}

}  // namespace mvr::gui

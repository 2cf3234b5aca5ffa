#include "gui/dialogs/operation_dialogs.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "core/device/formatters.h"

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
const char* const kFloatCaptionHigh = "부동(FL) 전압 (43.0 ~ 60.0V)";
const char* const kFloatCaptionUser = "부동(FL) 전압 (43.0 ~ 56.0V)";
const char* const kEqualiseCaptionHigh = "균등(EQ) 전압 (44.0 ~ 60.0V)";
const char* const kEqualiseCaptionUser = "균등(EQ) 전압 (44.0 ~ 56.0V)";

enum class Kind { List, Spin, StartTime };

struct ItemText {
    OpItem item;
    const char* caption;
    Kind kind;
    double min, max, step;
    int decimals;
    QStringList items;
    bool hidden;
};

constexpr double kNoBound = 32767;

const std::vector<ItemText>& itemTexts() {
    static const std::vector<ItemText> t = {
        {OpItem::ChargeMode,
         "충전모드 ",
         Kind::List,
         0,
         0,
         0,
         0,
         {"Auto", "Manual FL", "Manual EQ"},
         false},
        {OpItem::FloatVoltage, kFloatCaptionHigh, Kind::Spin, 43.0, 60.0, 0.1, 1, {}, false},
        {OpItem::EqualiseVoltage, kEqualiseCaptionHigh, Kind::Spin, 44.0, 60.0, 0.1, 1, {}, false},
        {OpItem::EqChargeCurrent,
         "EQ Charge Current (4 ~ 500A)",
         Kind::Spin,
         4,
         500,
         1,
         0,
         {},
         false},
        {OpItem::EqEndCurrent, "EQ End Current 2~ 100A)", Kind::Spin, 2, 100, 1, 0, {}, false},
        {OpItem::EqEndTime, "EQ End Time (1 ~ 20Hour)", Kind::Spin, 1, 20, 1, 0, {}, false},
        {OpItem::EqChargePeriod,
         "EQ Charge Period (10 ~ 90day)",
         Kind::Spin,
         10,
         90,
         1,
         0,
         {},
         false},
        {OpItem::BatteryCapacity,
         "축전지 용량 (Ah)",
         Kind::List,
         0,
         0,
         0,
         0,
         {"40AH", "65AH", "100AH", "150AH", "200AH"},
         false},
        {OpItem::ChargeCurrentLimit,
         "충전전류 제한 (0C ~ 0.4C) ",
         Kind::List,
         0,
         0,
         0,
         0,
         {"0 C", "0.05C", "0.1 C", "0.15C", "0.2 C", "0.25C", "0.3 C", "0.35C", "0.4 C"},
         false},
        {OpItem::CompensationUse, "", Kind::List, 0, 0, 0, 0, {"Unused", "Used"}, false},
        {OpItem::CompensationSlope, "", Kind::Spin, 1, 100, 0.1, 1, {}, false},
        {OpItem::CompensationCells, "", Kind::Spin, 1, 100, 1, 0, {}, false},
        {OpItem::CompensationLowTemp, "", Kind::Spin, -kNoBound, kNoBound, 1, 1, {}, false},
        {OpItem::CompensationHighTemp, "", Kind::Spin, -kNoBound, kNoBound, 1, 1, {}, false},
        {OpItem::AlarmSound, "경보음 ON/OFF", Kind::List, 0, 0, 0, 0, {"OFF", "ON"}, true},
        {OpItem::DataLogPeriod,
         "데이터 이력 주기 (OFF,1,10,30Min,1Hour)",
         Kind::List,
         0,
         0,
         0,
         0,
         {"OFF", "1 Min", "10 Min", "30 Min", "1 Hour"},
         false},
        {OpItem::BlvdOff, "BLVD Off (40.0 ~ 46.0V)", Kind::Spin, 40.0, 46.0, 0.1, 1, {}, true},
        {OpItem::ManualDischargeTest,
         "Battery 수동방전 시험 ",
         Kind::List,
         0,
         0,
         0,
         0,
         {"시험 시작", "시험 중지"},
         false},
        {OpItem::DischargeTestVoltage,
         "Battery 방전시험 전압 (40.0 ~ 50.0V)",
         Kind::Spin,
         40.0,
         50.0,
         0.1,
         1,
         {},
         false},
        {OpItem::DischargeTestTime,
         "Battery 방전시험 시간 (1 ~ 100분)",
         Kind::Spin,
         1,
         100,
         1,
         0,
         {},
         false},
        {OpItem::PeriodicDischarge,
         "주기방전 설정 (OFF, 1~12월 )",
         Kind::List,
         0,
         0,
         0,
         0,
         {"OFF", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"},
         false},
        {OpItem::PeriodicDischargeStart,
         "주기방전 시작시간 ",
         Kind::StartTime,
         1,
         12,
         1,
         0,
         {},
         false},
        {OpItem::BqlBatteryCut,
         "BQL Alarm 발생 후 Battery 차단 기능",
         Kind::List,
         0,
         0,
         0,
         0,
         {"미사용", "사용"},
         false},
        {OpItem::AcVoltHigh,
         "AC Volt High (고전압) (220V ~ 300V)",
         Kind::Spin,
         220,
         300,
         1,
         0,
         {},
         false},
        {OpItem::AcVoltLow,
         "AC Volt Low (저전압)  (80V ~ 180V)",
         Kind::Spin,
         80,
         180,
         1,
         0,
         {},
         false},
        {OpItem::DcVoltHigh,
         "DC Volt High (고전압) (53.0V ~ 60.0V) ",
         Kind::Spin,
         53.0,
         60.0,
         0.1,
         1,
         {},
         false},
        {OpItem::DcVoltLow,
         "DC Volt Low (저전압) (42.0V ~ 52.0V) ",
         Kind::Spin,
         42.0,
         52.0,
         0.1,
         1,
         {},
         false},
        {OpItem::BatteryVoltLow,
         "Battery Volt Low (과방전) (42.0V ~ 52.0V)",
         Kind::Spin,
         42.0,
         52.0,
         0.1,
         1,
         {},
         false},
        {OpItem::BatteryHighTemp1,
         "Battery 고온1 (30 ~ 90 C)",
         Kind::Spin,
         30,
         90,
         1,
         0,
         {},
         false},
        {OpItem::BatteryHighTemp2,
         "Battery 고온2 (30 ~ 90 C)",
         Kind::Spin,
         30,
         90,
         1,
         0,
         {},
         false},
        {OpItem::ControllerHighTemp,
         "제어모드 고온 (30 ~ 90 C)",
         Kind::Spin,
         30,
         90,
         1,
         0,
         {},
         true},
        {OpItem::DcOverProtect,
         "DC Over Protect (고전압 보호) (56.0V ~ 60.0V) ",
         Kind::Spin,
         56.0,
         60.0,
         0.1,
         1,
         {},
         false},
        {OpItem::DcOverCurrent,
         "DC Over Current (과전류) (70A ~ 105A) ",
         Kind::Spin,
         70,
         105,
         1,
         0,
         {},
         false},
        {OpItem::DcLowCurrent,
         "DC Low Current (저전류) (0A ~ 100A) ",
         Kind::Spin,
         0,
         100,
         1,
         0,
         {},
         true},
        {OpItem::BqlAlarmRelease, "BQL 경보 해제 ", Kind::List, 0, 0, 0, 0, {"해제 "}, false},
        {OpItem::BqlDiagnosisTime,
         "BQL 진단시간 (7시간 ~ 240시간)",
         Kind::Spin,
         7,
         240,
         1,
         0,
         {},
         false},
    };
    return t;
}

const ItemText& textOf(OpItem item) { return itemTexts()[static_cast<int>(item) - 1]; }

QVariantList valuesOf(OpItem item, int count, std::uint16_t testStartCode) {
    QVariantList v;
    for (int i = 0; i < count; ++i) {
        switch (item) {
            case OpItem::ChargeMode:
                v << QList<int>{1, 3, 4}[i];
                break;
            case OpItem::ChargeCurrentLimit:
                v << i * 5;
                break;
            case OpItem::DataLogPeriod:
                v << i + 1;
                break;
            case OpItem::ManualDischargeTest:
                v << (i == 0 ? int{testStartCode} : 2);
                break;
            case OpItem::BqlAlarmRelease:
                v << 1;
                break;
            default:
                v << i;
                break;
        }
    }
    return v;
}

QString tickName(OpItem item) {
    QString field = forms::opItemSpec(item).field;
    if (item == OpItem::PeriodicDischargeStart) return "ckPeriodicDischargeStart";
    if (field.startsWith("spin"))
        field.remove(0, 4);
    else if (field.startsWith("cb"))
        field.remove(0, 2);
    return "ck" + field;
}

// The fixed picture behind the compensation fields: the float voltage held high
// below the lowest temperature, falling through 25 C, held low above the highest.
class CompensationGraph final : public QWidget {
public:
    explicit CompensationGraph(QWidget* parent) : QWidget(parent) {
        setObjectName("imgCompensationGraph");
        setMinimumHeight(70);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(8, 6, -8, -8);
        p.setPen(QPen(palette().color(QPalette::Mid), 1));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.bottomLeft(), r.topLeft());
        const double x1 = r.left() + r.width() * 0.25, x2 = r.left() + r.width() * 0.75;
        const double yHigh = r.top() + r.height() * 0.15, yLow = r.top() + r.height() * 0.85;
        p.setPen(QPen(QColor(0x1f, 0x5f, 0xbf), 2));
        const QPointF line[] = {{r.left(), yHigh}, {x1, yHigh}, {x2, yLow}, {r.right(), yLow}};
        p.drawPolyline(line, 4);
        p.setPen(QPen(palette().color(QPalette::Mid), 1, Qt::DashLine));
        p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
    }
};

QLineEdit* displayField(const QString& name, QWidget* parent) {
    auto* e = makeEdit(name, 0, parent, 80);
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignCenter);
    return e;
}

}  // namespace

void OperationItems::createBare(OpItem item, QWidget* parent) {
    const ItemText& t = textOf(item);
    Item& it = (*this)[item];
    it.tick = makeCheck(tickName(item), QString::fromUtf8(t.caption), parent);
    const QString field = forms::opItemSpec(item).field;
    if (t.kind == Kind::List) {
        it.list = makeList(field, t.items, valuesOf(item, t.items.size(), 0), parent);
    } else {
        it.spin = new SpinField(field, t.min, t.max, t.step, t.decimals, parent);
        it.spin->setMinimumWidth(80);
    }
}

void OperationItems::create(OpItem item, QGridLayout* grid, int row, QWidget* parent,
                            std::uint16_t testStartCode) {
    const ItemText& t = textOf(item);
    Item& it = (*this)[item];
    auto* rowWidget = new QWidget(parent);
    rowWidget->setObjectName(tickName(item) + "Row");
    auto* h = new QHBoxLayout(rowWidget);
    h->setContentsMargins(0, 0, 0, 0);
    it.tick = makeCheck(tickName(item), QString::fromUtf8(t.caption), rowWidget);
    h->addWidget(it.tick, 1);
    const QString field = forms::opItemSpec(item).field;
    if (t.kind == Kind::List) {
        it.list =
            makeList(field, t.items, valuesOf(item, t.items.size(), testStartCode), rowWidget);
        it.list->setFixedWidth(110);
        h->addWidget(it.list);
    } else if (t.kind == Kind::Spin) {
        it.spin = new SpinField(field, t.min, t.max, t.step, t.decimals, rowWidget);
        it.spin->setFixedWidth(110);
        h->addWidget(it.spin);
    } else {
        it.spin = new SpinField("spinStartMonth", 1, 12, 1, 0, rowWidget);
        it.day = new SpinField("spinStartDay", 1, 31, 1, 0, rowWidget);
        it.hour = new SpinField("spinStartHour", 0, 23, 1, 0, rowWidget);
        for (SpinField* s : {it.spin, it.day, it.hour}) {
            s->setFixedWidth(52);
            h->addWidget(s);
        }
    }
    it.row = rowWidget;
    grid->addWidget(rowWidget, row, 0);
    // Hidden items exist and load, but are not shown.
    if (t.hidden) rowWidget->setVisible(false);
}

void OperationItems::load(const device::DeviceSnapshot& snap, int userLevel, bool tcpDialog) {
    const double vmax = forms::voltageMaximum(userLevel);
    const bool high = userLevel >= 1;
    if (Item& fl = (*this)[OpItem::FloatVoltage]; fl.spin) {
        fl.spin->setMaximum(vmax);
        fl.tick->setText(QString::fromUtf8(high ? kFloatCaptionHigh : kFloatCaptionUser));
    }
    if (Item& eq = (*this)[OpItem::EqualiseVoltage]; eq.spin) {
        eq.spin->setMaximum(vmax);
        eq.tick->setText(QString::fromUtf8(high ? kEqualiseCaptionHigh : kEqualiseCaptionUser));
    }
    for (OpItem item : order_) {
        Item& it = (*this)[item];
        const auto reg = forms::opItemSpec(item).reg;
        if (item == OpItem::PeriodicDischargeStart) {
            const int month = snap.reg(reg);
            it.day->setMaximum(forms::startDayMaximum(month));
            it.spin->loadWhole(month);
            it.day->loadWhole(snap.reg(reg + 1));
            it.hour->loadWhole(snap.reg(reg + 2));
            continue;
        }
        const forms::OpDisplay d =
            forms::displayOpRegister(item, static_cast<std::uint16_t>(snap.reg(reg)), tcpDialog);
        if (it.list) {
            it.list->setCurrentIndex(d.index);
        } else if (d.whole) {
            it.spin->loadWhole(*d.whole);
        } else {
            it.spin->loadText(QString::fromStdString(d.text));
        }
    }
}

forms::OperationForm OperationItems::form() const {
    forms::OperationForm f;
    for (OpItem item : order_) {
        const Item& it = (*this)[item];
        forms::OpField& field = f[item];
        field.ticked = it.tick->isChecked();
        if (it.list) field.index = it.list->currentIndex();
        if (it.spin) field.text = it.spin->fieldText();
        if (it.day) field.text2 = it.day->fieldText();
        if (it.hour) field.text3 = it.hour->fieldText();
    }
    return f;
}

void OperationItems::untickAll() {
    for (OpItem item : order_) (*this)[item].tick->setChecked(false);
}

OperationDialogBase::OperationDialogBase(DialogHost& host, DialogId id, std::uint16_t testStartCode,
                                         QWidget* parent)
    : SettingsDialog(host, id, parent), testStartCode_(testStartCode) {}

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
    const QStringList names = {"edtCompVoltHigh", "edtCompVoltMid", "edtCompVoltLow",
                               "edtLowestTemp", "edtHighestTemp"};
    for (int i = 0; i < 5; ++i) compDisplays_[i] = displayField(names[i], g);
    auto* ref = new QLabel("25", g);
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
    grid->addWidget(new CompensationGraph(g), 2, 1, 1, 4);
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
    grid->setColumnStretch(6, 1);
    grid->setRowStretch(6, 1);

    const auto& snap = host().snapshot();
    const std::array<int, 3> volts = {0x3B, 0x3C, 0x3D};
    for (int i = 0; i < 3; ++i) {
        compDisplays_[i]->setText(
            QString::fromStdString(device::FormatHundredthsUnit(snap.reg(volts[i]), 'V')));
    }
    compDisplays_[3]->setText(QString::fromStdString(
        forms::formatSignedPlain(static_cast<std::uint16_t>(snap.reg(0x3E))) + " C"));
    compDisplays_[4]->setText(QString::fromStdString(
        forms::formatSignedPlain(static_cast<std::uint16_t>(snap.reg(0x41))) + " C"));
    return g;
}

void OperationDialogBase::updateChargeLabel() {
    chargeLabel_->setText(QString::fromStdString(
        forms::chargeCurrentLabel(items_[OpItem::BatteryCapacity].list->currentIndex(),
                                  items_[OpItem::ChargeCurrentLimit].list->currentIndex())));
}

void OperationDialogBase::captionFields() {
    const QString compensation = QString::fromUtf8(kCompensationGroup);
    for (OpItem item : items_.order()) {
        const auto& it = items_[item];
        const QString caption =
            it.tick->text().trimmed().isEmpty() ? compensation : it.tick->text();
        captionField(forms::opItemSpec(item).field, caption);
        if (it.day) {
            captionField("spinStartDay", caption);
            captionField("spinStartHour", caption);
        }
    }
}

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
    auto* label = new QLabel("15A", parent);
    label->setObjectName("lblChargeCurrent");
    label->setFixedWidth(44);
    label->setAlignment(Qt::AlignCenter);
    auto* row = items[OpItem::ChargeCurrentLimit].row;
    static_cast<QHBoxLayout*>(row->layout())->addWidget(label);
    return label;
}

QGroupBox* itemGroup(const char* caption, const QString& name, OperationItems& items,
                     std::span<const OpItem> list, QWidget* parent, std::uint16_t code) {
    auto* g = new QGroupBox(QString::fromUtf8(caption), parent);
    g->setObjectName(name);
    auto* grid = new QGridLayout(g);
    grid->setVerticalSpacing(3);
    int row = 0;
    for (OpItem item : list) items.create(item, grid, row++, g, code);
    grid->setRowStretch(row, 1);
    return g;
}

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
    items_.setOrder(forms::kPointSettingItems);

    auto* left = itemGroup(kOperationGroup, "gbOperation", items_, kPointOperationColumn, this,
                           testStartCode);
    auto* right = itemGroup(kAlarmGroup, "gbAlarm", items_, kPointAlarmColumn, this, testStartCode);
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

    items_.load(host.snapshot(), host.userLevel(), false);
    updateChargeLabel();
    captionFields();

    connect(ok, &QPushButton::clicked, this, &TfrmPoint_Setting::okClicked);
    connect(defaults, &QPushButton::clicked, this, &TfrmPoint_Setting::defaultsClicked);
    connect(all, &QPushButton::clicked, this, &TfrmPoint_Setting::selectAllClicked);
    connect(exit, &QPushButton::clicked, this, &TfrmPoint_Setting::exitClicked);
    connect(items_[OpItem::BatteryCapacity].list, &QComboBox::currentIndexChanged, this,
            &TfrmPoint_Setting::updateChargeLabel);
    connect(items_[OpItem::ChargeCurrentLimit].list, &QComboBox::currentIndexChanged, this,
            &TfrmPoint_Setting::updateChargeLabel);
}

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

void TfrmPoint_Setting::selectAllClicked() {
    for (OpItem item : items_.order()) {
        if (forms::selectAllTicks(item)) items_[item].tick->setChecked(true);
    }
}

TfrmTCP_Alarm_Point::TfrmTCP_Alarm_Point(DialogHost& host, std::uint16_t testStartCode,
                                         QWidget* parent)
    : OperationDialogBase(host, DialogId::TcpAlarmPoint, testStartCode, parent) {
    setObjectName("TfrmTCP_Alarm_Point");
    setWindowTitle(QString::fromUtf8(kTcpCaption));
    items_.setOrder(forms::kTcpBatteryTestItems);

    auto* group =
        itemGroup(kOperationGroup, "gbOperation", items_, kTcpColumn, this, testStartCode);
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

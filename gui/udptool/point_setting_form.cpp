#include "gui/udptool/point_setting_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/udp/settings_payloads.h"
#include "gui/common/error_box.h"
#include "gui/udptool/dialog_frame.h"

namespace mvr::gui::udptool {
namespace {

using mvr::forms::OpItem;

const char* const kCaption = "운용/알람 설정 ";
const char* const kCompensationGroup = "온도보상 그래프 ";
const char* const kMilliVolt = "mV ";
const char* const kCell = "Cell";

struct ListSpec {
    OpItem item;
    std::vector<const char*> entries;
};
const ListSpec kLists[] = {
    {OpItem::ChargeMode, {"Auto", "Manual FL", "Manual EQ"}},
    {OpItem::BatteryCapacity, {"40AH", "65AH", "100AH", "150AH", "200AH"}},
    {OpItem::ChargeCurrentLimit,
     {"0 C", "0.05C", "0.1 C", "0.15C", "0.2 C", "0.25C", "0.3 C", "0.35C", "0.4 C"}},
    {OpItem::ManualDischargeTest, {"시험 시작", "시험 중지"}},
    {OpItem::BqlAlarmRelease, {"해제 "}},
    {OpItem::CompensationUse, {"Unused", "Used"}},
    {OpItem::BqlBatteryCut, {"미사용", "사용"}},
};

struct SpinSpec {
    OpItem item;
    double minimum, maximum, step;
    int decimals;
};
const SpinSpec kSpins[] = {
    {OpItem::FloatVoltage, 43.0, 60.0, 0.1, 1},
    {OpItem::EqualiseVoltage, 44.0, 60.0, 0.1, 1},
    {OpItem::DischargeTestVoltage, 40.0, 50.0, 0.1, 1},
    {OpItem::DischargeTestTime, 1, 100, 1, 0},
    {OpItem::BqlDiagnosisTime, 7, 240, 1, 0},
    {OpItem::CompensationSlope, 1, 100, 0.1, 1},
    {OpItem::CompensationCells, 1, 100, 1, 0},
    {OpItem::CompensationLowTemp, -999, 999, 1, 0},
    {OpItem::CompensationHighTemp, -999, 999, 1, 0},
};

QString u(const char* s) { return QString::fromUtf8(s); }

// "spinFloatVoltage" -> "chkFloatVoltage"
QString tickName(const char* field) {
    QString f = QString::fromLatin1(field);
    int i = 0;
    while (i < f.size() && f[i].isLower()) ++i;
    return "chk" + f.mid(i);
}

// The compensation curve: high voltage at the low temperature, middle at 25 C, low at the high.
class CompensationGraph final : public QWidget {
public:
    explicit CompensationGraph(QWidget* parent) : QWidget(parent) {
        setObjectName("imgCompGraph");
        setFixedSize(230, 120);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setPen(QPen(Qt::gray, 1));
        const int left = 20, right = width() - 10, top = 10, bottom = height() - 18;
        p.drawLine(left, bottom, right, bottom);
        p.drawLine(left, top, left, bottom);
        p.setPen(QPen(QColor(0, 0, 0x80), 2));
        const int x1 = left + 30, x2 = (left + right) / 2, x3 = right - 30;
        p.drawLine(left, top + 10, x1, top + 10);
        p.drawLine(x1, top + 10, x3, bottom - 20);
        p.drawLine(x3, bottom - 20, right, bottom - 20);
        p.setPen(QPen(Qt::gray, 1, Qt::DashLine));
        p.drawLine(x2, top, x2, bottom);
        p.setPen(Qt::black);
        p.drawText(QRect(x2 - 20, bottom + 2, 40, 14), Qt::AlignCenter, "25 C");
        p.drawText(QRect(0, top, left - 2, 14), Qt::AlignRight, "V");
    }
};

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

    struct Row {
        OpItem item;
        const char* caption;
    };
    const Row rows[] = {
        {OpItem::ChargeMode, "충전모드 "},
        {OpItem::FloatVoltage, "부동(FL) 전압 (43.0 ~ 60.0V)"},
        {OpItem::EqualiseVoltage, "균등(EQ) 전압 (44.0 ~ 60.0V)"},
        {OpItem::BatteryCapacity, "축전지 용량 (Ah)"},
        {OpItem::ChargeCurrentLimit, "충전전류 제한 (0C ~ 0.4C) "},
        {OpItem::ManualDischargeTest, "Battery 수동방전 시험 "},
        {OpItem::DischargeTestVoltage, "Battery 방전시험 전압 (40.0 ~ 50.0V)"},
        {OpItem::DischargeTestTime, "Battery 방전시험 시간 (1 ~ 100분)"},
        {OpItem::BqlAlarmRelease, "BQL 경보 해제 "},
        {OpItem::BqlDiagnosisTime, "BQL 진단시간 (7시간 ~ 240시간)"},
        {OpItem::BqlBatteryCut, "BQL Alarm 발생 후 Battery 차단 기능"},
    };
    int r = 0;
    for (const Row& row : rows) {
        Item& it = add(row.item, row.caption);
        grid->addWidget(it.tick, r, 0);
        grid->addWidget(it.list ? static_cast<QWidget*>(it.list) : it.spin, r, 1);
        if (row.item == OpItem::ChargeCurrentLimit) {
            lblChargeCurrent_ = new QLabel("15A", left);
            lblChargeCurrent_->setObjectName("lblChargeCurrent");
            lblChargeCurrent_->setMinimumWidth(40);
            grid->addWidget(lblChargeCurrent_, r, 2);
        }
        ++r;
    }
    grid->setRowStretch(r, 1);
    body->addWidget(left);
    body->addWidget(buildCompensationGroup());
    outer->addLayout(body);

    const auto buttons = AddSetExitButtons(this, outer);
    btnSet_ = buttons.set;
    btnExit_ = buttons.exit;

    fillFromStatus();
    for (OpItem i : {OpItem::BatteryCapacity, OpItem::ChargeCurrentLimit}) {
        for (auto& it : items_)
            if (it.item == i && it.list)
                connect(it.list, &QComboBox::currentIndexChanged, this,
                        &TfrmPoint_Setting::updateChargeCurrentLabel);
    }
    updateChargeCurrentLabel();
    connect(btnSet_, &QPushButton::clicked, this, &TfrmPoint_Setting::applySettings);
}

TfrmPoint_Setting::Item& TfrmPoint_Setting::add(OpItem item, const char* caption) {
    Item& it = items_[static_cast<std::size_t>(itemCount_++)];
    it.item = item;
    const char* field = mvr::forms::opItemSpec(item).field;
    it.tick = new QCheckBox(u(caption), this);
    it.tick->setObjectName(tickName(field));
    for (const auto& l : kLists) {
        if (l.item != item) continue;
        it.list = new QComboBox(this);
        it.list->setObjectName(field);
        for (const char* e : l.entries) it.list->addItem(u(e));
        it.list->setCurrentIndex(-1);
        it.list->setMinimumWidth(100);
    }
    for (const auto& s : kSpins) {
        if (s.item != item) continue;
        auto* spin = new QDoubleSpinBox(this);
        spin->setObjectName(field);
        spin->setLocale(QLocale::c());
        spin->setRange(s.minimum, s.maximum);
        spin->setSingleStep(s.step);
        spin->setDecimals(s.decimals);
        spin->setMinimumWidth(100);
        it.spin = spin;
    }
    return it;
}

QWidget* TfrmPoint_Setting::buildCompensationGroup() {
    auto* group = new QGroupBox(u(kCompensationGroup), this);
    group->setObjectName("gbCompensation");
    auto* grid = new QGridLayout(group);
    Item& use = add(OpItem::CompensationUse, "");
    Item& slope = add(OpItem::CompensationSlope, "");
    Item& cells = add(OpItem::CompensationCells, "");
    Item& low = add(OpItem::CompensationLowTemp, "");
    Item& high = add(OpItem::CompensationHighTemp, "");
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
    const char* names[] = {"edtCompV_H", "edtCompV_M", "edtCompV_L", "mskTC_L1", "mskTC_H2"};
    for (std::size_t i = 0; i < 5; ++i) compensationTexts_[i] = text(names[i], 64);
    auto* graphRow = new QHBoxLayout;
    auto* volts = new QVBoxLayout;
    for (std::size_t i = 0; i < 3; ++i) volts->addWidget(compensationTexts_[i]);
    graphRow->addLayout(volts);
    graphRow->addWidget(new CompensationGraph(group));
    grid->addLayout(graphRow, 3, 0, 1, 4);

    auto* temps = new QGridLayout;
    auto* reference = text("mskTC", 40);
    reference->setText("25");
    temps->addWidget(compensationTexts_[3], 0, 0);
    temps->addWidget(reference, 0, 2);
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
    for (const auto& it : items_)
        if (it.item == item) return it.tick;
    return nullptr;
}

void TfrmPoint_Setting::fillFromStatus() {
    const auto& status = engine_.lastStatus();
    if (!status) return;
    const auto& g = status->settings;
    for (auto& it : items_) {
        const int word = mvr::udp::SettingsWordOf(it.item);
        if (word < 0) continue;
        const auto shown =
            mvr::forms::displayOpRegister(it.item, g[static_cast<std::size_t>(word)]);
        if (it.list) {
            it.list->setCurrentIndex(shown.index);
        } else if (auto* spin = qobject_cast<QDoubleSpinBox*>(it.spin)) {
            if (shown.whole)
                spin->setValue(static_cast<double>(*shown.whole));
            else
                spin->setValue(QString::fromStdString(shown.text).toDouble());
        }
    }
    const auto c = mvr::udp::CompensationDisplayFrom(g);
    const std::string* texts[] = {&c.high, &c.middle, &c.low, &c.lowest, &c.highest};
    for (std::size_t i = 0; i < 5; ++i)
        compensationTexts_[i]->setText(QString::fromStdString(*texts[i]));
}

void TfrmPoint_Setting::updateChargeCurrentLabel() {
    int capacity = -1, limit = -1;
    for (const auto& it : items_) {
        if (it.item == OpItem::BatteryCapacity) capacity = it.list->currentIndex();
        if (it.item == OpItem::ChargeCurrentLimit) limit = it.list->currentIndex();
    }
    lblChargeCurrent_->setText(
        QString::fromStdString(mvr::forms::chargeCurrentLabel(capacity, limit)));
}

void TfrmPoint_Setting::applySettings() {
    mvr::forms::OperationForm form;
    for (const auto& it : items_) {
        auto& f = form[it.item];
        f.ticked = it.tick->isChecked();
        if (it.list) f.index = it.list->currentIndex();
        if (auto* spin = qobject_cast<QDoubleSpinBox*>(it.spin))
            f.text = QString::number(spin->value(), 'f', spin->decimals()).toStdString();
    }
    const auto result = mvr::udp::BuildOperationPayload(form, testStartCode_);
    if (!result) {
        showApplicationError(QString::fromStdString(result.error().message()), this);
        return;
    }
    for (const auto& it : items_) it.tick->setChecked(false);
    if (result.value()) engine_.submitSettings(mvr::udp::SettingsKind::Operation, *result.value());
}

}  // namespace mvr::gui::udptool

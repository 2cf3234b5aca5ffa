/*
 * Implements five small modal dialogs that each gather a few choices and pass them to a builder in
 * forms, whose batch or frame goes out through SettingsDialog. RadioGroup supplies the single
 * choice for three of them and reports -1 when nothing is selected. Ticks or selections that
 * release a write are mostly cleared around the send, so that repeating it takes a fresh choice.
 * The alarm test differs in that it also marks the test as running and pauses polling before it
 * sends.
 */
#include "gui/dialogs/command_dialogs.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "core/device/alarm_catalogue.h"
#include "core/forms/resets.h"

namespace mvr::gui {
namespace {

const char* const kOkText = "설정 ";
const char* const kExitText = "나가기 ";

const char* const kSettingCaption = "계측값 설정 ";
const char* const kSettingGroup = "계측값 설정 ";
// Display side of one calibration row; the field name and the mask come from
// forms::calibrationInfo.
struct CalibrationText {
    const char* tick;
    const char* tickName;
    const char* unit;
    const char* initial;
};
// Indexed by the numeric value of forms::CalibrationItem, so the rows must stay in the order of
// that enumeration.
const std::array<CalibrationText, forms::kCalibrationCount> kCalibrationTexts = {{
    {"AC 전압 ", "ckACVolt", "V  ", "0000"},
    {"DC 전압 ", "ckDCVolt", "V  ", "0000"},
    {"부하 전류 ", "ckLoadCurrent", "A", "0000"},
    {"축전지 전류 (+)", "ckBattCurrentPlus", "A", "0000"},
    {"축전지 전류 (-)", "ckBattCurrentMinus", "A", "0000"},
    {"Battery1 온도 ", "ckBatt1Temp", "C", "00"},
    {"Battery2 온도 ", "ckBatt2Temp", "C", "00"},
}};

const char* const kInitialCaption = "이력 초기화 ";
const char* const kInitialGroup = "이력 초기화 ";
const QStringList kInitialItems = {u("알람이력"), u("데이터 이력"), u("이벤트이력")};

const char* const kControlCaption = "제어보드 리셋 ";
const char* const kControlGroup = "제어보드 리셋 ";
const char* const kControlItem = "정말 실행하시겠습니까?";

const char* const kFactoryCaption = "공장초기화 ";
const char* const kFactoryGroup = "공장초기화 ";
const QStringList kFactoryItems = {u("구성정보 초기화"), u("환경정보 초기화")};
constexpr int kFactoryHeight = 149;
// Applied as a minimum width by the three dialogs that hold just a RadioGroup and buttons.
constexpr int kSmallDialogWidth = 320;

const char* const kAlarmTestCaption = "경보 시험 ";
const char* const kAlarmTestTick = "경보시험 ";
const char* const kAlarmTestClose = "닫기 ";
const std::array<const char*, 5> kAlarmTestPrefixes = {"AC", "DC", "BATT", "ENV", "RECT"};

// Qt masks: '9' a digit is required there; the point is a literal.
QString qtMask(const char* mask) { return QString(mask).replace('0', '9'); }

}  // namespace

TfrmSetting::TfrmSetting(DialogHost& host, QWidget* parent)
    : SettingsDialog(host, DialogId::Setting, parent) {
    setObjectName("TfrmSetting");
    setWindowTitle(u(kSettingCaption));
    auto* group = new QGroupBox(u(kSettingGroup), this);
    group->setObjectName("gbSetting");
    auto* grid = new QGridLayout(group);
    for (int i = 0; i < forms::kCalibrationCount; ++i) {
        const auto& spec = forms::calibrationInfo(static_cast<forms::CalibrationItem>(i));
        const CalibrationText& t = kCalibrationTexts[i];
        ticks_[i] = makeCheck(t.tickName, u(t.tick), group);
        // A length of 0 sets no limit here, since the input mask on the next line fixes the
        // length.
        fields_[i] = makeEdit(spec.field, 0, group, 80);
        fields_[i]->setInputMask(qtMask(spec.mask));
        // Set after the mask, so that the initial digits are laid into the mask's positions.
        fields_[i]->setText(t.initial);
        fields_[i]->setAlignment(Qt::AlignRight);
        // Registers the tick's caption under the field name, which is how a conversion error finds
        // it.
        captionField(spec.field, u(t.tick));
        grid->addWidget(ticks_[i], i, 0);
        grid->addWidget(fields_[i], i, 1);
        grid->addWidget(new QLabel(t.unit, group), i, 2);
    }
    grid->setColumnStretch(3, 1);
    auto* ok = makeButton("btnOK", u(kOkText), this);
    auto* exit = makeButton("btnExit", u(kExitText), this);
    auto* v = new QVBoxLayout(this);
    v->addWidget(group);
    v->addLayout(buttonRow({ok, exit}));
    connect(ok, &QPushButton::clicked, this, &TfrmSetting::okClicked);
    connect(exit, &QPushButton::clicked, this, &TfrmSetting::exitClicked);
}

// Passes all rows to the builder along with their ticks. An error leaves the ticks as they are for
// another try; on success they are cleared before the batch is sent, which is harmless to it
// because the form was copied first.
void TfrmSetting::okClicked() {
    forms::CalibrationForm f;
    for (int i = 0; i < forms::kCalibrationCount; ++i) {
        f.ticked[i] = ticks_[i]->isChecked();
        // The shown text keeps blanks where a digit is missing.
        f.texts[i] = toStd(fields_[i]->displayText());
    }
    auto batch = forms::buildCalibrationBatch(f);
    if (!batch) {
        showConversionError(batch.error());
        return;
    }
    for (QCheckBox* t : ticks_) t->setChecked(false);
    sendBatch(batch.value());
}

// The id of each button is its index in items, so selected() and selectionChanged speak in item
// positions, and the object names follow suit: rgInitial0, rgInitial1 and so on.
RadioGroup::RadioGroup(const QString& name, const QString& caption, const QStringList& items,
                       QWidget* parent)
    : QWidget(parent) {
    setObjectName(name);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* box = new QGroupBox(caption, this);
    outer->addWidget(box);
    auto* v = new QVBoxLayout(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], box);
        b->setObjectName(name + QString::number(i));
        group_.addButton(b, i);
        buttons_.push_back(b);
        v->addWidget(b);
    }
    // A change of choice toggles two buttons, the old one off and the new one on. Passing on only
    // the second gives one signal for each choice.
    connect(&group_, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on) emit selectionChanged(id);
    });
}

// Gives -1 when no button is checked, as at the start and after clearSelection.
int RadioGroup::selected() const { return group_.checkedId(); }

// An exclusive group does not let its checked button be unchecked, so exclusivity is lifted for
// the loop and restored after it. The handler above ignores buttons going off, hence the explicit
// signal with -1.
void RadioGroup::clearSelection() {
    group_.setExclusive(false);
    for (QRadioButton* b : buttons_) b->setChecked(false);
    group_.setExclusive(true);
    emit selectionChanged(-1);
}

TfrmInitial::TfrmInitial(DialogHost& host, QWidget* parent)
    : SettingsDialog(host, DialogId::Initial, parent) {
    setObjectName("TfrmInitial");
    setMinimumWidth(kSmallDialogWidth);
    setWindowTitle(u(kInitialCaption));
    logs_ = new RadioGroup("rgInitial", u(kInitialGroup), kInitialItems, this);
    auto* ok = makeButton("btnOK", u(kOkText), this);
    auto* exit = makeButton("btnExit", u(kExitText), this);
    auto* v = new QVBoxLayout(this);
    v->addWidget(logs_);
    v->addLayout(buttonRow({ok, exit}));
    connect(ok, &QPushButton::clicked, this, &TfrmInitial::okClicked);
    connect(exit, &QPushButton::clicked, this, &TfrmInitial::exitClicked);
}

// Without a selection the builder receives -1. An empty frame is dropped by
// SettingsDialog::sendBlock.
void TfrmInitial::okClicked() { sendBlock(forms::buildEraseLogFrame(logs_->selected())); }

TfrmControl::TfrmControl(DialogHost& host, QWidget* parent)
    : SettingsDialog(host, DialogId::Control, parent) {
    setObjectName("TfrmControl");
    setMinimumWidth(kSmallDialogWidth);
    setWindowTitle(u(kControlCaption));
    // A group with a single item serves as the confirmation: choosing it reports index 0, which
    // enables OK.
    confirm_ = new RadioGroup("rgControl", u(kControlGroup), {u(kControlItem)}, this);
    ok_ = makeButton("btnOK", u(kOkText), this);
    ok_->setEnabled(false);
    auto* exit = makeButton("btnExit", u(kExitText), this);
    auto* v = new QVBoxLayout(this);
    v->addWidget(confirm_);
    v->addLayout(buttonRow({ok_, exit}));
    // Also receives the -1 from clearSelection, which is what disables OK again after a reset.
    connect(confirm_, &RadioGroup::selectionChanged, this,
            [this](int index) { ok_->setEnabled(index >= 0); });
    connect(ok_, &QPushButton::clicked, this, &TfrmControl::okClicked);
    connect(exit, &QPushButton::clicked, this, &TfrmControl::exitClicked);
}

void TfrmControl::okClicked() {
    // Repeats the condition of the button state, so no reset goes out without the confirmation
    // however this is reached.
    if (confirm_->selected() < 0) return;
    sendBatch(forms::buildControllerResetBatch());
    // A second reset needs the confirmation again.
    confirm_->clearSelection();
}

TFactory_Initial::TFactory_Initial(DialogHost& host, QWidget* parent)
    : SettingsDialog(host, DialogId::FactoryInitial, parent) {
    setObjectName("TFactory_Initial");
    setMinimumWidth(kSmallDialogWidth);
    setWindowTitle(u(kFactoryCaption));
    items_ = new RadioGroup("rgFactory", u(kFactoryGroup), kFactoryItems, this);
    auto* ok = makeButton("btnOK", u(kOkText), this);
    auto* exit = makeButton("btnExit", u(kExitText), this);
    auto* v = new QVBoxLayout(this);
    v->addWidget(items_);
    v->addLayout(buttonRow({ok, exit}));
    heightTimer_ = new QTimer(this);
    heightTimer_->setObjectName("Timer1");
    heightTimer_->setSingleShot(true);
    heightTimer_->setInterval(10);
    // Never below what the contents need, so nothing is clipped.
    connect(heightTimer_, &QTimer::timeout, this,
            [this] { resize(width(), std::max(kFactoryHeight, minimumSizeHint().height())); });
    // The timeout can fire only once the event loop runs, by which time the layout is complete.
    // The height is the larger of two values: a hint of 120 gives 149, a hint of 180 gives 180.
    heightTimer_->start();
    connect(ok, &QPushButton::clicked, this, &TFactory_Initial::okClicked);
    connect(exit, &QPushButton::clicked, this, &TFactory_Initial::exitClicked);
}

// An empty batch leaves the selection alone; otherwise the choice is cleared after sending, so
// another press of OK does not repeat the initialisation.
void TFactory_Initial::okClicked() {
    const forms::Batch batch = forms::buildFactoryInitialBatch(items_->selected());
    if (batch.empty()) return;
    sendBatch(batch);
    items_->clearSelection();
}

// Shows the state held in the snapshot at opening: one grid row for each alarm group and one
// column for each bit. The boxes are not refreshed afterwards.
TfrmAlarmTest::TfrmAlarmTest(DialogHost& host, QWidget* parent)
    : SettingsDialog(host, DialogId::AlarmTest, parent) {
    setObjectName("TfrmAlarmTest");
    setWindowTitle(u(kAlarmTestCaption));
    auto* top = new QHBoxLayout;
    tickTest_ = makeCheck("ckAlarmTest", u(kAlarmTestTick), this);
    test_ = makeList("cbAlarmTest", {u("미사용"), u("사용")}, {0, 1}, this);
    top->addWidget(tickTest_);
    top->addWidget(test_);
    top->addStretch();

    auto* grid = new QGridLayout;
    const auto& snap = host.snapshot();
    for (int g = 0; g < 5; ++g) {
        const auto group = device::AlarmCatalogue::kGroups[g];
        const int bits = snap.reg(forms::kSimulatedAlarmsBase + g);
        for (int b = 0; b < forms::kAlarmTestBoxes[g]; ++b) {
            const auto name = device::AlarmCatalogue::name(group, b);
            // The name joins group prefix and bit, so group 0 and bit 3 give ckAC3.
            auto* box =
                makeCheck(QString("ck%1%2").arg(kAlarmTestPrefixes[g]).arg(b),
                          QString::fromUtf8(name.data(), static_cast<int>(name.size())), this);
            // A register value of 5 ticks boxes 0 and 2. Boxes are appended in bit order, and
            // okClicked relies on this when it uses the position in alarms_ as the bit number.
            box->setChecked((bits >> b) & 1);
            alarms_[g].push_back(box);
            grid->addWidget(box, g, b);
        }
    }
    const int on = snap.reg(forms::kAlarmTestRegister);
    // Only 0 and 1 have an entry in the list; a larger value shows no selection.
    test_->setCurrentIndex(on <= 1 ? on : -1);

    auto* ok = makeButton("btnOK", u(kOkText), this);
    auto* close = makeButton("btnExit", u(kAlarmTestClose), this);
    auto* v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addLayout(grid);
    v->addLayout(buttonRow({ok, close}));
    connect(ok, &QPushButton::clicked, this, &TfrmAlarmTest::okClicked);
    connect(close, &QPushButton::clicked, this, &TfrmAlarmTest::exitClicked);
}

void TfrmAlarmTest::okClicked() {
    // The test is marked as running and polling paused before anything is sent. The engine's host
    // clears the mark again when this dialog closes.
    host().setAlarmTestRunning(true);
    host().pausePolling();
    forms::AlarmTestForm f;
    f.tickTest = tickTest_->isChecked();
    f.testIndex = test_->currentIndex();
    for (int g = 0; g < 5; ++g) {
        for (std::size_t b = 0; b < alarms_[g].size(); ++b) {
            // Boxes 1 and 2 ticked give 0x0002 | 0x0004 = 0x0006 for the group.
            if (alarms_[g][b]->isChecked()) f.bits[g] |= static_cast<std::uint16_t>(1u << b);
        }
    }
    // Cleared after the form has taken its value, so the write still carries the tick.
    tickTest_->setChecked(false);
    sendBatch(forms::buildAlarmTestBatch(f));
}

}  // namespace mvr::gui

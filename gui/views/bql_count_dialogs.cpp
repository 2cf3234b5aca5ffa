/*
 * Two modal dialogs over one base class let the user enter a new value for a counter; a third only
 * shows a picture. The base takes its texts, names and size from a table row chosen by the
 * counter, which is all that the derived classes decide. A click on the set button goes from the
 * tick to the typed text, from there to a list of writes, and then to the hook that starts them.
 * The dialog's ways of closing meet in done, which tells the owner once.
 */
#include "gui/views/bql_count_dialogs.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>

#include "gui/common/error_box.h"
#include "gui/views/pictures.h"

namespace mvr::gui {

namespace {

struct CounterTexts {
    const char* objectName;
    const char* caption;
    QSize size;
    const char* checkName;
    const char* checkText;
    const char* spinName;
};

constexpr CounterTexts kAcTexts = {"TfrmAC_Count", "BQL 카운트 변경 ",    QSize(288, 189),
                                   "ckbAC_Cnt",    "BQL AC Count  변경 ", "mskAC_Cnt"};
constexpr CounterTexts kBattTexts = {"TfrmBatt_Count", "BQL 카운트 히든 변경 ",    QSize(316, 191),
                                     "ckbBatt_Cnt",    "BQL Battery Count  변경 ", "mskBatt_Cnt"};
constexpr const char* kSetText = "설정 ";
constexpr const char* kExitText = "나가기 ";

constexpr const char* kCellCaption = "Battery 배선연결 정보 ";

// Two rows serve the whole enumeration: a counter other than AcRestore gets the battery texts.
const CounterTexts& textsFor(device::BqlCounter c) {
    return c == device::BqlCounter::AcRestore ? kAcTexts : kBattTexts;
}

}  // namespace

BqlCountDialog::BqlCountDialog(device::BqlCounter counter, const device::DeviceSnapshot& snapshot,
                               ViewHooks hooks, QWidget* parent)
    : QDialog(parent), counter_(counter), hooks_(std::move(hooks)) {
    const CounterTexts& t = textsFor(counter);
    setObjectName(t.objectName);
    setWindowTitle(t.caption);
    setFixedSize(t.size);
    setModal(true);

    check_ = new QCheckBox(t.checkText, this);
    check_->setObjectName(t.checkName);
    check_->setGeometry(20, 20, t.size.width() - 40, 24);

    spin_ = new QDoubleSpinBox(this);
    spin_->setObjectName(t.spinName);
    // The C locale fixes the decimal separator as a point whatever the system's language;
    // setClicked hands on the text of this box, not its number.
    spin_->setLocale(QLocale::c());
    spin_->setDecimals(1);
    spin_->setSingleStep(1);
    // The range has to come before the value: a spin box clamps to its present range, which ends
    // at 99.99 by default, so a larger counter would be cut down.
    spin_->setRange(0, static_cast<double>(device::kBqlCounterMax));
    spin_->setGeometry(20, 56, 140, 26);
    spin_->setValue(static_cast<double>(device::BqlCounterValue(snapshot, counter)));

    hour_ = new QLabel(QString::fromStdString(device::BqlHourText(snapshot)), this);
    hour_->setObjectName("Label_BqlHour");
    hour_->setGeometry(170, 56, t.size.width() - 180, 26);

    auto* set = new QPushButton(kSetText, this);
    // The buttons are placed from the right edge. At a width of 288 this one covers 72 to 168 and
    // the next 176 to 272, which leaves a gap of 8 and a margin of 16.
    set->setGeometry(t.size.width() - 216, t.size.height() - 44, 96, 28);
    auto* exit = new QPushButton(kExitText, this);
    exit->setGeometry(t.size.width() - 112, t.size.height() - 44, 96, 28);
    connect(set, &QPushButton::clicked, this, &BqlCountDialog::setClicked);
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);
}

// Without the tick a click does nothing. If the text is refused, the tick stays, so the value can
// be corrected and set again at once.
void BqlCountDialog::setClicked() {
    if (!check_->isChecked()) return;
    const auto writes = device::BqlCounterWrites(counter_, spin_->objectName().toStdString(),
                                                 spin_->cleanText().toStdString());
    if (!writes) {
        showApplicationError(QString::fromStdString(writes.error().message()), this);
        return;
    }
    // Cleared before the hook runs: each accepted set uses up its tick, and another click needs a
    // new one.
    check_->setChecked(false);
    if (hooks_.startCounterWrites) hooks_.startCounterWrites(writes.value());
}

// The exit button, Escape and the window frame all end up here. closed_ is set before the hook is
// called, so a hook that closes the dialog again does not get a second report.
void BqlCountDialog::done(int result) {
    if (!closed_) {
        closed_ = true;
        if (hooks_.counterDialogClosed) hooks_.counterDialogClosed();
    }
    QDialog::done(result);
}

TfrmAC_Count::TfrmAC_Count(const device::DeviceSnapshot& snapshot, ViewHooks hooks, QWidget* parent)
    : BqlCountDialog(device::BqlCounter::AcRestore, snapshot, std::move(hooks), parent) {}

TfrmBatt_Count::TfrmBatt_Count(const device::DeviceSnapshot& snapshot, ViewHooks hooks,
                               QWidget* parent)
    : BqlCountDialog(device::BqlCounter::NormalOperation, snapshot, std::move(hooks), parent) {}

TCell_Form::TCell_Form(QWidget* parent) : QDialog(parent) {
    setObjectName("TCell_Form");
    setWindowTitle(kCellCaption);
    setFixedSize(319, 241);
    setModal(true);
    auto* picture = new QLabel(this);
    picture->setObjectName("Image1");
    // Centred in the fixed window: 23 + 273 + 23 = 319 across and 28 + 185 + 28 = 241 down.
    picture->setGeometry(23, 28, 273, 185);
    picture->setPixmap(SvgPixmap("cell_wiring.svg", QSize(273, 185)));
}

}  // namespace mvr::gui

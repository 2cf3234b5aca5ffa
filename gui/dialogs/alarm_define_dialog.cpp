/*
 * Builds the alarm settings dialog from two tabs and turns what the user picks into writes through
 * the DialogHost. The dry-contact tab sends one ticked contact at a time as a block frame made of
 * its name, its state and the mapping held in the host's working copy. The other tab packs the
 * checked alarms into five masks and sends them as a batch. A change of tab reloads the shown page
 * from the host's snapshot and sets polling by link type. A block write over TCP pauses polling
 * first, and onWriteResult resumes it.
 */
#include "gui/dialogs/alarm_define_dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/device/alarm_catalogue.h"
#include "core/forms/alarm_settings.h"
#include "gui/views/clickable_label.h"
#include "gui/views/dry_contact_windows.h"

namespace mvr::gui {
namespace {

const char* const kCaption = "알람 설정 ";
const char* const kDryPage = "경보접점 알람 ";
const char* const kUsePage = "사용 알람 ";
const char* const kNameHeading = "이름 ";
const char* const kMapHeading = "매핑 ";
const char* const kStateHeading = "상태 ";
const char* const kOkText = "설정 ";
const char* const kRereadText = "다시 읽기 ";
const char* const kExitText = "나가기 ";
// The order matters: the value of contactStateOf is used as the index to show, and the chosen
// index goes unchanged into buildDryContactFrame, so "Normal Open" is passed as 2.
const QStringList kStates = {"Not Used", "Normal Close", "Normal Open"};
// A position here, in kListNames and in AlarmCatalogue::kGroups stands for the same group, and is
// also the offset from kAlarmsInUseBase.
const std::array<const char*, 5> kGroupCaptions = {"AC Alarm", "DC Alarm", "BATT Alarm",
                                                   "ENV Alarm", "RECT Alarm"};
const std::array<const char*, 5> kListNames = {"clbAC", "clbDC", "clbBATT", "clbENV", "clbRECT"};

constexpr int kDryPageIndex = 0;

}  // namespace

TfrmAlarmDefine::TfrmAlarmDefine(DialogHost& host, QWidget* parent)
    : SettingsDialog(host, DialogId::AlarmDefine, parent) {
    setObjectName("TfrmAlarmDefine");
    setWindowTitle(QString::fromUtf8(kCaption));

    pages_ = new QTabWidget(this);
    pages_->setObjectName("PageControl1");

    auto* dry = new QWidget;
    dry->setObjectName("tsDryContact");
    auto* centred = new QHBoxLayout(dry);
    auto* grid = new QGridLayout;
    centred->addStretch(1);
    centred->addLayout(grid);
    centred->addStretch(1);
    grid->addWidget(new QLabel(QString::fromUtf8(kNameHeading), dry), 0, 1, Qt::AlignCenter);
    grid->addWidget(new QLabel(QString::fromUtf8(kMapHeading), dry), 0, 2, Qt::AlignCenter);
    grid->addWidget(new QLabel(QString::fromUtf8(kStateHeading), dry), 0, 3, Qt::AlignCenter);
    // Row 0 holds the headings, so contact i sits in grid row i + 1 and its controls carry the
    // one-based number: i = 0 gives CkDry1 and Dry_Edit1.
    for (int i = 0; i < 5; ++i) {
        const QString n = QString::number(i + 1);
        ticks_[i] = makeCheck("CkDry" + n, "#" + n, dry);
        names_[i] = makeEdit("Dry_Edit" + n, forms::kMaxContactNameBytes, dry, 260);
        auto* map = new ClickableLabel("Mapping #" + n, dry);
        map->setObjectName("lblMapping" + n);
        map->setStyleSheet("color: #0033cc; text-decoration: underline;");
        map->setCursor(Qt::PointingHandCursor);
        states_[i] = makeList("ComboBox1" + n, kStates, {}, dry);
        states_[i]->setMinimumWidth(130);
        // Lets a conversion error that names one of these controls show the contact as well, as in
        // "#1 (Dry_Edit1)".
        captionField(names_[i]->objectName(), "#" + n);
        captionField(states_[i]->objectName(), "#" + n);
        grid->addWidget(ticks_[i], i + 1, 0);
        grid->addWidget(names_[i], i + 1, 1);
        grid->addWidget(map, i + 1, 2, Qt::AlignCenter);
        grid->addWidget(states_[i], i + 1, 3);
        connect(ticks_[i], &QCheckBox::toggled, this,
                [this, i](bool checked) { contactTicked(i, checked); });
        connect(map, &ClickableLabel::clicked, this, [this, i] { mappingClicked(i); });
    }
    // Row 6 lies below the five contacts and takes the spare height, which keeps the rows together
    // at the top.
    grid->setRowStretch(6, 1);
    grid->setColumnMinimumWidth(2, 110);

    auto* use = new QWidget;
    use->setObjectName("tsAlarmUse");
    auto* row = new QHBoxLayout(use);
    for (int g = 0; g < 5; ++g) {
        auto* box = new QGroupBox(kGroupCaptions[g], use);
        auto* v = new QVBoxLayout(box);
        lists_[g] = new QListWidget(box);
        lists_[g]->setObjectName(kListNames[g]);
        const auto group = device::AlarmCatalogue::kGroups[g];
        for (const auto& entry : device::AlarmCatalogue::ofGroup(group)) {
            auto* item = new QListWidgetItem(
                QString::fromUtf8(entry.name.data(), static_cast<int>(entry.name.size())),
                lists_[g]);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
            // The bit travels with the item because tabChanged and okClicked work from it and not
            // from the row number, so the catalogue's order need not follow the bits.
            item->setData(Qt::UserRole, entry.bit);
        }
        lists_[g]->setMinimumWidth(g == 1 || g == 3 ? 200 : 170);
        v->addWidget(lists_[g]);
        row->addWidget(box);
    }

    pages_->addTab(dry, QString::fromUtf8(kDryPage));
    pages_->addTab(use, QString::fromUtf8(kUsePage));

    ok_ = makeButton("btnOK", QString::fromUtf8(kOkText), this);
    reread_ = makeButton("btnReread", QString::fromUtf8(kRereadText), this);
    exit_ = makeButton("btnExit", QString::fromUtf8(kExitText), this);
    gauge_ = new QProgressBar(this);
    gauge_->setObjectName("RefreshGauge");
    gauge_->setRange(0, 100);
    gauge_->setVisible(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(gauge_, 1);
    buttons->addStretch();
    for (QPushButton* b : {ok_, reread_, exit_}) {
        b->setMinimumWidth(96);
        buttons->addWidget(b);
    }
    auto* v = new QVBoxLayout(this);
    v->addWidget(pages_);
    v->addLayout(buttons);

    fillDryContactPage();
    // Opening the dialog overwrites the host's working copies with its current mappings, so edits
    // from an earlier opening that were not sent are dropped.
    for (int i = 0; i < 5; ++i) host.setDryContactMapEdit(i, host.dryContactMap(i));
    // Over TCP both buttons start disabled; ticking a contact then enables OK through
    // contactTicked.
    const bool serial = !host.tcpLink();
    ok_->setEnabled(serial);
    reread_->setEnabled(serial);

    // Connected after the tabs are added: the first addTab emits currentChanged, and tabChanged
    // would then run while ok_ and reread_ are still null and would also change the polling state.
    connect(pages_, &QTabWidget::currentChanged, this, &TfrmAlarmDefine::tabChanged);
    connect(ok_, &QPushButton::clicked, this, &TfrmAlarmDefine::okClicked);
    connect(reread_, &QPushButton::clicked, this, &TfrmAlarmDefine::rereadClicked);
    connect(exit_, &QPushButton::clicked, this, &TfrmAlarmDefine::exitClicked);
}

// The snapshot numbers contacts from 1, the arrays from 0. A contact without a record gets an
// empty name. Text typed but not sent is lost, since tabChanged calls this on each return to the
// page.
void TfrmAlarmDefine::fillDryContactPage() {
    const auto& snap = host().snapshot();
    for (int i = 0; i < 5; ++i) {
        const auto* record = snap.dryContact(i + 1);
        names_[i]->setText(record ? QString::fromStdString(record->Name()) : QString());
        states_[i]->setCurrentIndex(static_cast<int>(forms::contactStateOf(snap, i + 1)));
    }
}

void TfrmAlarmDefine::tabChanged(int index) {
    const bool tcp = host().tcpLink();
    if (index == kDryPageIndex) {
        ok_->setEnabled(!tcp);
        reread_->setEnabled(true);
        fillDryContactPage();
    } else {
        ok_->setEnabled(true);
        reread_->setEnabled(false);
        const auto& snap = host().snapshot();
        for (int g = 0; g < 5; ++g) {
            // Register kAlarmsInUseBase + g is the mask of group g. With a mask of 5 (binary 101)
            // the items for bits 0 and 2 are checked and the others are cleared.
            const int mask = snap.reg(forms::kAlarmsInUseBase + g);
            for (int r = 0; r < lists_[g]->count(); ++r) {
                QListWidgetItem* item = lists_[g]->item(r);
                const int bit = item->data(Qt::UserRole).toInt();
                item->setCheckState((mask >> bit) & 1 ? Qt::Checked : Qt::Unchecked);
            }
        }
    }
    // A change of tab pauses polling; over TCP the poll goes on.
    if (tcp) {
        host().resumePolling();
    } else {
        host().pausePolling();
    }
}

// Keeps at most one contact ticked while still allowing none, which an exclusive button group
// would not. Unticking the others emits toggled(false), which comes back here and ends at the
// first return.
void TfrmAlarmDefine::contactTicked(int index, bool checked) {
    if (!checked) return;
    for (int i = 0; i < 5; ++i) {
        if (i != index) ticks_[i]->setChecked(false);
    }
    ok_->setEnabled(true);
}

void TfrmAlarmDefine::okClicked() {
    if (pages_->currentIndex() != kDryPageIndex) {
        std::array<std::uint16_t, 5> masks{};
        for (int g = 0; g < 5; ++g) {
            for (int r = 0; r < lists_[g]->count(); ++r) {
                QListWidgetItem* item = lists_[g]->item(r);
                if (item->checkState() == Qt::Checked) {
                    // Bits 0 and 3 checked give 0x0001 | 0x0008 = 0x0009; a group with nothing
                    // checked keeps the mask 0.
                    masks[g] |= static_cast<std::uint16_t>(1u << item->data(Qt::UserRole).toInt());
                }
            }
        }
        sendBatch(forms::buildAlarmsInUseBatch(masks));
        return;
    }
    // Stays -1 when no contact is ticked, and then nothing is sent.
    int contact = -1;
    for (int i = 0; i < 5; ++i) {
        if (ticks_[i]->isChecked()) contact = i;
    }
    if (contact < 0) return;
    device::DryContactMap map;
    for (const auto& a : host().dryContactMapEdit(contact)) map.alarms.push_back({a.group, a.bit});
    auto frame = forms::buildDryContactFrame(contact + 1, states_[contact]->currentIndex(),
                                             names_[contact]->text().toStdString(), map);
    // On an error the tick stays on, so the entry can be corrected and OK pressed again. Once a
    // frame exists the ticks are cleared, and the next write needs a new one.
    if (!frame) {
        showConversionError(frame.error());
        return;
    }
    for (QCheckBox* t : ticks_) t->setChecked(false);
    // Over TCP a poll sent meanwhile would take the reply's transaction slot.
    if (host().tcpLink()) {
        host().pausePolling();
        tcpBlockPending_ = true;
    }
    sendBlock(frame.value());
}

// Resumes on failure as well as success, or a failed write would leave polling paused. Results of
// other writes change nothing, because only the TCP branch of okClicked sets the flag.
void TfrmAlarmDefine::onWriteResult(bool) {
    if (tcpBlockPending_) {
        tcpBlockPending_ = false;
        host().resumePolling();
    }
}

// Locks the buttons, exit included, while the contacts are read again. The listener calls move the
// gauge, and onRereadDone is the only place that enables exit again.
void TfrmAlarmDefine::rereadClicked() {
    reread_->setEnabled(false);
    ok_->setEnabled(false);
    exit_->setEnabled(false);
    gauge_->setValue(0);
    gauge_->setVisible(true);
    host().startDryContactReread();
}

void TfrmAlarmDefine::onRereadProgress(int percent) { gauge_->setValue(percent); }

void TfrmAlarmDefine::onRereadDone() {
    gauge_->setVisible(false);
    reread_->setEnabled(true);
    ok_->setEnabled(true);
    exit_->setEnabled(true);
}

// open() returns at once, so the child lives on the heap and deletes itself on closing. It shares
// this dialog's host, where okClicked later looks up the mapping for the contact.
void TfrmAlarmDefine::mappingClicked(int index) {
    auto* define = new TfrmDefine(host(), index, this);
    define->setAttribute(Qt::WA_DeleteOnClose);
    define->open();
}

}  // namespace mvr::gui

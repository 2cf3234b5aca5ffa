/*
 * Two modal dialogs show the alarms mapped to one dry contact as five lists with check boxes. Both
 * use DryContactListsWidget, which turns ticks into rows and back; a row's position is the alarm's
 * index in the catalogue, so the lists must not be sorted or filtered. TForm1 is handed a finished
 * map and reads nothing back. TfrmDefine fetches the map from the host and, on saving, builds a
 * new one from the ticks.
 */
#include "gui/views/dry_contact_windows.h"

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "core/device/alarm_catalogue.h"
#include "gui/dialogs/dialog_host.h"

namespace mvr::gui {

namespace {

constexpr const char* kStatusCaption = "경보접점 알람상태 ";
constexpr const char* kDefineCaption = "경보접점 알람설정 ";
constexpr const char* kGroupTitle = "경보 ";
constexpr const char* kExitText = "나가기 ";
constexpr const char* kSaveText = "저장 ";
// One index picks the list name, the heading and the alarm group, so this order has to match
// kAlarmListHeadings and kGroups.
constexpr std::array<const char*, 5> kListNames = {"CkListBox_AC", "CkListBox_DC", "CkListBox_Batt",
                                                   "CkListBox_Env", "CkListBox_Rect"};

// The host and the display code use separate map types with the same group and bit pairs. This and
// toForms copy them in order; an empty map stays empty.
device::DryContactMap toDevice(const forms::AlarmMap& map) {
    device::DryContactMap out;
    for (const forms::MappedAlarm& a : map) out.alarms.push_back({a.group, a.bit});
    return out;
}

forms::AlarmMap toForms(const device::DryContactMap& map) {
    forms::AlarmMap out;
    for (const device::MappedAlarm& a : map.alarms) out.push_back({a.group, a.bit});
    return out;
}

QLabel* addTitle(QDialog* dialog, int contact) {
    auto* title = new QLabel(QString::fromStdString(device::DryContactTitle(contact)), dialog);
    title->setObjectName("Label1");
    QFont f("Verdana", 12);
    f.setBold(true);
    title->setFont(f);
    title->setGeometry(16, 8, 400, 26);
    return title;
}

QPushButton* addButton(QDialog* dialog, const char* text, int x, int y) {
    auto* button = new QPushButton(text, dialog);
    button->setGeometry(x, y, 96, 28);
    return button;
}

}  // namespace

DryContactListsWidget::DryContactListsWidget(int listWidth, QWidget* parent) : QWidget(parent) {
    auto* group = new QGroupBox(kGroupTitle, this);
    constexpr int kGap = 8;
    constexpr int kListHeight = 180;
    // Five lists with a gap before, between and after them: a list width of 164 gives 5 * 164 + 6
    // * 8 = 868, which fills the 884 wide dialog with 8 left on each side.
    group->setGeometry(0, 0, 5 * listWidth + 6 * kGap, kListHeight + 48);
    setFixedSize(group->size());
    for (int g = 0; g < 5; ++g) {
        const int x = kGap + g * (listWidth + kGap);
        auto* heading = new QLabel(device::kAlarmListHeadings[g], group);
        heading->setGeometry(x, 20, listWidth, 18);
        lists_[g] = new QListWidget(group);
        lists_[g]->setObjectName(kListNames[g]);
        lists_[g]->setGeometry(x, 40, listWidth, kListHeight);
        lists_[g]->setFont(QFont("Verdana", 8));
        const device::AlarmGroup alarmGroup = device::AlarmCatalogue::kGroups[g];
        // highestIndex is the last valid index, not a count, hence the <=. Names are passed with
        // their length, so they need no terminating null.
        for (int n = 0; n <= device::AlarmCatalogue::highestIndex(alarmGroup); ++n) {
            auto* item = new QListWidgetItem(
                QString::fromUtf8(device::AlarmCatalogue::name(alarmGroup, n).data(),
                                  device::AlarmCatalogue::name(alarmGroup, n).size()),
                lists_[g]);
            // Leaving out the selectable flag lets a row be ticked without being highlighted.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            // An item has no check box until a state is set, so even the unticked ones need this.
            item->setCheckState(Qt::Unchecked);
        }
    }
}

void DryContactListsWidget::setTicks(const device::AlarmTicks& ticks) {
    for (int g = 0; g < 5; ++g) {
        for (int i = 0; i < lists_[g]->count(); ++i) {
            // The size is tested before the element is read. With 3 ticks for a list of 5, rows 3
            // and 4 are cleared; ticks beyond the last row are ignored.
            const bool on = i < static_cast<int>(ticks[g].size()) && ticks[g][i];
            lists_[g]->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        }
    }
}

// Unticked rows are stored too, so an entry's position equals its row and setTicks can take the
// result as it is.
device::AlarmTicks DryContactListsWidget::ticks() const {
    device::AlarmTicks ticks;
    for (int g = 0; g < 5; ++g) {
        for (int i = 0; i < lists_[g]->count(); ++i) {
            ticks[g].push_back(lists_[g]->item(i)->checkState() == Qt::Checked);
        }
    }
    return ticks;
}

TForm1::TForm1(int contact, const device::DryContactMap& map, std::function<void()> onExit,
               QWidget* parent)
    : QDialog(parent), onExit_(std::move(onExit)) {
    setObjectName("TForm1");
    setWindowTitle(kStatusCaption);
    setFixedSize(884, 318);
    setModal(true);
    addTitle(this, contact);
    lists_ = new DryContactListsWidget(164, this);
    lists_->move(8, 40);
    lists_->setTicks(device::TicksFromMap(map));
    QPushButton* exit = addButton(this, kExitText, 884 - 112, 318 - 40);
    connect(exit, &QPushButton::clicked, this, &TForm1::exitClicked);
}

// The callback runs first, while the dialog is still open; an empty one is skipped.
void TForm1::exitClicked() {
    if (onExit_) onExit_();
    accept();
}

TfrmDefine::TfrmDefine(DialogHost& host, int contact, QWidget* parent)
    : QDialog(parent), host_(host), contact_(contact) {
    setObjectName("TfrmDefine");
    setWindowTitle(kDefineCaption);
    setFixedSize(924, 313);
    setModal(true);
    addTitle(this, contact);
    lists_ = new DryContactListsWidget(172, this);
    lists_->move(8, 40);
    const forms::AlarmMap map = host_.dryContactMap(contact_);
    // The host's edit starts as the present map, before anything is ticked. Leaving by the exit
    // button keeps it so, since the ticks reach the host only through saveClicked.
    host_.setDryContactMapEdit(contact_, map);
    lists_->setTicks(device::TicksFromMap(toDevice(map)));
    save_ = addButton(this, kSaveText, 924 - 216, 313 - 40);
    // The link is asked once, while the dialog is being built; with a TCP link the map can be
    // viewed but not saved.
    save_->setEnabled(!host_.tcpLink());
    QPushButton* exit = addButton(this, kExitText, 924 - 112, 313 - 40);
    connect(save_, &QPushButton::clicked, this, &TfrmDefine::saveClicked);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmDefine::saveClicked() {
    // The map is rebuilt from all five lists and replaces the edit as a whole, so an alarm whose
    // tick was removed drops out.
    host_.setDryContactMapEdit(contact_, toForms(device::MapFromTicks(lists_->ticks())));
    accept();
}

}  // namespace mvr::gui

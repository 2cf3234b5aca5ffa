/*
 * Feeds one device snapshot to the alarm tree, plant diagram, alarm list and contact group, and
 * opens the windows behind their clickable parts. The parts stay hidden until the first showStatus
 * call, which also starts the alarm list timer. From then on two timers reread the snapshot
 * between status blocks, one for the alarm views and one for the flow lines. A shared stale flag
 * greys the parts and holds the flow still until the next showStatus clears it.
 */
#include "gui/views/information_page.h"

#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

#include "core/device/register_map.h"
#include "gui/views/alarm_tree_view.h"
#include "gui/views/bql_count_dialogs.h"
#include "gui/views/dry_contact_group.h"
#include "gui/views/dry_contact_windows.h"
#include "gui/views/plant_diagram.h"

namespace mvr::gui {

namespace {

constexpr const char* kCellGroupTitle = "축전지 셀 전압 ";

// FlatGroupBox_BMS1: a click anywhere on the group opens the wiring picture.
class CellGroup final : public QGroupBox {
public:
    CellGroup(std::function<void()> onClick, QWidget* parent)
        : QGroupBox(kCellGroupTitle, parent), onClick_(std::move(onClick)) {
        setObjectName("FlatGroupBox_BMS1");
        // The four captions sit 20 px apart, at y = 24, 44, 64 and 84, inside the 110 px height
        // the page gives the group.
        for (int n = 1; n <= 4; ++n) {
            auto* label = new QLabel(QString("#%1 : ").arg(n), this);
            label->move(10, 4 + n * 20);
        }
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && onClick_) onClick_();
        QGroupBox::mouseReleaseEvent(event);
    }

private:
    std::function<void()> onClick_;
};

// The dialog must come from new, because it deletes itself on closing. The call returns at once,
// so callers must not keep the pointer.
void open(QDialog* dialog) {
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

}  // namespace

InformationPage::InformationPage(const device::DeviceSnapshot& snapshot, ViewHooks hooks,
                                 QWidget* parent)
    : QWidget(parent), snapshot_(snapshot), hooks_(std::move(hooks)) {
    setObjectName("GroupBox1");
    setMinimumSize(kWidth, kHeight);

    tree_ = new AlarmTreeView("TreeViewM", QSize(254, 490), device::AlarmTreeColour, this);
    tree_->move(4, 4);
    diagram_ = new PlantDiagram(this);
    diagram_->move(264, 4);
    // The rule ignores its argument and gives the no-alarm colour until a tick delivers a list and
    // replaces it.
    list_ = new AlarmTreeView(
        "TreeViewM1", QSize(378, 193), [](int) { return device::AlarmListColour(false); }, this);
    list_->move(264, 303);
    dry_ = new DryContactGroup(this);
    dry_->move(648, 303);

    // Lies outside the page, as it lies outside the window's client area.
    cellPanel_ = new QWidget(this);
    cellPanel_->setObjectName("CellPanel");
    cellPanel_->setGeometry(kWidth + 10, 0, 150, 110);
    auto* cells = new CellGroup([this] { openCellForm(); }, cellPanel_);
    cells->setGeometry(0, 0, 150, 110);
    cellPanel_->hide();

    // Hidden until the first status block has been displayed.
    for (QWidget* w : std::initializer_list<QWidget*>{tree_, diagram_, list_, dry_}) w->hide();

    timer3_ = new QTimer(this);
    timer3_->setObjectName("Timer3");
    timer3_->setInterval(2000);
    connect(timer3_, &QTimer::timeout, this, &InformationPage::alarmListTick);

    timer4_ = new QTimer(this);
    timer4_->setObjectName("Timer4");
    // Qt's default coarse timer may drift by about 5%; the precise type keeps the 100 ms steps
    // even.
    timer4_->setTimerType(Qt::PreciseTimer);
    timer4_->setInterval(100);
    connect(timer4_, &QTimer::timeout, this, &InformationPage::flowTick);
    timer4_->start();

    connect(dry_, &DryContactGroup::contactClicked, this, &InformationPage::openDryContactStatus);
    connect(diagram_, &PlantDiagram::acCountClicked, this, &InformationPage::openAcCount);
    connect(diagram_, &PlantDiagram::opCountClicked, this, &InformationPage::openBattCount);
}

device::StatusDisplay InformationPage::showStatus() {
    // Without a userLevel hook the display is built for level 0.
    const int level = hooks_.userLevel ? hooks_.userLevel() : 0;
    const device::StatusDisplay display = device::StatusBlockDisplay(snapshot_, level);
    show();
    // statusBlock comes first in the condition so that it sees every status block, even while
    // there is no tree to show.
    if (alarmViews_.statusBlock(snapshot_) && alarmViews_.tree()) {
        tree_->showTree(*alarmViews_.tree());
    }
    for (QWidget* w : std::initializer_list<QWidget*>{tree_, diagram_, list_, dry_}) w->show();
    if (!timer3_->isActive()) timer3_->start();
    if (!timer4_->isActive()) timer4_->start();
    diagram_->showStatus(display);
    dry_->showContacts(display.dryContacts);
    // The diagram has already dropped its own stale state inside its showStatus; the flag and the
    // two alarm views are reset here.
    stale_ = false;
    tree_->setStale(false);
    list_->setStale(false);
    return display;
}

void InformationPage::setStale(bool stale) {
    stale_ = stale;
    diagram_->setStale(stale);
    dry_->setStale(stale);
    tree_->setStale(stale);
    list_->setStale(stale);
}

void InformationPage::toggleCountGroup() { diagram_->toggleCountGroup(); }

void InformationPage::alarmListTick() {
    if (!alarmViews_.timer3(snapshot_)) return;
    if (alarmViews_.tree()) tree_->showTree(*alarmViews_.tree());
    if (alarmViews_.list()) {
        const bool inAlarm = alarmViews_.listInAlarm();
        // inAlarm is captured by value because the view keeps the rule after this tick has
        // returned.
        list_->setColourRule([inAlarm](int) { return device::AlarmListColour(inAlarm); });
        list_->showTree(*alarmViews_.list());
    }
    // This timer keeps running while values are stale, so views refilled above are marked stale
    // again.
    if (stale_) {
        tree_->setStale(true);
        list_->setStale(true);
    }
}

void InformationPage::flowTick() {
    // Old values would animate a flow nobody has measured: hold it still.
    if (stale_) return;
    // The battery current is passed as its unsigned 16-bit pattern: -1 would arrive as 65535.
    diagram_->showFlow(
        flow_.tick(snapshot_.reg(device::reg::kAcVoltage), snapshot_.reg(device::reg::kLoadCurrent),
                   static_cast<std::uint16_t>(snapshot_.reg(device::reg::kBatteryCurrent))));
}

void InformationPage::openDryContactStatus(int contact) {
    // Contacts count from 0 here but from 1 in the snapshot, so contact 2 looks up map 3. A null
    // result opens the window with a default-constructed map.
    const device::DryContactMap* map = snapshot_.dryContactMap(contact + 1);
    auto* dialog = new TForm1(contact, map ? *map : device::DryContactMap{},
                              hooks_.dryContactWindowClosed, window());
    open(dialog);
}

void InformationPage::openAcCount() {
    // The hook is optional and runs before the dialog is constructed.
    if (hooks_.counterDialogOpened) hooks_.counterDialogOpened();
    open(new TfrmAC_Count(snapshot_, hooks_, window()));
}

void InformationPage::openBattCount() {
    if (hooks_.counterDialogOpened) hooks_.counterDialogOpened();
    open(new TfrmBatt_Count(snapshot_, hooks_, window()));
}

void InformationPage::openCellForm() { open(new TCell_Form(window())); }

}  // namespace mvr::gui

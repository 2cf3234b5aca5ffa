/*
 * Shows one list of checkable alarms per group and submits the checked ones as one mask byte per
 * group. The constructor fills the lists from the alarm catalogue and ticks them from the enable
 * words of the engine's last status. applySettings() reads the ticks back from the same lists,
 * which lists_ keeps in group order. The engine is held by reference and must outlive the dialog.
 */
#include "gui/udptool/alarm_define_form.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/device/alarm_catalogue.h"
#include "core/udp/settings_payloads.h"
#include "gui/udptool/dialog_frame.h"

namespace mvr::gui::udptool {
namespace {
const char* const kCaption = "알람 설정 ";
const char* const kGroupCaptions[] = {"AC Alarm", "DC Alarm", "BATT Alarm", "ENV Alarm",
                                      "RECT Alarm"};
const char* const kListNames[] = {"clbAC", "clbDC", "clbBATT", "clbENV", "clbRECT"};
}  // namespace

TfrmAlarmDefine::TfrmAlarmDefine(mvr::udp::UdpEngine& engine, QWidget* parent)
    : QDialog(parent), engine_(engine) {
    using mvr::device::AlarmCatalogue;
    InitDialog(this, "frmAlarmDefine", kCaption);
    auto* outer = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    const auto& status = engine_.lastStatus();
    // g also indexes the captions, the list names and lists_, which hold five entries each, so
    // kGroupCount must not exceed five.
    for (int g = 0; g < AlarmCatalogue::kGroupCount; ++g) {
        auto* box = new QGroupBox(QString::fromLatin1(kGroupCaptions[g]), this);
        auto* list = new QListWidget(box);
        list->setObjectName(kListNames[g]);
        list->setMinimumWidth(190);
        list->setFixedHeight(118);
        const auto group = AlarmCatalogue::kGroups[static_cast<std::size_t>(g)];
        // Enable words G0..G4 of the last status reply.
        const unsigned enabled = status ? status->settings[static_cast<std::size_t>(g)] : 0;
        // With no status yet the enable word is 0 and every row starts unchecked.
        for (const auto& alarm : AlarmCatalogue::ofGroup(group)) {
            auto* item = new QListWidgetItem(
                QString::fromUtf8(alarm.name.data(), static_cast<int>(alarm.name.size())), list);
            // Replaces the default item flags, so a row can be ticked but not selected or dragged.
            item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
            // An enable word of 0x05, for example, ticks the alarms with bit 0 and bit 2.
            item->setCheckState((enabled >> alarm.bit) & 1u ? Qt::Checked : Qt::Unchecked);
        }
        (new QVBoxLayout(box))->addWidget(list);
        lists_[static_cast<std::size_t>(g)] = list;
        row->addWidget(box);
    }
    outer->addLayout(row);
    const auto buttons = AddSetExitButtons(this, outer);
    setButton_ = buttons.set;
    exitButton_ = buttons.exit;

    connect(setButton_, &QPushButton::clicked, this, &TfrmAlarmDefine::applySettings);
}

void TfrmAlarmDefine::applySettings() {
    std::array<std::uint8_t, 5> masks{};
    for (std::size_t g = 0; g < lists_.size(); ++g) {
        for (int i = 0; i < lists_[g]->count(); ++i)
            if (lists_[g]->item(i)->checkState() == Qt::Checked)
                masks[g] = static_cast<std::uint8_t>(masks[g] | (1u << i));
    }
    // Sends all five groups whether or not a tick changed; a group with nothing checked goes out
    // as 0.
    engine_.submitSettings(mvr::udp::SettingsKind::Alarm, mvr::udp::BuildAlarmPayload(masks));
}

}  // namespace mvr::gui::udptool

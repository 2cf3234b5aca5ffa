#pragma once
// TfrmAlarmDefine "알람 설정 ": which alarms of each group are in use.
#include <QDialog>
#include <array>

#include "core/udp/udp_engine.h"

class QListWidget;
class QPushButton;

namespace mvr::gui::udptool {

class TfrmAlarmDefine final : public QDialog {
    Q_OBJECT
public:
    TfrmAlarmDefine(mvr::udp::UdpEngine& engine, QWidget* parent = nullptr);
    TfrmAlarmDefine(const TfrmAlarmDefine&) = delete;
    TfrmAlarmDefine& operator=(const TfrmAlarmDefine&) = delete;

    void applySettings();  // "설정 ": always sends
    QListWidget* list(int group) const { return lists_[static_cast<std::size_t>(group)]; }

private:
    mvr::udp::UdpEngine& engine_;
    std::array<QListWidget*, 5> lists_{};
    QPushButton* setButton_ = nullptr;
    QPushButton* exitButton_ = nullptr;
};

}  // namespace mvr::gui::udptool

#pragma once
// FlatGroupBoxDry "Dry Contact Alarm": five rows of a normal lamp, an alarm lamp
// in the same place and a clickable name label.
#include <QGroupBox>
#include <array>

#include "core/device/display/status_display.h"

class QLabel;

namespace mvr::gui {

class ClickableLabel;

class DryContactGroup final : public QGroupBox {
    Q_OBJECT
public:
    static constexpr int kWidth = 169;
    static constexpr int kHeight = 193;

    explicit DryContactGroup(QWidget* parent = nullptr);
    DryContactGroup(const DryContactGroup&) = delete;
    DryContactGroup& operator=(const DryContactGroup&) = delete;

    void showContacts(const std::array<device::DryContactLamp, 5>& lamps);
    void setStale(bool stale);

signals:
    void contactClicked(int contact);  // 0-4

private:
    std::array<QLabel*, 5> normal_{};
    std::array<QLabel*, 5> alarm_{};
    std::array<ClickableLabel*, 5> labels_{};
};

}  // namespace mvr::gui

#pragma once
// What every settings dialog of the UDP tool shares: its name, caption and font,
// and the "설정 " / "나가기 " row at its foot.
#include <QDialog>

class QBoxLayout;
class QPushButton;

namespace mvr::gui::udptool {

void InitDialog(QDialog* dialog, const char* objectName, const char* caption);

struct SetExitButtons {
    QPushButton* set = nullptr;   // btnSet "설정 "
    QPushButton* exit = nullptr;  // btnExit "나가기 ": rejects the dialog
};
// Right-aligned at the end of `outer`.
SetExitButtons AddSetExitButtons(QDialog* dialog, QBoxLayout* outer);

}  // namespace mvr::gui::udptool

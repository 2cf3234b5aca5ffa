#pragma once
// TfrmRect "정류유니트 관리 ": the two rectifier units, refreshed on every
// function-0x44 reply while the window is open (PollState 12).
#include <QDialog>

#include "core/device/device_snapshot.h"
#include "gui/views/view_hooks.h"

class QTableWidget;

namespace mvr::gui {

class TfrmRect final : public QDialog {
    Q_OBJECT
public:
    // Clears rows 1 and 2 and runs hooks.rectifierWindowOpened; show it with open().
    explicit TfrmRect(ViewHooks hooks, QWidget* parent = nullptr);
    TfrmRect(const TfrmRect&) = delete;
    TfrmRect& operator=(const TfrmRect&) = delete;

    // FillRectifierGrid: after each decoded function-0x44 reply.
    void showRectifiers(const device::DeviceSnapshot& snapshot);
    QTableWidget* grid() const { return grid_; }

protected:
    void done(int result) override;

private:
    ViewHooks hooks_;
    QTableWidget* grid_ = nullptr;
    bool closed_ = false;
};

}  // namespace mvr::gui

#pragma once
// TOutMessage "주의 ": confirms a disconnect or a logout.
#include <QDialog>

#include "core/app/menu_rules.h"

class QPushButton;

namespace mvr::gui {

class MainWindowHost;

class TOutMessage final : public QDialog {
    Q_OBJECT
public:
    // Stops the poll timer; show it with open().
    TOutMessage(MainWindowHost& host, app::CloseMode mode, QWidget* parent = nullptr);
    TOutMessage(const TOutMessage&) = delete;
    TOutMessage& operator=(const TOutMessage&) = delete;

    app::CloseMode mode() const { return mode_; }

protected:
    void done(int result) override;

private:
    void onYes();

    MainWindowHost& host_;
    app::CloseMode mode_;
    bool confirmed_ = false;
    bool finished_ = false;
};

}  // namespace mvr::gui

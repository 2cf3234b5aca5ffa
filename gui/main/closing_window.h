#pragma once
// TfrmMsg: shown (not modal) while the program shuts a TCP link down.
#include <QWidget>

class QProgressBar;
class QTimer;

namespace mvr::gui {

class TfrmMsg final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTickMs = 300;

    explicit TfrmMsg(QWidget* parent = nullptr);
    TfrmMsg(const TfrmMsg&) = delete;
    TfrmMsg& operator=(const TfrmMsg&) = delete;

    // Counter to 0, timer on, shown.
    void start();
    int ticks() const { return ticks_; }

private:
    void tick();

    QProgressBar* bar_ = nullptr;
    QTimer* timer_ = nullptr;
    int ticks_ = 0;
};

}  // namespace mvr::gui

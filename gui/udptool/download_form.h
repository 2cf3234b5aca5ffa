#pragma once
// TfrmDownload "프로그램 업데이트": loads a firmware image and sends it to the
// controller.  The exchange itself is the engine's FirmwareUpdate; this window
// shows its log, gauge and status and runs its two timers.
#include <QDialog>

#include "core/udp/firmware_update.h"
#include "core/udp/udp_engine.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace mvr::gui::udptool {

class TfrmDownload final : public QDialog, public mvr::udp::FirmwarePort {
    Q_OBJECT
public:
    TfrmDownload(mvr::udp::UdpEngine& engine, int retryMs, QWidget* parent = nullptr);
    ~TfrmDownload() override;
    TfrmDownload(const TfrmDownload&) = delete;
    TfrmDownload& operator=(const TfrmDownload&) = delete;

    // "파일 열기" with the file already chosen (the file dialog ends here).
    bool openImageFile(const QString& path);
    void startUpdate();  // "update"
    mvr::udp::FirmwareUpdate& update() { return *update_; }

    // FirmwarePort
    void logLine(const std::string& line) override;
    void setGauge(int percent) override;
    void setStatusLabel(const std::string& text) override;
    void setRetryTimer(bool running) override;
    void setFlashTimer(bool running) override;
    void showError(const std::string& text) override;
    std::string timeText() override;

protected:
    void done(int result) override;

private:
    void chooseFile();
    void finishFileChoice();

    mvr::udp::UdpEngine& engine_;
    mvr::udp::FirmwareUpdate* update_ = nullptr;
    bool closed_ = false;

    QPushButton* bbtnFileOpen_ = nullptr;
    QPushButton* bbtnDownload_ = nullptr;
    QPushButton* bbtnExit_ = nullptr;
    QPlainTextEdit* mmFile_ = nullptr;
    QLabel* lblDataLen_ = nullptr;
    QProgressBar* gauge_ = nullptr;
    QLabel* lbDonwST_ = nullptr;
    QPlainTextEdit* memo3_ = nullptr;
    QTimer* timer1_ = nullptr;
    QTimer* timer2_ = nullptr;
};

}  // namespace mvr::gui::udptool

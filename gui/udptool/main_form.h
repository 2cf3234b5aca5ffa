#pragma once
// TMain_Form of MVR-2700_UDP: the top bar (login, PC address, connect,
// controller address, function buttons), the status tab, the two trace memos
// and the status bar.  It owns the UDP link, the engine and Timer1, and shows
// what the engine decides.
#include <QElapsedTimer>
#include <QFont>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <memory>

#include "core/udp/udp_engine.h"
#include "gui/history/history_source.h"
#include "gui/history/history_viewer.h"
#include "gui/instruments/tapped_links.h"
#include "gui/instruments/traffic_tap.h"
#include "gui/instruments/trend_tab.h"
#include "gui/udptool/download_form.h"
#include "gui/udptool/trace_memo.h"
#include "platform/accounts.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTabWidget;
class QTimer;
class QWidget;

namespace mvr::platform {
class AccountStore;
class UdpLink;
class UdpHost;
class UdpToolSettings;
}  // namespace mvr::platform

namespace mvr::gui::udptool {

class StatusPage;

class TMain_Form final : public QMainWindow,
                         public mvr::udp::UdpUiPort,
                         public mvr::gui::HistorySource {
    Q_OBJECT
public:
    // The program makes a first start's account hashes in the background, so
    // that the window shows at once; tests keep the default (ready at once).
    explicit TMain_Form(mvr::platform::UdpToolSettings& settings, QWidget* parent = nullptr,
                        mvr::platform::AccountStore::Defaults accountDefaults =
                            mvr::platform::AccountStore::Defaults::Wait);
    ~TMain_Form() override;
    TMain_Form(const TMain_Form&) = delete;
    TMain_Form& operator=(const TMain_Form&) = delete;

    // --- what the buttons do ----------------------------------------------
    void openLogin();        // Log_In
    void unlock();           // a successful login
    void readPcAddresses();  // IP_Read
    void choosePcAddress(int index);
    void toggleConnect();       // btnConnect
    void openIpSetting();       // btnIPSet
    void openAclSetting();      // btnACLSet
    void openAlarmSetting();    // btnAlarmSet
    void openPointSetting();    // btnSetting
    void openAlarmLog();        // btnAlarmLog
    void openFirmwareUpdate();  // bbtnDownload "FW update"

    mvr::udp::UdpEngine& engine() { return *engine_; }
    mvr::platform::UdpLink& link() { return *link_; }
    mvr::platform::AccountStore& accounts() { return *accounts_; }
    // Built once the window has been painted (it is hidden until the login)
    // or when first needed, as here.
    StatusPage* statusPage() const;
    bool statusPageBuilt() const { return statusPage_ != nullptr; }
    QString PcAddress() const { return pcAddress_; }
    bool isUnlocked() const { return unlocked_; }
    mvr::gui::TfrmHistory* historyViewer() const { return viewer_; }
    TfrmDownload* downloadWindow() const { return download_; }
    // Every information message shown, in order.
    const QStringList& informationShown() const { return information_; }
    quint16 testStartCode() const { return testStartCode_; }

    // --- UdpUiPort ----------------------------------------------------------
    void traceSent(const std::string& line) override;
    void traceReceived(const std::string& line) override;
    void clearTraces() override;
    void consoleLine(const std::string& line) override;
    void showInformation(const std::string& text) override;
    // The fixed text, and under it the system's reason.
    void showInformation(const std::string& text, const QString& detail);
    void statusDecoded(const mvr::udp::StatusPage& page) override;
    void staleChanged(bool stale, const std::string& text) override;
    void setSchedulerInterval(int ms) override;
    void setSchedulerEnabled(bool enabled) override;
    void logCountArrived(int total) override;
    void logProgress(int percent, int total) override;
    void logRecord(int row, const std::vector<std::string>& cells) override;
    void logRecordsArriving() override;
    void logComplete(const std::string& message) override;
    void logEmpty(const std::string& message) override;

    // --- HistorySource ------------------------------------------------------
    void startTransfer() override;
    void stopTransfer() override;
    void viewerClosed(bool closeButton) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildWindow();
    void buildStatusPage();
    // The page's natural size as the last start noted it beside the settings
    // file, when nothing it depends on has changed since; else invalid.
    QSize notedPageSize() const;
    void notePageSize(QSize size) const;
    void setLinkControlsVisible(bool visible);
    void setFunctionButtonsEnabled(bool enabled);
    void writePcIpLabel();
    void fitSplit();
    void connectLink();
    void disconnectLink();
    void onDatagram(std::span<const std::uint8_t> datagram);
    void onStaleTimer();
    // The dialog closes: polling resumes.
    void watchDialog(QWidget* dialog);
    template <class Dialog, class... Extra>
    void openSettingsDialog(Extra... extra);

    mvr::platform::UdpToolSettings& settings_;
    std::unique_ptr<mvr::platform::AccountStore> accounts_;
    mvr::platform::UdpLink* link_ = nullptr;
    // Every datagram both ways, for the traffic monitor; before the engine, which uses it.
    mvr::gui::TrafficTap tap_{mvr::gui::TrafficTap::Tool::Udp};
    mvr::gui::TapOnLinks tapOnLinks_{tap_};
    mvr::platform::UdpHost* udpHost_ = nullptr;
    std::unique_ptr<mvr::udp::UdpEngine> engine_;
    mvr::gui::TrendTab* trend_ = nullptr;
    QString pcAddress_;
    bool unlocked_ = false;
    quint16 testStartCode_ = 0;
    int retryMs_ = 1000;
    QStringList information_;

    QPushButton* logInButton_ = nullptr;
    QLabel* pcSelectLabel_ = nullptr;
    QComboBox* pcAddressBox_ = nullptr;
    QPushButton* readAddressesButton_ = nullptr;
    QPushButton* connectButton_ = nullptr;
    QLabel* controllerIpLabel_ = nullptr;
    QLineEdit* controllerIpEdit_ = nullptr;
    QLabel* pcIpLabel_ = nullptr;
    QLabel* connectLamp_ = nullptr;
    QPushButton* exitButton_ = nullptr;
    QList<QPushButton*> functionButtons_;
    QSplitter* split_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    StatusPage* statusPage_ = nullptr;
    QScrollArea* statusScroll_ = nullptr;
    bool statusPageQueued_ = false;
    QWidget* tracePanel_ = nullptr;
    QPlainTextEdit* sentTrace_ = nullptr;
    QPlainTextEdit* receivedTrace_ = nullptr;
    // A request's line waits for its answer, a few milliseconds, or for the
    // timer when none comes: both memos then repaint in one go.
    QStringList unshownSent_;
    QTimer* sentTraceTimer_ = nullptr;
    void showSentLines();
    QLabel* linkStatus_ = nullptr;
    QLabel* staleStatus_ = nullptr;
    QTimer* schedulerTimer_ = nullptr;
    QTimer* staleTimer_ = nullptr;
    QTimer* logWatchdog_ = nullptr;
    QElapsedTimer sinceStaleTick_;
    QPointer<mvr::gui::TfrmHistory> viewer_;
    QPointer<TfrmDownload> download_;
};

}  // namespace mvr::gui::udptool

#pragma once
// TMain_Form: the main tool's one main window.  It runs the engine in a
// platform::SessionHost (links, timers, receive path), shows what the engine
// and the links report, mirrors the menu rules of core/app, and opens every
// other window.
#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "core/app/menu_rules.h"
#include "core/session/ui_port.h"
#include "gui/instruments/tapped_links.h"
#include "gui/instruments/traffic_tap.h"
#include "gui/main/main_window_host.h"
#include "platform/session_host.h"

class QAction;
class QLabel;
class QProgressBar;
class QTabWidget;
class QTimer;
class QFrame;

class QMenu;

namespace mvr::platform {
class Settings;
class AccountStore;
}  // namespace mvr::platform

namespace mvr::gui {

class TrendTab;

class InformationPage;
class AclPage;
class TextLogTab;
class TfrmMsg;
class TfrmHistList;
class CountHotSpot;
class LoadingPicture;
class EngineDialogHost;

class TMain_Form final : public QMainWindow, public platform::SessionView, public MainWindowHost {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 876;
    static constexpr int kClientHeight = 610;

    // Both must outlive the window.
    TMain_Form(platform::Settings& settings, platform::AccountStore& accounts,
               QWidget* parent = nullptr);
    ~TMain_Form() override;
    TMain_Form(const TMain_Form&) = delete;
    TMain_Form& operator=(const TMain_Form&) = delete;

    // The tab pages are built once the window has been painted (or when
    // first needed); tests wait for this before looking inside them.
    bool pagesBuilt() const { return information_ != nullptr; }

    // The windows that live for the run (the history legend, the closing
    // window); made once the window has been painted, or by the first need.
    void createStartupWindows();

    // Menu commands, also callable directly.
    void triggerMenu(app::MenuItem item);
    QAction* menuAction(app::MenuItem item) const;
    const app::MenuEnabling& menus() const { return menus_; }

    QString statusPanelText(int panel) const;
    // Texts of the boxes shown so far (fixed texts, errors), oldest first.
    const QStringList& shownMessages() const { return shownMessages_; }
    app::UserLevel userLevel() const { return level_; }

    // --- MainWindowHost ---
    session::Engine& engine() override { return *engine_; }
    platform::SerialLink& serialLink() override { return session_->serial(); }
    platform::TcpLink& tcpLink() override { return session_->tcp(); }
    platform::SessionHost& session() { return *session_; }
    void showMessage(MessageStyle style, const QString& text, QWidget* over) override;
    void serialLinkOpened(const QString& portName) override;
    void tcpLinkOpened(const QString& hostText) override;
    void connectDialogLeft() override;
    void linkClosed(app::CloseMode mode) override;
    void loginSucceeded(app::UserLevel level) override;
    QString defaultHostText() const override;
    quint16 defaultTcpPort() const override;
    QString configuredSerialPort() const override;
    void rememberSerialPort(const QString& devicePath) override;
    void rememberTcpHost(const QString& host, quint16 port) override;

    // --- session::UiPort ---
    void showMessage(session::MessageKind kind, const std::string& text) override;
    void statusBlockDecoded() override;
    void networkBlockDecoded() override;
    void setGauge(int percent) override;
    void setGaugeVisible(bool visible) override;
    void setLoadingPictures(bool image4Visible, bool image9Visible) override;
    void trace(const std::string& line) override;
    void setLinkIndicator(session::LinkIndicator colour) override;
    void setStale(bool stale) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildWindow();
    void buildMenus();
    // The tab pages; once, on the first need or after the first paint.
    void buildPages();
    void useBoldStatusMessages();
    void restartTenthTimers();
    void applyMenus();
    void exitProgram();
    void openHomePage();
    void updateStaleText();
    // Panel 0, the link lamps and the notes over the tab area, from the link's state.
    void showLinkState();

    platform::Settings& settings_;
    platform::AccountStore& accounts_;
    // Sees every frame before the engine does; declared first so it outlives the engine.
    TrafficTap tap_{TrafficTap::Tool::Main};
    TapOnLinks tapOnLinks_{tap_};
    platform::SessionHost* session_ = nullptr;
    session::Engine* engine_ = nullptr;
    std::unique_ptr<EngineDialogHost> dialogHost_;

    app::MenuEnabling menus_;
    app::UserLevel level_ = app::UserLevel::User;
    QAction* actions_[app::kMenuItemCount] = {};

    QTimer* staleTicker_ = nullptr;
    QElapsedTimer staleSince_;

    QTabWidget* pageControl_ = nullptr;
    InformationPage* information_ = nullptr;
    AclPage* acl_ = nullptr;
    TextLogTab* logTab_ = nullptr;
    TrendTab* trend_ = nullptr;
    // Where the ACL, log and trend pages go when they are built.
    QWidget* pageHosts_[3] = {};
    bool pagesQueued_ = false;
    QMenu* toolsMenu_ = nullptr;
    LoadingPicture* firstReadsPicture_ = nullptr;
    LoadingPicture* halfReadPicture_ = nullptr;
    QProgressBar* gauge_ = nullptr;
    QFrame* serialLampsFrame_ = nullptr;
    QLabel* txLamp_ = nullptr;
    QLabel* rxLamp_ = nullptr;
    QLabel* connectLamp_ = nullptr;
    CountHotSpot* countHotSpot_ = nullptr;
    QLabel* panels_[4] = {};
    QLabel* noLinkNote_ = nullptr;
    QString lastDateText_;
    QString lastEthernetText_;
    bool stale_ = false;
    bool serialLampsLost_ = false;
    TfrmMsg* closingWindow_ = nullptr;
    TfrmHistList* legend_ = nullptr;
    bool firstStatusShown_ = false;
    bool closing_ = false;

    QStringList shownMessages_;
};

}  // namespace mvr::gui

#include "gui/main/main_form.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <cstdio>

#include "core/app/login.h"
#include "core/app/stale_values.h"
#include "core/device/device_snapshot.h"
#include "core/device/display/status_display.h"
#include "core/session/engine.h"
#include "core/version.h"
#include "gui/common/colours.h"
#include "gui/common/error_box.h"
#include "gui/common/fonts.h"
#include "gui/common/late_tab_bar.h"
#include "gui/common/login_dialog.h"
#include "gui/common/message_box.h"
#include "gui/common/password_notice.h"
#include "gui/common/text.h"
#include "gui/common/widget_updates.h"
#include "gui/dialogs/engine_dialog_host.h"
#include "gui/dialogs/settings_dialogs.h"
#include "gui/history/hist_list.h"
#include "gui/history/text_log_tab.h"
#include "gui/instruments/instruments_menu.h"
#include "gui/instruments/trend_tab.h"
#include "gui/main/closing_window.h"
#include "gui/main/com_port_dialog.h"
#include "gui/main/history_launch.h"
#include "gui/main/loading_picture.h"
#include "gui/main/out_message.h"
#include "gui/views/acl_page.h"
#include "gui/views/count_hot_spot.h"
#include "gui/views/information_page.h"
#include "gui/views/rect_window.h"
#include "platform/accounts.h"
#include "platform/serial_link.h"
#include "platform/session_host.h"
#include "platform/settings.h"
#include "platform/tcp_link.h"

namespace mvr::gui {

namespace {
using app::MenuItem;
using platform::SettingKey;

// The caption ends with the release that --version prints too.
const char* const kCaptionName = "MVR-2700 ";
const char* const kTabInformation = "Information";
const char* const kTabAcl = "ACL ";
const char* const kTabLog = "Log";
const char* const kTx = "TX";
const char* const kRx = "RX";
const char* const kConnect = "Connect";
const char* const kMessageTitle = "MVR-2700";
const char* const kNoLinkNote =
    "Not connected.\n\n접속  >  연결하기  to read the controller again.";
const char* const kNoLinkNoteLoggedOut =
    "Not connected.\n\nLog in, then  접속  >  연결하기  to read the controller again.";
const char* const kReadingNote = "Reading controller information ...";
const char* const kConnectHint = "접속  >  연결하기";
const char* const kBadHomePage = "The home page setting is not an http or https address: %1";
constexpr int kPanelWidths[4] = {280, 120, 120, 50};

void setLamp(QLabel* lamp, const QColor& colour) {
    setStyleSheetIfChanged(lamp, colours::background(colour) +
                                     "color: white; border: 1px solid #404040; font-weight: bold;");
}

// The last status-bar panel takes the rest of the bar.  It sits in a holder
// without a layout and is given the holder's size as a fixed size, so that a
// new text never asks the bar (and the window) for a new layout.
class PanelHolder final : public QWidget {
public:
    explicit PanelHolder(QWidget* parent) : QWidget(parent) {}
    void hold(QLabel* panel, QSize least) {
        panel_ = panel;
        least_ = least;
        setMinimumSize(least);
        panel_->setFixedSize(least);
    }
    QSize sizeHint() const override { return least_; }
    QSize minimumSizeHint() const override { return least_; }

protected:
    void resizeEvent(QResizeEvent*) override {
        if (panel_) panel_->setFixedSize(size());
    }

private:
    QLabel* panel_ = nullptr;
    QSize least_;
};

// Forwards the rectifier replies to the open TfrmRect.
class RectForwarder final : public QObject, public session::RectifierListener {
public:
    RectForwarder(TfrmRect* window, session::Engine& engine)
        : QObject(window), window_(window), engine_(engine) {
        engine_.setRectifierListener(this);
    }
    ~RectForwarder() override { engine_.setRectifierListener(nullptr); }
    void onRectifiersDecoded() override { window_->showRectifiers(engine_.snapshot()); }

private:
    TfrmRect* window_;
    session::Engine& engine_;
};
}  // namespace

TMain_Form::TMain_Form(platform::Settings& settings, platform::AccountStore& accounts,
                       QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      settings_(settings),
      accounts_(accounts) {
    setObjectName("Main_Form");
    setWindowTitle(QString::fromUtf8(kCaptionName) + u(kMainToolRelease));
    setFont(verdanaFont(9, true));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colours::kSkyBlue);
    setPalette(pal);
    setAutoFillBackground(true);

    platform::SessionHost::Options options;
    options.engine.writeTimeoutMs = settings_.number(SettingKey::WriteAckTimeoutMs);
    options.engine.staleTimeoutMs = settings_.number(SettingKey::StaleTimeoutMs);
    options.engine.fastLogTransfer = settings_.flag(SettingKey::FastLogTransfer);
    session_ = new platform::SessionHost(*this, options, this);
    session_->setTap(&tapOnLinks_);
    session_->setGuard([this](const std::function<void()>& handler) { runGuarded(this, handler); });
    engine_ = &session_->engine();
    connect(session_, &platform::SessionHost::timer1Restarted, this,
            &TMain_Form::restartTenthTimers);
    dialogHost_ = std::make_unique<EngineDialogHost>(*engine_);
    session_->tcp().setHost(settings_.text(SettingKey::TcpHost),
                            settings_.port(SettingKey::TcpPort));

    staleTicker_ = new QTimer(this);
    staleTicker_->setObjectName("StaleTicker");
    staleTicker_->setInterval(1000);
    connect(staleTicker_, &QTimer::timeout, this, &TMain_Form::updateStaleText);
    // A lost adapter or a connect under way is said in the status bar and the
    // notes, never in a box: the engineer is watching the diagram.
    connect(&session_->links(), &platform::LinkHost::statusChanged, this,
            &TMain_Form::showLinkState);

    buildWindow();
    buildMenus();
    menus_ = app::initialMenus();
    applyMenus();

    // The client area is fixed; the menu bar comes on top of it.
    setFixedSize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    if (QScreen* screen = QApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

TMain_Form::~TMain_Form() {
    closing_ = true;
    session_->shutDown();
    staleTicker_->stop();
    // Open windows and the pages may still call the engine as they go, so they
    // go first, while it and the widgets they touch exist.
    QList<QPointer<QWidget>> windows;
    for (QObject* c : children()) {
        if (auto* w = qobject_cast<QWidget*>(c); w && w->isWindow()) windows << w;
    }
    for (const auto& w : windows) delete w.data();
    delete takeCentralWidget();
    engine_->setRectifierListener(nullptr);
    engine_->setLogListener(nullptr);
    engine_->setDialogListener(nullptr);
    // The engine goes with its host, before the members it reports to.
    dialogHost_.reset();
    delete session_;
    session_ = nullptr;
    engine_ = nullptr;
}

void TMain_Form::buildWindow() {
    auto* central = new QWidget(this);
    central->setObjectName("ClientArea");
    setCentralWidget(central);

    // Top right: serial lamps or the TCP indicator, and the counter hot spot.
    serialLampsFrame_ = new QFrame(central);
    serialLampsFrame_->setObjectName("FlatPanel3");
    serialLampsFrame_->setGeometry(kClientWidth - 25 - 8 - 104, 3, 104, 20);
    txLamp_ = new QLabel(QString::fromUtf8(kTx), serialLampsFrame_);
    txLamp_->setObjectName("pnl_TX");
    txLamp_->setGeometry(0, 0, 50, 20);
    rxLamp_ = new QLabel(QString::fromUtf8(kRx), serialLampsFrame_);
    rxLamp_->setObjectName("pnl_RX");
    rxLamp_->setGeometry(54, 0, 50, 20);
    for (QLabel* l : {txLamp_, rxLamp_}) l->setAlignment(Qt::AlignCenter);
    setLamp(txLamp_, colours::kTeal);
    setLamp(rxLamp_, colours::kGreen);
    serialLampsFrame_->hide();
    connect(&session_->serial(), &platform::SerialLink::txLamp, this, [this](bool lit) {
        // A lost adapter's lamps stay grey until it is back.
        if (!serialLampsLost_) setLamp(txLamp_, lit ? colours::kNavy : colours::kTeal);
    });
    connect(&session_->serial(), &platform::SerialLink::rxLamp, this, [this](bool lit) {
        if (!serialLampsLost_) setLamp(rxLamp_, lit ? colours::kLime : colours::kGreen);
    });

    connectLamp_ = new QLabel(QString::fromUtf8(kConnect), central);
    connectLamp_->setObjectName("pnlConnect");
    connectLamp_->setAlignment(Qt::AlignCenter);
    connectLamp_->setGeometry(kClientWidth - 25 - 8 - 104, 3, 104, 20);
    setLamp(connectLamp_, colours::kGray);
    connectLamp_->hide();

    countHotSpot_ = new CountHotSpot(central);
    countHotSpot_->setGeometry(kClientWidth - 25, 0, 25, 25);

    // Hidden until the first status block: its captions are measured then.
    pageControl_ = new LateTabWidget(central);
    pageControl_->setObjectName("PageControl1");
    pageControl_->setGeometry(4, 28, kClientWidth - 8, 540);
    // The tabs are there from the start; what they hold is built once the
    // window is on screen (buildPages), as the tab area stays hidden until the
    // first status block anyway.  Behind the information page, a note for the
    // time it is hidden (no link).
    auto* infoHost = new QWidget;
    infoHost->setObjectName("InformationTab");
    noLinkNote_ = new QLabel(QString::fromUtf8(kNoLinkNote), infoHost);
    noLinkNote_->setObjectName("lblNoLink");
    noLinkNote_->setAlignment(Qt::AlignCenter);
    noLinkNote_->setStyleSheet("color: #404040;");
    noLinkNote_->setFont(verdanaFont(11, true));
    noLinkNote_->hide();
    auto* infoLayout = new QGridLayout(infoHost);
    infoLayout->setContentsMargins(0, 0, 0, 0);
    infoLayout->addWidget(noLinkNote_, 0, 0);
    pageControl_->addTab(infoHost, QString::fromUtf8(kTabInformation));
    const char* const hostNames[] = {"AclTab", "LogTab", "TrendTabHost"};
    const QString captions[] = {QString::fromUtf8(kTabAcl), QString::fromUtf8(kTabLog),
                                QStringLiteral("Trend")};
    for (int i = 0; i < 3; ++i) {
        pageHosts_[i] = new QWidget;
        pageHosts_[i]->setObjectName(hostNames[i]);
        auto* l = new QVBoxLayout(pageHosts_[i]);
        l->setContentsMargins(0, 0, 0, 0);
        pageControl_->addTab(pageHosts_[i], captions[i]);
    }
    pageControl_->hide();
    connect(countHotSpot_, &CountHotSpot::clicked, this, [this] {
        if (!menus_[MenuItem::Image1]) return;
        buildPages();
        information_->toggleCountGroup();
    });

    const QRect tabArea = pageControl_->geometry();
    const QSize pictureSize(520, 250);
    const QRect pictureRect(
        tabArea.center() - QPoint(pictureSize.width() / 2, pictureSize.height() / 2), pictureSize);
    firstReadsPicture_ = new LoadingPicture(0, central);
    firstReadsPicture_->setGeometry(pictureRect);
    firstReadsPicture_->setIdle(true);
    halfReadPicture_ = new LoadingPicture(1, central);
    halfReadPicture_->setGeometry(pictureRect);
    halfReadPicture_->hide();

    gauge_ = new QProgressBar(central);
    gauge_->setObjectName("Gauge");
    gauge_->setRange(0, 100);
    gauge_->setValue(0);
    gauge_->setTextVisible(false);
    gauge_->setGeometry(4, tabArea.bottom() + 4, kClientWidth - 8, 12);
    gauge_->setStyleSheet(
        "QProgressBar { border: 1px solid #606060; background: white; }"
        "QProgressBar::chunk { background-color: #00FF00; }");
    gauge_->hide();

    // The bar's messages are in the window's bold face, yet none shows on the
    // first paint: until the pages are built or a message comes the bar
    // measures itself in the menus' regular face, which that paint needs
    // anyway, and the bold face is not loaded before the window shows.  Both
    // faces are one height, below the panels': the bar is as high either way.
    // (Made without a parent, so that it never measures itself in bold.)
    auto* bar = new QStatusBar;
    bar->setFont(verdanaFont(9, false));
    connect(bar, &QStatusBar::messageChanged, this, &TMain_Form::useBoldStatusMessages);
    bar->setObjectName("ComSetting");
    bar->setSizeGripEnabled(false);
    bar->setStyleSheet("QStatusBar { background: #F0F0F0; } QStatusBar::item { border: none; }");
    // The panels keep one size whatever they say: the clock in panel 0 and the
    // Ethernet counters in panel 3 change with every status block, and a label
    // that may change size lays the bar and the whole window out again.
    auto* panel3Holder = new PanelHolder(bar);
    for (int i = 0; i < 4; ++i) {
        panels_[i] = new QLabel(i < 3 ? static_cast<QWidget*>(bar) : panel3Holder);
        panels_[i]->setObjectName(QStringLiteral("ComSettingPanel%1").arg(i));
        panels_[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panels_[i]->setFont(verdanaFont(8, false));
        const int height = panels_[i]->fontMetrics().height() + 2 * panels_[i]->frameWidth();
        if (i < 3) {
            panels_[i]->setFixedSize(kPanelWidths[i], height);
            bar->addWidget(panels_[i]);
        } else {
            panel3Holder->hold(panels_[i], QSize(kPanelWidths[i], height));
            bar->addWidget(panel3Holder, 1);
        }
    }
    setStatusBar(bar);
    bar->show();
}

void TMain_Form::useBoldStatusMessages() {
    QStatusBar* bar = statusBar();
    if (bar->font().bold()) return;
    bar->setFont(verdanaFont(9, true));
}

void TMain_Form::buildPages() {
    if (information_) return;
    useBoldStatusMessages();
    ViewHooks hooks;
    hooks.userLevel = [this] { return static_cast<int>(level_); };
    hooks.tcpLink = [this] { return engine_->linkMode() == link::LinkMode::Tcp; };
    hooks.counterDialogOpened = [this] { engine_->openDialog(); };
    hooks.startCounterWrites = [this](const forms::Batch& batch) {
        if (engine_->linkMode() == link::LinkMode::Tcp) engine_->openDialog();
        dialogHost_->startBatch(batch, false);
    };
    hooks.counterDialogClosed = [this] { engine_->closeDialog(); };
    hooks.rectifierWindowOpened = [this] { engine_->openRectifierWindow(); };
    hooks.rectifierWindowClosed = [this] { engine_->closeRectifierWindow(); };
    hooks.dryContactWindowClosed = [this] { engine_->resetPollIndex(); };

    information_ = new InformationPage(engine_->snapshot(), hooks);
    restartTenthTimers();
    auto* infoLayout = static_cast<QGridLayout*>(pageControl_->widget(0)->layout());
    infoLayout->addWidget(information_, 0, 0, Qt::AlignCenter);
    if (stale_) information_->setStale(true);
    // Closed before the page was there: the note stands in its place.
    if (!noLinkNote_->isHidden()) information_->hide();
    acl_ = new AclPage;
    logTab_ = new TextLogTab([this] { return history::SampleOf(engine_->snapshot().statusTexts); });
    logTab_->setLogFolder(settings_.exportFolder());
    trend_ = new TrendTab(settings_.exportFolder());
    trend_->setObjectName("TrendTab");
    QWidget* const pages[] = {acl_, logTab_, trend_};
    for (int i = 0; i < 3; ++i) pageHosts_[i]->layout()->addWidget(pages[i]);
}

// Timer4 and Timer7 share their 100 ms: started together they fall due at the
// same moment and run in one turn of the loop, one wake-up for both.  Restarted
// beside Timer1 (300 ms over TCP), every third tick also comes in its turn.
void TMain_Form::restartTenthTimers() {
    for (QTimer* t :
         {session_->links().collectTimer(), information_ ? information_->timer4() : nullptr}) {
        if (t && t->isActive()) t->start();
    }
}

void TMain_Form::paintEvent(QPaintEvent* event) {
    QMainWindow::paintEvent(event);
    // Once the window has been painted the pages are built, on the next turn
    // of the loop, long before a link can bring the first values.
    if (!pagesQueued_) {
        pagesQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            buildPages();
            createStartupWindows();
        });
    }
}

void TMain_Form::buildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu1");
    bar->setFont(verdanaFont(9, false));
    for (const app::TopMenu& top : app::kTopMenus) {
        QMenu* menu = bar->addMenu(u(top.caption));
        menu->setObjectName(u(top.objectName));
        // "종료 " stands under a separator of its own; Qt would hide a leading one.
        menu->setSeparatorsCollapsible(false);
        // A command disabled over TCP says why.
        menu->setToolTipsVisible(true);
        for (std::size_t i = top.first; i < top.first + top.count; ++i) {
            const app::MenuEntry& e = app::kMenuEntries[i];
            if (e.separatorBefore) menu->addSeparator();
            QAction* a = menu->addAction(u(e.caption));
            a->setObjectName(u(app::menuItemName(e.item)));
            // Beside the caption, which stays as it is.
            a->setShortcut(QKeySequence(u(app::menuShortcut(e.item))));
            actions_[static_cast<std::size_t>(e.item)] = a;
            const MenuItem item = e.item;
            connect(a, &QAction::triggered, this, [this, item] { triggerMenu(item); });
        }
    }
    // The engineer's instruments, beside the controller's own menus.
    toolsMenu_ = bar->addMenu(QStringLiteral("Tools"));
    toolsMenu_->setObjectName("mTools");
    toolsMenu_->setSeparatorsCollapsible(false);
    auto* instruments = InstrumentsMenu::install(toolsMenu_, tap_, settings_.exportFolder(), this);
    instruments->addConfigBackup(
        *engine_, static_cast<std::uint16_t>(settings_.number(SettingKey::TestStartCode)));
    tap_.setCapacity(static_cast<std::size_t>(settings_.number(SettingKey::TrafficMonitorFrames)));
    tap_.observe([this] { statusBar()->setToolTip(tap_.statsText()); });
}

void TMain_Form::applyMenus() {
    const bool overTcp =
        menus_[MenuItem::mDisconnect] && engine_->linkMode() == link::LinkMode::Tcp;
    for (std::size_t i = 0; i < app::kMenuItemCount; ++i) {
        if (!actions_[i]) continue;
        const auto item = static_cast<MenuItem>(i);
        actions_[i]->setEnabled(menus_[item]);
        const bool sayWhy = overTcp && !menus_[item];
        actions_[i]->setToolTip(sayWhy ? u(app::tcpDisabledReason(item)) : QString());
    }
    countHotSpot_->setEnabled(menus_[MenuItem::Image1]);
    // Like every other command, the instruments wait for a login.
    if (toolsMenu_) toolsMenu_->menuAction()->setEnabled(menus_[MenuItem::mLogout]);
    // The hints follow the commands they point at.
    showLinkState();
}

QAction* TMain_Form::menuAction(MenuItem item) const {
    return actions_[static_cast<std::size_t>(item)];
}

QString TMain_Form::statusPanelText(int panel) const {
    return panel >= 0 && panel < 4 ? panels_[panel]->text() : QString();
}

void TMain_Form::createStartupWindows() {
    // Of the windows the program makes at start, only these live for the run;
    // every dialog is created afresh by its menu command.
    if (legend_) return;
    legend_ = new TfrmHistList(this);
    legend_->setWindowFlag(Qt::Window);
    legend_->hide();
    if (!closingWindow_) {
        closingWindow_ = new TfrmMsg(this);
        closingWindow_->hide();
    }
}

void TMain_Form::triggerMenu(MenuItem item) {
    if (!menus_[item]) return;
    runGuarded(this, [&] {
        DialogContext ctx;
        ctx.engine = engine_;
        ctx.parent = this;
        ctx.testStartCode = static_cast<std::uint16_t>(settings_.number(SettingKey::TestStartCode));
        ctx.defaultMacAddress = settings_.text(SettingKey::DefaultMac);
        switch (item) {
            case MenuItem::mExit:
                exitProgram();
                break;
            case MenuItem::mConnect:
                (new TfrmComPort(*this, this))->open();
                break;
            case MenuItem::mDisconnect:
                (new TOutMessage(*this, app::CloseMode::Disconnect, this))->open();
                break;
            case MenuItem::mLogin: {
                auto accept = [this](int account) {
                    loginSucceeded(accounts_.specs()[account].level);
                };
                auto refuse = [this](const QString& text, QWidget* over) {
                    showMessage(MessageStyle::Plain, text, over);
                };
                auto* dialog = new TfrmRecControl(accounts_, accept, refuse, this);
                dialog->waitForAccounts();
                dialog->open();
                break;
            }
            case MenuItem::mLogout:
                (new TOutMessage(*this, app::CloseMode::Logout, this))->open();
                break;
            case MenuItem::mAlarmManager:
                showAlarmSettingsDialog(ctx);
                break;
            case MenuItem::mSystemOperation:
                showSystemOperationDialog(ctx);
                break;
            case MenuItem::mRectifierManager: {
                ViewHooks hooks;
                hooks.rectifierWindowOpened = [this] { engine_->openRectifierWindow(); };
                hooks.rectifierWindowClosed = [this] { engine_->closeRectifierWindow(); };
                auto* w = new TfrmRect(hooks, this);
                w->setAttribute(Qt::WA_DeleteOnClose);
                new RectForwarder(w, *engine_);
                w->open();
                break;
            }
            case MenuItem::mSiteManager:
                showSiteManagerDialog(ctx);
                break;
            case MenuItem::mMeasurementSet:
                showMeasurementSetDialog(ctx);
                break;
            case MenuItem::mDataTimeSet:
                showDateTimeSetDialog(ctx);
                break;
            case MenuItem::mIPSet:
                showIpSettingDialog(ctx);
                break;
            case MenuItem::mACLSet:
                showAclSettingDialog(ctx);
                break;
            case MenuItem::mControllerReset:
                showControllerResetDialog(ctx);
                break;
            case MenuItem::mFactoryInitial:
                showFactoryInitialDialog(ctx);
                break;
            case MenuItem::mAlarmTest:
                showAlarmTestDialog(ctx);
                break;
            case MenuItem::mInitialLog:
                showInitialLogDialog(ctx);
                break;
            case MenuItem::mAlarmLog:
            case MenuItem::mDataLog:
            case MenuItem::mEventLog: {
                createStartupWindows();
                const auto type = item == MenuItem::mAlarmLog  ? device::LogKind::Alarm
                                  : item == MenuItem::mDataLog ? device::LogKind::Data
                                                               : device::LogKind::Event;
                OpenHistoryViewer(this, *engine_, type, {settings_.exportFolder(), legend_});
                break;
            }
            case MenuItem::Orvento1:
                openHomePage();
                break;
            case MenuItem::Image1:
                buildPages();
                information_->toggleCountGroup();
                break;
        }
    });
}

// --- MainWindowHost ---------------------------------------------------------------

void TMain_Form::showMessage(MessageStyle style, const QString& text, QWidget* over) {
    shownMessages_ << text;
    if (closing_) return;
    const QMessageBox::Icon icon = style == MessageStyle::Information ? QMessageBox::Information
                                   : style == MessageStyle::Error     ? QMessageBox::Critical
                                                                      : QMessageBox::NoIcon;
    // Over the dialog or viewer the engineer is looking at, not behind it.
    if (!over) over = QApplication::activeModalWidget();
    if (!over) over = this;
    showMessageBox(icon, QString::fromUtf8(kMessageTitle), text, over, "MessageBox");
}

void TMain_Form::serialLinkOpened(const QString& portName) {
    tap_.setLinkMode(link::LinkMode::Serial);
    tap_.sessionStarted();
    tap_.linkUp();
    firstReadsPicture_->setIdle(false);
    serialLampsFrame_->show();
    connectLamp_->hide();
    session_->links().serialStarted();
    app::applyConnect(menus_);
    applyMenus();
    gauge_->show();
    panels_[2]->setText(portName);
}

void TMain_Form::tcpLinkOpened(const QString& hostText) {
    tap_.setLinkMode(link::LinkMode::Tcp);
    tap_.sessionStarted();
    firstReadsPicture_->setIdle(false);
    serialLampsFrame_->hide();
    connectLamp_->show();
    session_->links().tcpStarted();
    app::applyConnect(menus_);
    applyMenus();
    gauge_->show();
    panels_[2]->setText(hostText);
}

void TMain_Form::connectDialogLeft() {
    app::applyConnectDialogLeft(menus_);
    applyMenus();
}

void TMain_Form::linkClosed(app::CloseMode mode) {
    app::applyLinkClosed(menus_, mode);
    session_->closeLink();
    applyMenus();
    setLamp(connectLamp_, colours::kGray);
    if (information_) information_->hide();
    noLinkNote_->show();
    // Closed on purpose: the values are old, but "No reply" would be misleading.
    staleTicker_->stop();
    stale_ = false;
    showLinkState();
}

void TMain_Form::loginSucceeded(app::UserLevel level) {
    level_ = level;
    engine_->setUserLevel(static_cast<int>(level));
    statusBar()->show();
    engine_->raiseSendPermit();
    app::applyLogin(menus_);
    applyMenus();
    panels_[1]->setText(u(app::levelStatusText(level)));
    showPasswordNotice(statusBar(),
                       accounts_.takeDefaultPasswordNotice(QStringLiteral("MVR-2700")));
}

QString TMain_Form::defaultHostText() const { return settings_.tcpHostText(); }

quint16 TMain_Form::defaultTcpPort() const { return settings_.port(SettingKey::TcpPort); }

QString TMain_Form::configuredSerialPort() const { return settings_.text(SettingKey::SerialPort); }

void TMain_Form::rememberSerialPort(const QString& devicePath) {
    if (!devicePath.isEmpty()) settings_.store(SettingKey::SerialPort, devicePath);
}

void TMain_Form::rememberTcpHost(const QString& host, quint16 port) {
    settings_.store(SettingKey::TcpHost, host);
    settings_.store(SettingKey::TcpPort, port);
}

// --- UiPort -----------------------------------------------------------------------

void TMain_Form::showMessage(session::MessageKind kind, const std::string& text) {
    const MessageStyle style = kind == session::MessageKind::Information ? MessageStyle::Information
                               : kind == session::MessageKind::Error     ? MessageStyle::Error
                                                                         : MessageStyle::Plain;
    showMessage(style, QString::fromStdString(text), nullptr);
}

void TMain_Form::statusBlockDecoded() {
    if (closing_) return;
    buildPages();
    trend_->addSnapshot(engine_->snapshot());
    const device::StatusDisplay d = information_->showStatus();
    lastDateText_ = u(d.dateTimePanelText);
    showLinkState();
    noLinkNote_->hide();
    lastEthernetText_ = u(d.ethernetPanelText);
    setTextIfChanged(panels_[3], lastEthernetText_);
    firstReadsPicture_->hide();
    halfReadPicture_->hide();
    pageControl_->show();
    firstStatusShown_ = true;
    app::applyStatusBlockDecoded(menus_, engine_->linkMode() == link::LinkMode::Serial, level_);
    applyMenus();
}

void TMain_Form::networkBlockDecoded() {
    if (closing_) return;
    buildPages();
    acl_->showNetwork(engine_->snapshot());
    app::applyNetworkBlockDecoded(menus_, engine_->linkMode() == link::LinkMode::Serial);
    applyMenus();
}

void TMain_Form::setGauge(int percent) {
    if (!closing_) gauge_->setValue(qBound(0, percent, 100));
}

void TMain_Form::setGaugeVisible(bool visible) {
    if (!closing_) gauge_->setVisible(visible);
}

void TMain_Form::setLoadingPictures(bool image4Visible, bool image9Visible) {
    if (closing_) return;
    if (firstStatusShown_ && pageControl_->isVisible()) return;
    firstReadsPicture_->setVisible(image4Visible);
    halfReadPicture_->setVisible(image9Visible);
}

void TMain_Form::trace(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void TMain_Form::setLinkIndicator(session::LinkIndicator colour) {
    if (closing_) return;
    setLamp(connectLamp_,
            colour == session::LinkIndicator::Green ? colours::kLime : colours::kGray);
}

void TMain_Form::setStale(bool stale) {
    if (closing_) return;
    if (information_) information_->setStale(stale);
    stale_ = stale;
    if (stale) {
        staleSince_.start();
        staleTicker_->start();
    } else {
        staleTicker_->stop();
    }
    updateStaleText();
}

void TMain_Form::updateStaleText() {
    if (closing_) return;
    if (stale_) {
        const int seconds = settings_.number(SettingKey::StaleTimeoutMs) / 1000 +
                            static_cast<int>(staleSince_.elapsed() / 1000);
        setStyleSheetIfChanged(panels_[0], QStringLiteral("color: #B00000;"));
        setTextIfChanged(panels_[0], u(app::staleText(app::Tool::Main, seconds)));
    } else {
        setStyleSheetIfChanged(panels_[0], {});
        setTextIfChanged(panels_[0], lastDateText_);
    }
}

void TMain_Form::showLinkState() {
    if (closing_ || !session_ || !noLinkNote_ || !firstReadsPicture_) return;
    const platform::LinkHost& links = session_->links();
    const QString text = links.statusText();
    updateStaleText();
    // Panel 3, the widest, says what the link is doing while it is not up;
    // the controller's own Ethernet text comes back with the next status block.
    QLabel* panel = panels_[3];
    // Once a link is chosen its state needs panel 3's room more than the notice.
    if (links.phase() != platform::LinkPhase::Idle &&
        mvr::gui::dismissPasswordNotice(statusBar())) {
        // Panel 3 gets its room back once the bar is laid out again.
        QTimer::singleShot(0, this, &TMain_Form::showLinkState);
    }
    if (!text.isEmpty()) {
        setStyleSheetIfChanged(panel, QStringLiteral("color: #B00000;"));
        // A lost adapter's long by-id name gives way in the middle, so that both
        // what happened and the device's end show; a connect keeps its start.
        const Qt::TextElideMode elide =
            links.phase() == platform::LinkPhase::SerialLost ? Qt::ElideMiddle : Qt::ElideRight;
        setTextIfChanged(
            panel, panel->fontMetrics().elidedText(text, elide, panel->contentsRect().width() - 4));
        setToolTipIfChanged(panel, text);
    } else if (panel->toolTip() != text) {
        setStyleSheetIfChanged(panel, {});
        setTextIfChanged(panel, lastEthernetText_);
        panel->setToolTip({});
    }

    const bool lost = links.phase() == platform::LinkPhase::SerialLost;
    if (lost != serialLampsLost_) {
        serialLampsLost_ = lost;
        setLamp(txLamp_, lost ? colours::kGray : colours::kTeal);
        setLamp(rxLamp_, lost ? colours::kGray : colours::kGreen);
    }
    setToolTipIfChanged(serialLampsFrame_, lost ? text : QString());
    setToolTipIfChanged(connectLamp_, text);

    // The notes never point at a command that is disabled.
    QString note;
    if (menus_[MenuItem::mConnect]) {
        note = QString::fromUtf8(kNoLinkNote);
    } else if (menus_[MenuItem::mLogin]) {
        note = QString::fromUtf8(kNoLinkNoteLoggedOut);
    } else if (!text.isEmpty()) {
        note = text;
    } else {
        note = QString::fromUtf8(kReadingNote);
    }
    setTextIfChanged(noLinkNote_, note);

    QString picture = text;
    if (picture.isEmpty() && menus_[MenuItem::mConnect]) picture = QString::fromUtf8(kConnectHint);
    firstReadsPicture_->setNote(picture);
}

// --- exit ---------------------------------------------------------------------------

void TMain_Form::exitProgram() {
    engine_->pausePollTimer();
    if (session_->tcp().isConnected()) {
        session_->tcp().disconnectFromController();
        if (!closingWindow_) closingWindow_ = new TfrmMsg(this);
        closingWindow_->start();
        // Long enough for the closing window to be painted and seen.
        QTimer::singleShot(TfrmMsg::kTickMs, this, &QWidget::close);
        return;
    }
    close();
}

void TMain_Form::openHomePage() {
    const QUrl url(settings_.text(SettingKey::HomePage), QUrl::StrictMode);
    // Only web addresses: the setting must not be able to start a local program.
    if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https")) {
        showApplicationError(
            QString::fromUtf8(kBadHomePage).arg(settings_.text(SettingKey::HomePage)), this);
        return;
    }
    QDesktopServices::openUrl(url);
}

void TMain_Form::closeEvent(QCloseEvent* event) {
    closing_ = true;
    session_->shutDown();
    staleTicker_->stop();
    if (closingWindow_) closingWindow_->hide();
    if (legend_) legend_->hide();
    event->accept();
}

}  // namespace mvr::gui

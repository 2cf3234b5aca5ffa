/*
 * Runs the tool's main window: login, link, status display, traces and the dialogs behind the
 * function buttons. Timers and datagrams go into the engine, which calls back into this form with
 * decoded status, trace lines and alarm log records. Access widens in steps: the login shows the
 * link controls, reading the PC addresses shows the connect button, and an open link enables the
 * function buttons. The status page is costly to lay out, so it may be built late, with its size
 * noted in a file for the next start. Dialogs use the engine and must go before it does.
 */
#include "gui/udptool/main_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFontInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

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
#include "gui/history/history_viewer.h"
#include "gui/instruments/instruments_menu.h"
#include "gui/instruments/trend_tab.h"
#include "gui/udptool/acl_setting_form.h"
#include "gui/udptool/alarm_define_form.h"
#include "gui/udptool/download_form.h"
#include "gui/udptool/ip_setting_form.h"
#include "gui/udptool/point_setting_form.h"
#include "gui/udptool/status_page.h"
#include "platform/accounts.h"
#include "platform/udp_host.h"
#include "platform/udp_link.h"
#include "platform/udp_tool_settings.h"

namespace mvr::gui::udptool {
namespace {

// The caption ends with the release that --version prints too.
const char* const kCaptionName = "MVR-2700_UDP ";
const char* const kLogIn = "Log-In";
const char* const kLoginCaption = "로그인 ";  // the refusal box's title
const char* const kPcSelect = "PC IP 선택 ";
const char* const kIpRead = " PC IP 읽기 ";
const char* const kConnect = "통신연결";
const char* const kDisconnect = "통신해제";
const char* const kControllerIp = "제어모듈 IP";
const char* const kPcIpDesign = "PC IP";
const char* const kConnectPanel = "Connect";
const char* const kExit = "종료 ";
const char* const kStatusTab = "Status Information  ";
const char* const kSentGroup = "송신 데이타";
const char* const kReceivedGroup = "수신 데이타";
const char* const kLanError = "Please, Check PC Lan Port Connection!";
const char* const kNoAddresses = "No IPv4 address was found on this PC: the link binds to all.";

// One function button: its object name, its caption and the form's method that a click runs.
struct FunctionButton {
    const char* name;
    const char* caption;
    void (TMain_Form::*action)();
};
// buildWindow() creates the buttons in this order, left to right. A new entry needs no further
// wiring, since showing, hiding and enabling all go through functionButtons_.
const FunctionButton kFunctionButtons[] = {
    {"btnIPSet", "IP Set", &TMain_Form::openIpSetting},
    {"btnACLSet", "ACL Set", &TMain_Form::openAclSetting},
    {"btnAlarmLog", "Alarm Log", &TMain_Form::openAlarmLog},
    {"bbtnDownload", "FW update", &TMain_Form::openFirmwareUpdate},
    {"btnSetting", "Setting", &TMain_Form::openPointSetting},
    {"btnAlarmSet", "Alarm Set", &TMain_Form::openAlarmSetting},
};

}  // namespace

// The order matters. The host comes first because the link and the scheduler timer belong to it,
// and the widgets are built before the engine, which receives this form as its UI port and may
// call back into them. The datagram receiver and the timer slots that use engine_ are connected
// only once it exists.
TMain_Form::TMain_Form(mvr::platform::UdpToolSettings& settings, QWidget* parent,
                       mvr::platform::AccountStore::Defaults accountDefaults)
    : QMainWindow(parent), settings_(settings) {
    setObjectName("Main_Form");
    setWindowTitle(u(kCaptionName) + u(std::string(kUdpToolRelease)));
    testStartCode_ = settings_.testStartCode();
    retryMs_ = settings_.updateRetryMs();
    // The accounts live in the same settings file as the tool's other options, with the one
    // administrator account as the list given to the store.
    accounts_ = std::make_unique<mvr::platform::AccountStore>(
        settings_.settings().file(),
        QList<mvr::platform::AccountInfo>{mvr::platform::udpAdminAccount()},
        mvr::platform::kPasswordIterations, accountDefaults);

    udpHost_ = new mvr::platform::UdpHost(this);
    link_ = &udpHost_->link();
    schedulerTimer_ = &udpHost_->scheduler();
    staleTimer_ = new QTimer(this);
    staleTimer_->setObjectName("tmStale");
    staleTimer_->setInterval(1000);
    logWatchdog_ = new QTimer(this);
    logWatchdog_->setObjectName("tmLogWatch");
    logWatchdog_->setInterval(100);
    logWatchdog_->setTimerType(Qt::PreciseTimer);
    // Sent lines are gathered for up to 40 ms and then written to the memo together, so a burst of
    // frames does not cost a widget update per line at the moment of sending.
    sentTraceTimer_ = new QTimer(this);
    sentTraceTimer_->setObjectName("tmSentTrace");
    sentTraceTimer_->setSingleShot(true);
    sentTraceTimer_->setInterval(40);
    connect(sentTraceTimer_, &QTimer::timeout, this, &TMain_Form::showSentLines);

    buildWindow();
    mvr::udp::UdpEngineConfig config;
    config.staleTimeoutMs = settings_.staleTimeoutMs();
    tap_.setCapacity(static_cast<std::size_t>(settings_.trafficMonitorFrames()));
    udpHost_->setTap(&tapOnLinks_);
    engine_ = std::make_unique<mvr::udp::UdpEngine>(*udpHost_, *this, config);

    udpHost_->setReceiver([this](std::span<const std::uint8_t> datagram) { onDatagram(datagram); });
    connect(schedulerTimer_, &QTimer::timeout, this, [this] { engine_->tick(); });
    connect(staleTimer_, &QTimer::timeout, this, &TMain_Form::onStaleTimer);
    // The watchdog ends itself: once a tick leaves the engine with no active log transfer, the 100
    // ms timer stops until startTransfer() runs it again.
    connect(logWatchdog_, &QTimer::timeout, this, [this] {
        engine_->watchdogTick();
        if (!engine_->logActive()) logWatchdog_->stop();
    });
    // Sets the interval only; this call does not start the timer.
    schedulerTimer_->setInterval(mvr::udp::kSchedulerIntervalMs);
}

// C++ destroys the members, engine_ among them, before the QObject base deletes the child widgets.
// Left to that order, an open dialog would reach for an engine that is already gone, so the child
// windows are deleted here by hand.
TMain_Form::~TMain_Form() {
    // Dialogs tell the engine when they go; let them go while it is still there.
    schedulerTimer_->stop();
    // The same for the instruments' windows, which watch the traffic tap.
    QList<QPointer<QWidget>> windows;
    // The windows are collected first because deleting a child changes children() during the walk.
    // Only direct children that are windows of their own count; the central widget and the status
    // bar stay for Qt to delete.
    for (QObject* c : children()) {
        if (auto* w = qobject_cast<QWidget*>(c); w && w->isWindow()) windows << w;
    }
    // A QPointer turns null if deleting one window has already taken another with it, and deleting
    // null does nothing.
    for (const auto& w : windows) delete w.data();
}

// Builds the controls, tabs, traces and status bar, connects them, hides what the login must
// unlock and picks the first window size. The engine does not exist yet while this runs, so
// nothing here may call it; the slots reach it only on later clicks.
void TMain_Form::buildWindow() {
    setFont(verdanaFont(9));
    auto* central = new QWidget(this);
    central->setObjectName("pnlMain");
    central->setAutoFillBackground(true);
    QPalette pal = central->palette();
    pal.setColor(QPalette::Window, colours::kSkyBlue);
    central->setPalette(pal);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(6, 6, 6, 2);
    outer->setSpacing(4);

    // Two rows, so that the window fits a laptop screen: the link, then the functions.
    auto* top = new QWidget(central);
    top->setObjectName("pnlTop");
    auto* rows = new QVBoxLayout(top);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    auto* bar = new QHBoxLayout;
    bar->setSpacing(6);
    auto* functions = new QHBoxLayout;
    functions->setSpacing(6);
    rows->addLayout(bar);
    rows->addLayout(functions);

    logInButton_ = new QPushButton(u(kLogIn), top);
    logInButton_->setObjectName("Log_In");
    pcSelectLabel_ = new QLabel(u(kPcSelect), top);
    pcSelectLabel_->setObjectName("Label45");
    pcAddressBox_ = new QComboBox(top);
    pcAddressBox_->setObjectName("CBoxLAdressen");
    pcAddressBox_->setMinimumWidth(130);
    readAddressesButton_ = new QPushButton(u(kIpRead), top);
    readAddressesButton_->setObjectName("IP_Read");
    connectButton_ = new QPushButton(u(kConnect), top);
    connectButton_->setObjectName("btnConnect");
    connectButton_->setMinimumWidth(80);
    controllerIpLabel_ = new QLabel(u(kControllerIp), top);
    controllerIpLabel_->setObjectName("Label1");
    controllerIpEdit_ = new QLineEdit(settings_.controllerHost(), top);
    controllerIpEdit_->setObjectName("edtHostIP");
    controllerIpEdit_->setFixedWidth(120);
    pcIpLabel_ = new QLabel(u(kPcIpDesign), top);
    pcIpLabel_->setObjectName("Label_PC_IP");
    pcIpLabel_->setMinimumWidth(270);
    connectLamp_ = new QLabel(u(kConnectPanel), top);
    connectLamp_->setObjectName("pnlConnect");
    connectLamp_->setAlignment(Qt::AlignCenter);
    connectLamp_->setFixedSize(70, 24);
    connectLamp_->setAutoFillBackground(true);
    connectLamp_->setStyleSheet(colours::background(colours::kGray) + "border: 1px solid #404040;");
    exitButton_ = new QPushButton(u(kExit), top);
    exitButton_->setObjectName("Exit");

    bar->addWidget(logInButton_);
    bar->addWidget(pcSelectLabel_);
    bar->addWidget(pcAddressBox_);
    bar->addWidget(readAddressesButton_);
    bar->addWidget(connectButton_);
    bar->addWidget(controllerIpLabel_);
    bar->addWidget(controllerIpEdit_);
    bar->addWidget(connectLamp_);
    bar->addWidget(pcIpLabel_);
    bar->addStretch(1);
    bar->addWidget(exitButton_);
    for (const auto& f : kFunctionButtons) {
        auto* b = new QPushButton(u(f.caption), top);
        b->setObjectName(f.name);
        // Stays off until connectLink() has an open socket.
        b->setEnabled(false);
        b->setMinimumWidth(90);
        functions->addWidget(b);
        functionButtons_.append(b);
        connect(b, &QPushButton::clicked, this, f.action);
    }
    // The engineer's traffic monitor, beside the controller's own functions.
    auto* monitor = new QPushButton(QStringLiteral("Monitor"), top);
    monitor->setObjectName("btnMonitor");
    monitor->setEnabled(false);
    monitor->setMinimumWidth(90);
    functions->addWidget(monitor);
    functionButtons_.append(monitor);
    // The monitor reads the same tap that the host feeds, so it sees the traffic without going
    // through the engine.
    auto* instruments =
        mvr::gui::InstrumentsMenu::install(nullptr, tap_, settings_.exportFolder(), this);
    connect(monitor, &QPushButton::clicked, this, [instruments] { instruments->showMonitor(); });
    functions->addStretch(1);
    // At the top whether or not the splitter below takes the rest.
    outer->addWidget(top, 0, Qt::AlignTop);

    // The tabs and the traces (and the splitter that holds them) stay hidden
    // until the login.  Hidden before they join the splitter, they are not
    // measured there until they are shown: their sizes need the bold and the
    // monospaced faces, which nothing on the window's first paint uses.
    tabs_ = new mvr::gui::LateTabWidget;
    tabs_->hide();
    tabs_->setObjectName("PageControl1");
    tabs_->setDocumentMode(true);
    statusScroll_ = new QScrollArea(tabs_);
    statusScroll_->setObjectName("sbStatus");
    statusScroll_->setFrameShape(QFrame::NoFrame);
    tabs_->addTab(statusScroll_, u(kStatusTab));
    trend_ = new mvr::gui::TrendTab(settings_.exportFolder(), tabs_);
    trend_->setObjectName("TrendTab");
    tabs_->addTab(trend_, QStringLiteral("Trend"));

    tracePanel_ = new QWidget;
    tracePanel_->hide();
    tracePanel_->setObjectName("pnlTrace");
    tracePanel_->setMinimumHeight(90);
    auto* traces = new QHBoxLayout(tracePanel_);
    traces->setContentsMargins(0, 0, 0, 0);
    auto* sent = new QGroupBox(u(kSentGroup), tracePanel_);
    sent->setObjectName("GroupBox1");
    sentTrace_ = makeTraceMemo(sent, "Memo2");
    (new QVBoxLayout(sent))->addWidget(sentTrace_);
    auto* received = new QGroupBox(u(kReceivedGroup), tracePanel_);
    received->setObjectName("GroupBox2");
    receivedTrace_ = makeTraceMemo(received, "memo1");
    (new QVBoxLayout(received))->addWidget(receivedTrace_);
    traces->addWidget(sent);
    traces->addWidget(received);
    // The page scrolls rather than clipping on a small screen; the traces give way first.
    split_ = new QSplitter(Qt::Vertical, central);
    split_->hide();
    split_->setObjectName("splMain");
    // Neither part can be dragged down to nothing; the traces keep at least their minimum of 90
    // pixels.
    split_->setChildrenCollapsible(false);
    split_->addWidget(tabs_);
    split_->addWidget(tracePanel_);
    // Extra height goes to the tabs, while the traces keep their size when the window grows.
    split_->setStretchFactor(0, 1);
    split_->setStretchFactor(1, 0);
    outer->addWidget(split_, 1);
    setCentralWidget(central);

    linkStatus_ = new QLabel(this);
    linkStatus_->setObjectName("StatusBar1_Panel0");
    linkStatus_->setFixedWidth(280);
    staleStatus_ = new QLabel(this);
    staleStatus_->setObjectName("StatusBar1_Panel1");
    statusBar()->setObjectName("StatusBar1");
    statusBar()->addWidget(linkStatus_);
    statusBar()->addWidget(staleStatus_, 1);

    connect(logInButton_, &QPushButton::clicked, this, &TMain_Form::openLogin);
    connect(readAddressesButton_, &QPushButton::clicked, this, &TMain_Form::readPcAddresses);
    // activated is sent for a choice by the user only. Filling the list in readPcAddresses()
    // therefore does not run choosePcAddress() as well.
    connect(pcAddressBox_, &QComboBox::activated, this, &TMain_Form::choosePcAddress);
    connect(connectButton_, &QPushButton::clicked, this, &TMain_Form::toggleConnect);
    // Polling stops before close(), so no scheduler tick comes in while the window is closing.
    connect(exitButton_, &QPushButton::clicked, this, [this] {
        schedulerTimer_->stop();
        close();
    });

    // Until the login only "Log-In" and the exit button are there.
    setLinkControlsVisible(false);
    // Hidden separately because setLinkControlsVisible() leaves it out: the login does not bring
    // it back, readPcAddresses() does.
    connectButton_->setVisible(false);

    // The whole page and 150 pixels of traces when the screen has room for them.
    // Laying the page out costs more than the rest of the window: when the
    // size it had on the last start still holds, the page itself comes after
    // the window is on screen.
    QSize page = notedPageSize();
    // With no usable note the page has to be built now, as its size hint is the only source for
    // the window size.
    if (!page.isValid()) {
        buildStatusPage();
        page = statusPage_->sizeHint();
    }
    // A page of 1000 x 600 asks for 1040 x 940. On a screen with 1366 x 768 available the limit is
    // 1346 x 728, so the window becomes 1040 x 728 and the page scrolls.
    QSize want(page.width() + 40, page.height() + 340);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        want = want.boundedTo(screen->availableGeometry().size() - QSize(20, 40));
    resize(want);
}

// Builds the page once; later calls return at once, so each path that needs it may call this
// freely. The scroll area takes ownership of the page, and the size is noted for the next start.
void TMain_Form::buildStatusPage() {
    if (statusPage_) return;
    statusPage_ = new StatusPage;
    statusScroll_->setWidget(statusPage_);
    notePageSize(statusPage_->sizeHint());
}

// Callers get a page even if it has not been built yet. The const_cast is there because building
// on demand changes the form, while callers see a plain getter.
StatusPage* TMain_Form::statusPage() const {
    const_cast<TMain_Form*>(this)->buildStatusPage();
    return statusPage_;
}

namespace {
// What the page's natural size follows: the toolkit, the release, the fonts,
// the style and the screen's resolution.
QString pageSizeKey(const QWidget* window) {
    // Without a screen the last field is empty but its separator stays, so such a key still
    // differs from one with a resolution.
    const QScreen* screen = QGuiApplication::primaryScreen();
    return QStringList{QString::fromLatin1(qVersion()), u(std::string(kUdpToolRelease)),
                       QApplication::font().toString(),
                       // The face Verdana resolves to, asked of the window's own
                       // font: its engine is loaded already, another size's is not.
                       QFontInfo(window->font()).family(), window->style()->name(),
                       screen ? QString::number(screen->logicalDotsPerInch()) : QString()}
        .join('|');
}
}  // namespace

// Reads the size kept beside the settings file, under its name with ".layout" added. The first
// line is the key and the second the width and height, as in "980 640". An invalid QSize stands
// for no note, an unreadable one or one made under another key, and tells the caller to lay the
// page out.
QSize TMain_Form::notedPageSize() const {
    const QString settingsFile = settings_.settings().fileName();
    if (settingsFile.isEmpty()) return {};
    QFile f(settingsFile + QStringLiteral(".layout"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QList<QByteArray> lines = f.read(4096).split('\n');
    if (lines.size() < 2 || QString::fromUtf8(lines[0]) != pageSizeKey(this)) return {};
    // value() gives an empty array for a missing number; toInt() then reports failure instead of
    // the index running past the list.
    const QList<QByteArray> wh = lines[1].split(' ');
    bool okW = false, okH = false;
    const QSize size(wh.value(0).toInt(&okW), wh.value(1).toInt(&okH));
    // Sizes outside 100 to 10000 are refused, so a damaged note cannot open a window too small to
    // use or absurdly large.
    if (!okW || !okH || size.width() < 100 || size.height() < 100 || size.width() > 10000 ||
        size.height() > 10000)
        return {};
    return size;
}

// Writes only when the stored size differs or its key no longer matches, since notedPageSize()
// then returns an invalid size that equals no real one. An ordinary start leaves the file alone.
void TMain_Form::notePageSize(QSize size) const {
    const QString settingsFile = settings_.settings().fileName();
    if (settingsFile.isEmpty() || notedPageSize() == size) return;
    QFile f(settingsFile + QStringLiteral(".layout"));
    // Only a note: a file that cannot be written means the next start lays the page out first.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    f.write(pageSizeKey(this).toUtf8() + '\n' + QByteArray::number(size.width()) + ' ' +
            QByteArray::number(size.height()) + '\n');
}

// The flag is set at the first paint, so later repaints do not queue the build again. If the page
// was already built for lack of a note, the queued call returns at once.
void TMain_Form::paintEvent(QPaintEvent* event) {
    QMainWindow::paintEvent(event);
    // Once the window has been painted, on the loop's next turn.
    if (!statusPageQueued_) {
        statusPageQueued_ = true;
        QTimer::singleShot(0, this, &TMain_Form::buildStatusPage);
    }
}

// The fit waits for the loop's next turn, when the layout has given the splitter its new height.
// Before the login the splitter is hidden and there is nothing to share out.
void TMain_Form::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (unlocked_) QTimer::singleShot(0, this, &TMain_Form::fitSplit);
}

// Worked example: the page hint is 640 and the tab bar 30, so page is 678 with the 8 spare pixels.
// A total of 800 leaves 122 for the traces. A total of 700 would leave 22, so they get 90 and the
// tabs 610. A total of 1000 would leave 322, so they get 150 and the tabs 850.
void TMain_Form::fitSplit() {
    // The page first; the traces keep what is left, between 90 and 150 pixels.
    const int total = split_->height();
    const int page = statusPage()->sizeHint().height() + tabs_->tabBar()->sizeHint().height() + 8;
    const int traces = std::clamp(total - page, 90, 150);
    split_->setSizes({total - traces, traces});
}

// The tabs, the trace panel and the splitter were each hidden on their own in buildWindow(), so
// each must be shown again; showing the splitter alone would leave its two parts hidden.
void TMain_Form::setLinkControlsVisible(bool visible) {
    for (QWidget* w : std::initializer_list<QWidget*>{
             pcSelectLabel_, pcAddressBox_, readAddressesButton_, controllerIpLabel_,
             controllerIpEdit_, pcIpLabel_, connectLamp_, tabs_, tracePanel_, split_})
        w->setVisible(visible);
    for (QPushButton* b : functionButtons_) b->setVisible(visible);
}

// Called with true only after the socket has opened and with false on disconnecting. The monitor
// button follows along, as it is in the same list.
void TMain_Form::setFunctionButtonsEnabled(bool enabled) {
    for (QPushButton* b : functionButtons_) b->setEnabled(enabled);
}

// open() returns without waiting. A refused login shows its text through the refuse callback, and
// a good one comes back later as the loggedIn signal, which runs unlock().
void TMain_Form::openLogin() {
    auto refuse = [](const QString& text, QWidget* over) {
        showMessageBox(QMessageBox::Warning, u(kLoginCaption), text, over, "msgLogin");
    };
    auto* dialog = new mvr::gui::TfrmRecControl(*accounts_, {}, refuse, this);
    dialog->waitForAccounts();
    connect(dialog, &mvr::gui::TfrmRecControl::loggedIn, this, &TMain_Form::unlock);
    dialog->open();
}

// The page is built before the tabs are shown, so the user does not meet an empty tab. unlocked_
// is set before the widgets appear, so resizes from here on refit the splitter.
void TMain_Form::unlock() {
    buildStatusPage();
    unlocked_ = true;
    logInButton_->setVisible(false);
    setLinkControlsVisible(true);
    mvr::gui::showPasswordNotice(
        statusBar(), accounts_->takeDefaultPasswordNotice(QStringLiteral("MVR-2700_UDP")));
    // Once the page is laid out.
    QTimer::singleShot(0, this, &TMain_Form::fitSplit);
}

// Fills the list with this PC's addresses and takes the first as the choice. With none found the
// choice is empty, and the message says what the link then binds to.
void TMain_Form::readPcAddresses() {
    const QStringList addresses = mvr::platform::UdpLink::ListLocalAddresses();
    pcAddressBox_->clear();
    pcAddressBox_->addItems(addresses);
    if (addresses.isEmpty()) {
        pcAddress_.clear();
        statusBar()->showMessage(u(kNoAddresses), 10000);
    } else {
        pcAddressBox_->setCurrentIndex(0);
        pcAddress_ = addresses.first();
        consoleLine("My PC Addr >>" + pcAddress_.toStdString());
    }
    // Shown even when the list is empty, because a link without a chosen address is still
    // possible.
    connectButton_->setVisible(true);
}

void TMain_Form::choosePcAddress(int index) {
    // An index of -1 is Qt's value for no item.
    if (index < 0) return;
    // Takes effect at the next connect.
    pcAddress_ = pcAddressBox_->itemText(index);
    consoleLine("Change My PC Addr >>" + pcAddress_.toStdString());
}

// Shows the chosen address with the local port from the settings. It is plain text written on
// request, so a change of pcAddress_ does not appear until the next call.
void TMain_Form::writePcIpLabel() {
    pcIpLabel_->setText("PC IP : " + pcAddress_ +
                        "   UDP Port : " + QString::number(settings_.localPort()));
}

// The label is rewritten on both paths, also after a connect that failed.
void TMain_Form::toggleConnect() {
    // The engine knows whether the link is up; the caption only shows it.
    if (engine_->isConnected())
        disconnectLink();
    else
        connectLink();
    writePcIpLabel();
}

// Checks the controller's address before touching any control, then opens the socket, and only
// then tells the engine. Each failure returns early, so the lamp, the function buttons and the
// stale timer change only for a link that is really open.
void TMain_Form::connectLink() {
    QString error;
    if (!link_->setController(controllerIpEdit_->text(), settings_.controllerPort(), &error)) {
        showApplicationError(u("제어모듈 IP") + ": " + error, this);
        return;
    }
    // Caption and address field switch before the socket is tried; the failure branch below must
    // put both back.
    connectButton_->setText(u(kDisconnect));
    controllerIpEdit_->setEnabled(false);
    if (!link_->open(pcAddress_, settings_.localPort(), &error)) {
        // No socket, nothing to talk to: the function buttons stay off.  The
        // system's reason (and for a protected port, the way round it) under
        // the fixed text.
        showInformation(kLanError, error);
        connectButton_->setText(u(kConnect));
        controllerIpEdit_->setEnabled(true);
        statusBar()->showMessage(error, 10000);
        return;
    }
    connectLamp_->setStyleSheet(colours::background(colours::kLime) + "border: 1px solid #404040;");
    setFunctionButtonsEnabled(true);
    // The tap's session starts before the engine hears of the link, so traffic the engine causes
    // from connected() on falls into the new session.
    tap_.sessionStarted();
    engine_->connected();
    // The clock starts with the timer, so the first stale tick measures from the connect and not
    // from an earlier session.
    sinceStaleTick_.start();
    staleTimer_->start();
}

// The engine is told first, while the socket is still open, and the socket closes after the stale
// timer has stopped. The function buttons go off last and stay off until the next good connect.
void TMain_Form::disconnectLink() {
    connectButton_->setText(u(kConnect));
    controllerIpEdit_->setEnabled(true);
    engine_->disconnected();
    pcAddress_.clear();
    staleTimer_->stop();
    connectLamp_->setStyleSheet(colours::background(colours::kGray) + "border: 1px solid #404040;");
    link_->close();
    setFunctionButtonsEnabled(false);
}

// The trend sees the datagram before the engine does, so its sample is in place before any answer
// or display update that the engine starts.
void TMain_Form::onDatagram(std::span<const std::uint8_t> bytes) {
    // The host has shown it to the tap already; the engine may answer from inside its call.
    trend_->addStatusDatagram(bytes);
    engine_->onDatagram(bytes);
}

void TMain_Form::onStaleTimer() {
    // restart() returns the time since the last tick and begins the next span. The engine thus
    // gets real time: a tick that comes after 1350 ms counts as 1350, not as the nominal 1000.
    const int ms = static_cast<int>(sinceStaleTick_.restart());
    engine_->elapse(ms);
}

// The destroyed signal covers each way a dialog can end, including deletion by the destructor.
// Delete on close is essential: a dialog that was merely hidden would send no signal, and polling
// would stay parked.
void TMain_Form::watchDialog(QWidget* dialog) {
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QObject::destroyed, this, [this] { engine_->dialogClosed(); });
}

// Polling parks while the dialog is open and resumes when it goes.
template <class Dialog, class... Extra>
void TMain_Form::openSettingsDialog(Extra... extra) {
    // Announced before the dialog is built; the matching dialogClosed() comes from watchDialog().
    // Extra arguments go between the engine and the parent, as in openPointSetting(), which passes
    // the start code.
    engine_->dialogOpened();
    auto* d = new Dialog(*engine_, extra..., this);
    watchDialog(d);
    d->open();
}

void TMain_Form::openIpSetting() { openSettingsDialog<TfrmIPSetting>(); }
void TMain_Form::openAclSetting() { openSettingsDialog<TfrmACLSetting>(); }
void TMain_Form::openAlarmSetting() { openSettingsDialog<TfrmAlarmDefine>(); }
void TMain_Form::openPointSetting() { openSettingsDialog<TfrmPoint_Setting>(testStartCode_); }

// Does not use openSettingsDialog(): the download window tells the engine of its own opening and
// closing, in its constructor and in done().
void TMain_Form::openFirmwareUpdate() {
    auto* d = new TfrmDownload(*engine_, retryMs_, this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    download_ = d;
    d->open();
}

// viewer_ must be set before startTransfer(), because the engine's log callbacks find the viewer
// through it. The viewer also receives this form as its source.
void TMain_Form::openAlarmLog() {
    auto* viewer = new mvr::gui::TfrmHistory(mvr::history::HistoryKind::UdpAlarmLog, this);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->setSource(this);
    viewer->setExportFolder(settings_.exportFolder());
    viewer_ = viewer;
    viewer->open();
    startTransfer();
}

// The viewer is told first so that it is ready for the first record. The watchdog starts after the
// engine, since a tick with no active transfer would stop the timer again.
void TMain_Form::startTransfer() {
    if (viewer_) viewer_->transferStarted();
    engine_->startAlarmLog();
    logWatchdog_->start();
}

// Used to end a transfer early; the viewer stays open, unlike in viewerClosed(), where the engine
// learns that it has gone.
void TMain_Form::stopTransfer() {
    engine_->stopAlarmLog();
    logWatchdog_->stop();
}

void TMain_Form::viewerClosed(bool) {
    logWatchdog_->stop();
    engine_->viewerClosed();
}

// --- UdpUiPort ---------------------------------------------------------------

void TMain_Form::traceSent(const std::string& line) {
    unshownSent_.append(u(line));
    // A running timer is not restarted, so a steady stream of frames cannot put the display off:
    // the first waiting line appears about 40 ms after it was queued.
    if (!sentTraceTimer_->isActive()) sentTraceTimer_->start();
}

// Runs from the timer and also directly from traceReceived(). Stopping the timer first saves a
// second, empty run after a direct call.
void TMain_Form::showSentLines() {
    sentTraceTimer_->stop();
    for (const QString& line : std::as_const(unshownSent_)) sentTrace_->appendPlainText(line);
    unshownSent_.clear();
}

void TMain_Form::traceReceived(const std::string& line) {
    // Waiting sent lines are written first, so a request is on screen before the reply it drew.
    showSentLines();
    receivedTrace_->appendPlainText(u(line));
}

// Lines still waiting are dropped too; otherwise they would turn up in the cleared memo when the
// timer fired.
void TMain_Form::clearTraces() {
    sentTraceTimer_->stop();
    unshownSent_.clear();
    sentTrace_->clear();
    receivedTrace_->clear();
}

void TMain_Form::consoleLine(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    // Flushed after each line, because output to a pipe or file is otherwise buffered and would
    // show up late.
    std::fflush(stdout);
}

void TMain_Form::showInformation(const std::string& text) { showInformation(text, {}); }

// information_ keeps the text as it came, while the box shows a copy with carriage returns turned
// into line breaks: "A\rB" appears on two lines. The detail goes under the main text and may be
// empty.
void TMain_Form::showInformation(const std::string& text, const QString& detail) {
    const QString t = u(text);
    information_.append(t);
    QString shown = t;
    shown.replace('\r', '\n');
    // Over the dialog or viewer the engineer is looking at, not behind it.
    QWidget* over = QApplication::activeModalWidget();
    if (!over || over == this) over = this;
    QMessageBox* box =
        showMessageBox(QMessageBox::Information, windowTitle(), shown, over, "msgInformation");
    box->setInformativeText(detail);
}

// Going through statusPage() builds the page if a reply arrives before it exists. The status bar
// text is handled by the helper that compares first, as replies often repeat the same text.
void TMain_Form::statusDecoded(const mvr::udp::StatusPage& page) {
    statusPage()->apply(page);
    setTextIfChanged(linkStatus_, u(page.linkText));
}

void TMain_Form::staleChanged(bool stale, const std::string& text) {
    statusPage()->setStale(stale);
    setTextIfChanged(staleStatus_, u(text));
}

void TMain_Form::setSchedulerInterval(int ms) { udpHost_->setSchedulerInterval(ms); }

void TMain_Form::setSchedulerEnabled(bool enabled) { udpHost_->setSchedulerEnabled(enabled); }

// The log callbacks test viewer_ before using it. With no viewer the engine's report is dropped
// here, and the transfer's own state stays with the engine.
void TMain_Form::logCountArrived(int total) {
    if (viewer_) viewer_->setRecordCount(total);
}

void TMain_Form::logProgress(int percent, int total) {
    if (viewer_) viewer_->setProgress(percent, total);
}

void TMain_Form::logRecord(int row, const std::vector<std::string>& cells) {
    if (viewer_) viewer_->setRecord(row, cells);
}

void TMain_Form::logRecordsArriving() {
    if (viewer_) viewer_->recordsArriving();
}

// The watchdog stops before the message is shown, so it cannot tick for a finished transfer while
// the box is up. The viewer is brought to its final state first, and the box then appears over it.
void TMain_Form::logComplete(const std::string& message) {
    logWatchdog_->stop();
    if (viewer_) viewer_->transferComplete();
    showInformation(message);
}

// Same order as logComplete(), for a controller log without records: the viewer is told that it is
// empty instead of complete.
void TMain_Form::logEmpty(const std::string& message) {
    logWatchdog_->stop();
    if (viewer_) viewer_->transferEmpty();
    showInformation(message);
}

// Both timers stop before the link closes, so neither of them can drive the engine onto a closed
// socket.
void TMain_Form::closeEvent(QCloseEvent* event) {
    schedulerTimer_->stop();
    staleTimer_->stop();
    link_->close();
    QMainWindow::closeEvent(event);
}

}  // namespace mvr::gui::udptool

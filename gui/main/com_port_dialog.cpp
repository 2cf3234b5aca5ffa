/*
 * Lets the user pick a serial port or a TCP host and brings that link up through the host window's
 * link objects and the engine. The engine's link mode is the shared state: the radio handlers set
 * it, and connectLink(), leave() and done() branch on it. Choosing serial already opens a port, so
 * connectLink() mostly confirms or switches it, while the TCP link is not started until
 * connectLink(). The flags connected_ and left_ make sure that the host hears at most once that
 * the dialog was left without connecting.
 */
#include "gui/main/com_port_dialog.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "core/session/engine.h"
#include "gui/common/error_box.h"
#include "gui/instruments/serial_ports.h"
#include "gui/main/main_window_host.h"
#include "platform/serial_link.h"
#include "platform/settings.h"
#include "platform/tcp_link.h"

namespace mvr::gui {

namespace {
const char* const kCaption = "접속 ";
const char* const kSerial = "Serial Port";
const char* const kTcp = "TCP/IP (HOST)";
const char* const kConnect = "접속 ";
const char* const kFindPorts = "포트 찾기 ";
const char* const kLeave = "나가기 ";
const char* const kNoSerialPort = "Can not find the serial port";
}  // namespace

TfrmComPort::TfrmComPort(MainWindowHost& host, QWidget* parent) : QDialog(parent), host_(host) {
    setObjectName("frmComPort");
    setWindowTitle(QString::fromUtf8(kCaption));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);

    rbSerial_ = new QRadioButton(QString::fromUtf8(kSerial), this);
    rbSerial_->setObjectName("rbSerial");
    rbTcp_ = new QRadioButton(QString::fromUtf8(kTcp), this);
    rbTcp_->setObjectName("rbTcp");
    // Both start cleared; the handlers set them, so they are not auto-exclusive.
    rbSerial_->setAutoExclusive(false);
    rbTcp_->setAutoExclusive(false);

    portSelect_ = new QComboBox(this);
    portSelect_->setObjectName("PortSelect");
    // Editable so that a device path (the simulator's pseudo-terminal) can be typed.
    portSelect_->setEditable(true);
    // Enter on a typed path adds it as an item without device data, which is why devicePath()
    // falls back to the item's text.
    portSelect_->setInsertPolicy(QComboBox::InsertAtBottom);
    portSelect_->setMinimumWidth(200);
    hostAddressEdit_ = new QLineEdit(host_.defaultHostText(), this);
    hostAddressEdit_->setObjectName("edtHostIP");
    hostAddressEdit_->setToolTip("address or address:port");

    connectButton_ = new QPushButton(QString::fromUtf8(kConnect), this);
    connectButton_->setObjectName("btnConnect");
    findPortButton_ = new QPushButton(QString::fromUtf8(kFindPorts), this);
    findPortButton_->setObjectName("btnFindPort");
    exitButton_ = new QPushButton(QString::fromUtf8(kLeave), this);
    exitButton_->setObjectName("btnExit");
    // Otherwise Enter in the port box or the address field could also press one of these buttons.
    for (QPushButton* b : {connectButton_, findPortButton_, exitButton_}) b->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addWidget(rbSerial_, 0, 0);
    grid->addWidget(portSelect_, 0, 1);
    grid->addWidget(rbTcp_, 1, 0);
    grid->addWidget(hostAddressEdit_, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(connectButton_);
    buttons->addWidget(findPortButton_);
    buttons->addStretch();
    buttons->addWidget(exitButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    setFixedSize(400, 130);

    connect(rbSerial_, &QRadioButton::clicked, this, &TfrmComPort::chooseSerial);
    connect(rbTcp_, &QRadioButton::clicked, this, &TfrmComPort::chooseTcp);
    connect(findPortButton_, &QPushButton::clicked, this, &TfrmComPort::findPorts);
    connect(connectButton_, &QPushButton::clicked, this, &TfrmComPort::connectLink);
    connect(exitButton_, &QPushButton::clicked, this, &TfrmComPort::leave);
    // activated comes from the user's choice, not from clear(), addItem() or setCurrentIndex(), so
    // findPorts() can refill the list without running portChosen().
    connect(portSelect_, &QComboBox::activated, this, &TfrmComPort::portChosen);

    // With no mode chosen, leaving the dialog does not touch the serial port, because leave() and
    // done() close it in Serial mode only.
    host_.engine().setLinkMode(link::LinkMode::None);
    rbSerial_->setChecked(false);
    rbTcp_->setChecked(false);
    portSelect_->setEnabled(true);
    hostAddressEdit_->setEnabled(false);
    connectButton_->setEnabled(false);
}

void TfrmComPort::chooseSerial() {
    host_.engine().setLinkMode(link::LinkMode::Serial);
    serialOpenedHere_ = true;
    // Without auto-exclusion a click on the checked button clears it, so the handler sets it
    // again.
    rbSerial_->setChecked(true);
    rbTcp_->setChecked(false);
    portSelect_->setEnabled(true);
    hostAddressEdit_->setEnabled(false);
    connectButton_->setEnabled(true);
    findPorts();
}

void TfrmComPort::chooseTcp() {
    host_.engine().setLinkMode(link::LinkMode::Tcp);
    rbSerial_->setChecked(false);
    portSelect_->setEnabled(false);
    // A port that was open before this dialog stays open while the user is still choosing;
    // connectLink() closes it once the TCP address has been accepted.
    if (serialOpenedHere_) host_.serialLink().close();
    rbTcp_->setChecked(true);
    hostAddressEdit_->setEnabled(true);
    connectButton_->setEnabled(true);
}

void TfrmComPort::findPorts() {
    // Adapters are also offered by their /dev/serial/by-id names, which survive replugging.
    auto ports = withStableNames(host_.serialLink().findPorts());
    // A configured device (the simulator's pseudo-terminal, an adapter's
    // by-id link) is not in the system's list; it comes first when present.
    const QString configured = host_.configuredSerialPort();
    if (!configured.isEmpty() && QFileInfo::exists(configured)) {
        ports.prepend({configured, configured});
    }
    portSelect_->clear();
    for (const auto& p : ports) portSelect_->addItem(p.name, p.devicePath);
    if (ports.isEmpty()) {
        host_.showMessage(MessageStyle::Plain, QString::fromUtf8(kNoSerialPort), this);
        return;
    }
    // The first entry is opened at once, so a configured device that exists wins over the ports
    // found. With an empty list the function has already returned and the link keeps its device.
    portSelect_->setCurrentIndex(0);
    host_.serialLink().setDevice(devicePath(0));
    openChosenPort();
}

// Turns a list index into the path to open. An entry shown by name with "/dev/ttyUSB0" as its data
// gives that path, a typed entry without data gives its own text, and an index out of range, such
// as -1, gives the text in the edit field.
QString TfrmComPort::devicePath(int index) const {
    if (index < 0 || index >= portSelect_->count()) return portSelect_->currentText().trimmed();
    // Found ports carry their device path; a typed entry is the path (or name) itself.
    const QString found = portSelect_->itemData(index).toString();
    return found.isEmpty() ? portSelect_->itemText(index).trimmed() : found;
}

// Both callers ignore the result: after a failure the error is shown and the dialog stays open for
// another choice.
bool TfrmComPort::openChosenPort() {
    if (host_.serialLink().open()) return true;
    showApplicationError(host_.serialLink().errorText(), this);
    return false;
}

void TfrmComPort::portChosen(int index) {
    host_.serialLink().close();
    host_.serialLink().setDevice(devicePath(index));
    openChosenPort();
}

void TfrmComPort::connectLink() {
    auto& engine = host_.engine();
    if (engine.linkMode() == link::LinkMode::Serial) {
        auto& serial = host_.serialLink();
        // A path typed but not confirmed with Enter still counts.
        const QString typed = portSelect_->currentText().trimmed();
        // Text that matches an entry is mapped to that entry's device path; other text is taken as
        // the path. The port is closed and set anew only if the device differs, so one opened by
        // findPorts() is kept. An empty field leaves the device as it is.
        if (!typed.isEmpty()) {
            const int index = portSelect_->findText(typed);
            const QString wanted = index >= 0 ? devicePath(index) : typed;
            if (wanted != serial.device()) {
                serial.close();
                serial.setDevice(wanted);
            }
        }
        if (!serial.open()) {
            // No link and no polling; the dialog still closes.
            const QString reason = serial.errorText();
            // Set before accept(), which runs done(): the flag stops done() from telling the host
            // that the dialog was left. The error box belongs to the parent because this dialog is
            // closing.
            connected_ = true;
            accept();
            showApplicationError(reason, parentWidget());
            return;
        }
        host_.tcpLink().disconnectFromController();
        host_.serialLinkOpened(typed.isEmpty() ? serial.displayName() : typed);
        host_.rememberSerialPort(serial.device());
        serial.setReceiveEnabled(true);
        engine.connectSerial();
        connected_ = true;
        accept();
        return;
    }
    if (engine.linkMode() == link::LinkMode::Tcp) {
        // An address without a port gets the host's default port. Text that can't be parsed leaves
        // both links untouched and the dialog open for correction.
        const auto hp = platform::parseHostPort(hostAddressEdit_->text(), host_.defaultTcpPort());
        if (!hp) {
            showApplicationError(QStringLiteral("edtHostIP: '%1' is not an address or address:port")
                                     .arg(hostAddressEdit_->text()),
                                 this);
            return;
        }
        host_.serialLink().close();
        host_.tcpLink().setHost(hp->host, hp->port);
        host_.serialLink().setReceiveEnabled(false);
        host_.tcpLinkOpened(hostAddressEdit_->text().trimmed());
        host_.rememberTcpHost(hp->host, hp->port);
        // Asynchronous: "Please, Check PC Lan Port Connection!" comes later if it fails.
        engine.connectTcp();
        findPortButton_->setEnabled(false);
        connected_ = true;
        accept();
    }
}

void TfrmComPort::leave() {
    // Set first, since reject() ends in done(), which would otherwise notify the host a second
    // time.
    left_ = true;
    host_.connectDialogLeft();
    if (host_.engine().linkMode() == link::LinkMode::Serial) host_.serialLink().close();
    reject();
}

void TfrmComPort::done(int result) {
    // The close box leaves as "나가기 " does, so that "연결하기 " comes back.
    if (!connected_ && !left_) {
        left_ = true;
        host_.connectDialogLeft();
        if (host_.engine().linkMode() == link::LinkMode::Serial) host_.serialLink().close();
    }
    QDialog::done(result);
}

}  // namespace mvr::gui

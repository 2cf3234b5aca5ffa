/*
 * Builds a page of read-only network fields once and refills them on demand. The constructor makes
 * each line edit through one helper and gives it an object name; showNetwork later looks the edits
 * up by those names, so the page keeps no pointers to them. The names are thus the link between
 * the two halves and must be spelled alike in both. A snapshot is first turned into display texts
 * and then takes the same path.
 */
#include "gui/views/acl_page.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace mvr::gui {

namespace {

constexpr const char* kEthSpeedText = "Ethernet Speed";
constexpr const char* kDeviceIdText = "Device ID";
constexpr const char* kAclEnText = "ACL";
constexpr const char* kTcpFlagText = "TCP Connection";
constexpr const char* kTcpComFailText = "TCP Reset Count";
constexpr const char* kWatchdogText = "Watchdog Count";
constexpr const char* kAddedTitle = "ACL IP Range";
constexpr const char* kDefaultTitle = "Default ACL IP Range";
constexpr const char* kStartText = "Start IP";
constexpr const char* kEndText = "End IP";

QLineEdit* field(QWidget* parent, const QString& name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    edit->setAlignment(Qt::AlignCenter);
    edit->setMinimumWidth(130);
    return edit;
}

// A field's name is the prefix, the row and the column: with the prefix "edtACL_IP", row 3 holds
// edtACL_IP31 (start) and edtACL_IP32 (end). The labels are made without a parent; the grid is
// already installed on the group, so adding them makes the group their owner.
QGroupBox* rangeGroup(QWidget* parent, const char* title, const char* prefix) {
    auto* group = new QGroupBox(title, parent);
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(kStartText), 0, 1, Qt::AlignCenter);
    grid->addWidget(new QLabel(kEndText), 0, 2, Qt::AlignCenter);
    for (int n = 1; n <= 5; ++n) {
        grid->addWidget(new QLabel(QString("#%1").arg(n)), n, 0);
        grid->addWidget(field(group, QString("%1%2%3").arg(prefix).arg(n).arg(1)), n, 1);
        grid->addWidget(field(group, QString("%1%2%3").arg(prefix).arg(n).arg(2)), n, 2);
    }
    return group;
}

}  // namespace

AclPage::AclPage(QWidget* parent) : QWidget(parent) {
    setObjectName("AclPage");
    auto* layout = new QGridLayout(this);
    auto* status = new QGroupBox("Network", this);
    auto* grid = new QGridLayout(status);
    const std::array<std::pair<const char*, const char*>, 6> rows = {{
        {kEthSpeedText, "edtEthSpeed"},
        {kDeviceIdText, "edtDeviceID"},
        {kAclEnText, "edtACLEn"},
        {kTcpFlagText, "edtTcpFlag"},
        {kTcpComFailText, "edtTcpComFailCnt"},
        {kWatchdogText, "edtWatchdogCnt"},
    }};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        grid->addWidget(new QLabel(rows[i].first), static_cast<int>(i), 0);
        grid->addWidget(field(status, rows[i].second), static_cast<int>(i), 1);
    }
    // The box spans both rows of the left column, beside the two stacked range groups; AlignTop
    // keeps it at its own height instead of stretching it to theirs.
    layout->addWidget(status, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(rangeGroup(this, kAddedTitle, "edtACL_IP"), 0, 1);
    layout->addWidget(rangeGroup(this, kDefaultTitle, "edtACL_DIP"), 1, 1);
    // Row 2 is empty and takes all spare height, which keeps the groups together at the top.
    layout->setRowStretch(2, 1);
}

void AclPage::showNetwork(const device::NetworkDisplay& d) {
    // A name that matches no edit is passed over without a message.
    auto set = [this](const QString& name, const std::string& text) {
        if (auto* edit = findChild<QLineEdit*>(name)) edit->setText(QString::fromStdString(text));
    };
    set("edtEthSpeed", d.ethSpeed);
    set("edtDeviceID", d.deviceId);
    set("edtACLEn", d.aclEnabled);
    set("edtTcpFlag", d.tcpFlag);
    set("edtTcpComFailCnt", d.tcpComFailCount);
    set("edtWatchdogCnt", d.watchdogCount);
    // Field names count from 1 and the arrays from 0: edtACL_IP11 shows addedRanges[0].start.
    for (int n = 1; n <= 5; ++n) {
        set(QString("edtACL_IP%1%2").arg(n).arg(1), d.addedRanges[n - 1].start);
        set(QString("edtACL_IP%1%2").arg(n).arg(2), d.addedRanges[n - 1].end);
        set(QString("edtACL_DIP%1%2").arg(n).arg(1), d.defaultRanges[n - 1].start);
        set(QString("edtACL_DIP%1%2").arg(n).arg(2), d.defaultRanges[n - 1].end);
    }
}

void AclPage::showNetwork(const device::DeviceSnapshot& snapshot) {
    showNetwork(device::NetworkBlockDisplay(snapshot));
}

}  // namespace mvr::gui

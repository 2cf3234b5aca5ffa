/*
 * Builds two settings windows, loads them from the host's device snapshot and turns their contents
 * into data for sending. Each constructor creates the widgets, registers captions under field
 * names, fills the fields and connects the buttons. On OK the widget contents are copied as plain
 * text and flags into a form struct, and a forms builder either returns an error, which is shown,
 * or a result, which is sent through the base class. The IP window sends one frame built with the
 * help of the record kept from opening; the ACL window sends a batch.
 */
#include "gui/dialogs/network_dialogs.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/device/display/network_display.h"

namespace mvr::gui {
namespace {

// The Korean literals hold UTF-8 bytes, so they go through QString::fromUtf8 or u() before
// reaching a widget; the plain ASCII ones can be passed directly.
const char* const kIpCaption = "IP 설정 ";
const char* const kIpGroup = "IP 설정 ";
const char* const kIpTick = "정류기 IP 주소";
const char* const kGwTick = "GATEWAY";
const char* const kSmTick = "SUBNET MASK";
const char* const kMacTick = "Mac 주소";
const char* const kBarcodeLabel = "Mac 주소 바코드";
const char* const kMacConvertText = "Mac 주소변환";
const char* const kSnmpGroup = "SNMP 설정 ";
// Spaced by hand: it is a single label that has to sit over three separate check boxes.
const char* const kSnmpHeading = "Get   Set    Trap";
const char* const kOkText = "설정 ";
const char* const kUntickAllText = "전체해제 ";
const char* const kDefaultText = "기본값 ";
const char* const kExitText = "나가기 ";

const char* const kAclCaption = "ACL 설정 ";
const char* const kAclGroup = "ACL 설정 ";
const char* const kSpeedTick = "Ethernet Speed";
const char* const kIdTick = "장비 ID ";
const char* const kIdHint = "10자리 입력 ";
const char* const kAclTick = "ACL 사용(공인망) / 미사용(QTN망) ";

// Octet fields of one row with the separators between them.
template <std::size_t N>
void addOctets(QGridLayout* grid, int row, int column, std::array<QLineEdit*, N>& fields,
               const QString& prefix, int maxLength, QWidget* parent, const QString& sep = ".") {
    // Object names are the prefix plus a one-based number, so "edtIP" gives edtIP1 to edtIP4 while
    // the array index runs from 0 to 3. The captionField calls rebuild these names, so a changed
    // prefix has to change there too.
    auto* h = new QHBoxLayout;
    h->setSpacing(2);
    for (std::size_t i = 0; i < N; ++i) {
        // The separator goes before each field but the first, which gives N-1 of them: three dots
        // for an address, five colons for a MAC.
        if (i > 0) h->addWidget(new QLabel(sep, parent));
        fields[i] = makeEdit(prefix + QString::number(i + 1), maxLength, parent, 44);
        fields[i]->setAlignment(Qt::AlignCenter);
        h->addWidget(fields[i]);
    }
    h->addStretch();
    grid->addLayout(h, row, column);
}

// N is deduced from both arrays, so pairing a row with a record of another length does not
// compile.
template <std::size_t N>
void setTexts(std::array<QLineEdit*, N>& fields, const std::array<std::string, N>& texts) {
    for (std::size_t i = 0; i < N; ++i) fields[i]->setText(u(texts[i]));
}

// Returns the text as typed, without parsing or range checks; an empty field comes back as an
// empty string and is left to the forms builder.
template <std::size_t N>
std::array<std::string, N> texts(const std::array<QLineEdit*, N>& fields) {
    std::array<std::string, N> out;
    for (std::size_t i = 0; i < N; ++i) out[i] = toStd(fields[i]->text());
    return out;
}

}  // namespace

// The order matters: the fields must exist before showFields writes to them, and stored_ must be
// filled before OK can use it.
TfrmIPSetting::TfrmIPSetting(DialogHost& host, const QString& defaultMac, QWidget* parent)
    : SettingsDialog(host, DialogId::IpSetting, parent), defaultMac_(defaultMac) {
    setObjectName("TfrmIPSetting");
    setWindowTitle(QString::fromUtf8(kIpCaption));

    auto* group = new QGroupBox(QString::fromUtf8(kIpGroup), this);
    group->setObjectName("gbIP");
    auto* grid = new QGridLayout(group);
    tickIp_ = makeCheck("ckIP", QString::fromUtf8(kIpTick), group);
    tickGw_ = makeCheck("ckGW", QString::fromUtf8(kGwTick), group);
    tickSm_ = makeCheck("ckSM", QString::fromUtf8(kSmTick), group);
    tickMac_ = makeCheck("ckMAC", QString::fromUtf8(kMacTick), group);
    grid->addWidget(tickIp_, 0, 0);
    addOctets(grid, 0, 1, ip_, "edtIP", 3, group);
    grid->addWidget(tickGw_, 1, 0);
    addOctets(grid, 1, 1, gw_, "edtGW", 3, group);
    grid->addWidget(tickSm_, 2, 0);
    addOctets(grid, 2, 1, sm_, "edtSM", 3, group);
    grid->addWidget(tickMac_, 3, 0);
    // The MAC row differs from the address rows in having six fields of two characters with colons
    // between them.
    addOctets(grid, 3, 1, mac_, "edtMAC", 2, group, ":");
    grid->addWidget(new QLabel(QString::fromUtf8(kBarcodeLabel), group), 4, 0);
    auto* barcodeRow = new QHBoxLayout;
    // 17 characters fit six two-character octets with five separators: 12 + 5.
    barcode_ = makeEdit("edtBCode", 17, group, 170);
    auto* convert = makeButton("btnMacConvert", QString::fromUtf8(kMacConvertText), group);
    barcodeRow->addWidget(barcode_);
    barcodeRow->addWidget(convert);
    barcodeRow->addStretch();
    grid->addLayout(barcodeRow, 4, 1);

    // Carried along with the record; the engineer does not edit it here.
    auto* snmpGroup = new QGroupBox(QString::fromUtf8(kSnmpGroup), this);
    snmpGroup->setObjectName("gbSnmp");
    auto* sgrid = new QGridLayout(snmpGroup);
    sgrid->addWidget(new QLabel(kSnmpHeading, snmpGroup), 0, 2);
    // Row numbers in names are one-based, so the third octet of the second row is edtSnmp2_3. The
    // caption loop further down must produce the same names.
    for (int i = 0; i < 5; ++i) {
        const QString n = QString::number(i + 1);
        SnmpRow& r = snmp_[i];
        r.tick = makeCheck("ckSnmp" + n, "SNMP IP " + n, snmpGroup);
        sgrid->addWidget(r.tick, i + 1, 0);
        addOctets(sgrid, i + 1, 1, r.ip, "edtSnmp" + n + "_", 3, snmpGroup);
        auto* access = new QHBoxLayout;
        r.get = makeCheck("ckGet" + n, "", snmpGroup);
        r.set = makeCheck("ckSet" + n, "", snmpGroup);
        r.trap = makeCheck("ckTrap" + n, "", snmpGroup);
        for (QCheckBox* c : {r.get, r.set, r.trap}) access->addWidget(c);
        sgrid->addLayout(access, i + 1, 2);
    }
    // Hiding the group leaves its widgets alive: showFields and defaultsClicked still write to
    // them, and form() still reads them into the record on OK.
    snmpGroup->setVisible(false);

    auto* ok = makeButton("btnOK", QString::fromUtf8(kOkText), this);
    auto* untick = makeButton("btnUntickAll", QString::fromUtf8(kUntickAllText), this);
    auto* defaults = makeButton("btnDefault", QString::fromUtf8(kDefaultText), this);
    auto* exit = makeButton("btnExit", QString::fromUtf8(kExitText), this);
    auto* v = new QVBoxLayout(this);
    v->addWidget(group);
    v->addWidget(snmpGroup);
    v->addLayout(buttonRow({ok, untick, defaults, exit}));

    // Pairs field names with the tick box text of their row. The inner loop runs to 6 for the MAC
    // row; the address rows have four fields, so numbers 5 and 6 match no widget there.
    const std::array<std::pair<const char*, const char*>, 4> rows = {
        {{"edtIP", kIpTick}, {"edtGW", kGwTick}, {"edtSM", kSmTick}, {"edtMAC", kMacTick}}};
    for (auto [prefix, caption] : rows) {
        for (int i = 1; i <= 6; ++i) captionField(prefix + QString::number(i), u(caption));
    }
    // No widget created above carries these four names; each one stands for a row as a whole and
    // gets the caption of that row's tick box.
    captionField("MacText", u(kMacTick));
    captionField("IpText", u(kIpTick));
    captionField("GatewayText", u(kGwTick));
    captionField("SubnetMaskText", u(kSmTick));
    for (int n = 1; n <= 5; ++n) {
        for (int i = 1; i <= 4; ++i) {
            captionField(QString("edtSnmp%1_%2").arg(n).arg(i), QString("SNMP IP %1").arg(n));
        }
    }

    // The record as it was when the window opened. It is kept because buildNetworkFrame takes it
    // as a second input beside the edited form.
    stored_ = forms::splitNetworkIdentity(host.snapshot().networkIdentity);
    showFields(stored_);

    connect(ok, &QPushButton::clicked, this, &TfrmIPSetting::okClicked);
    connect(untick, &QPushButton::clicked, this, &TfrmIPSetting::untickAll);
    connect(defaults, &QPushButton::clicked, this, &TfrmIPSetting::defaultsClicked);
    connect(exit, &QPushButton::clicked, this, &TfrmIPSetting::exitClicked);
    connect(convert, &QPushButton::clicked, this, &TfrmIPSetting::macConvertClicked);
}

// Writes values only and leaves the row tick boxes alone, so loading a record does not mark
// anything for writing. Get, set and trap are part of the record's values and are therefore set
// here.
void TfrmIPSetting::showFields(const forms::NetworkFields& f) {
    setTexts(mac_, f.mac);
    setTexts(ip_, f.ip);
    setTexts(sm_, f.subnetMask);
    setTexts(gw_, f.gateway);
    for (int i = 0; i < 5; ++i) {
        setTexts(snmp_[i].ip, f.snmp[i].ip);
        snmp_[i].get->setChecked(f.snmp[i].get);
        snmp_[i].set->setChecked(f.snmp[i].set);
        snmp_[i].trap->setChecked(f.snmp[i].trap);
    }
}

// Copies the ticks and also the contents of unticked rows, so the builder sees the whole window
// and decides what to use. Nothing is validated at this point.
forms::NetworkForm TfrmIPSetting::form() const {
    forms::NetworkForm f;
    f.tickIp = tickIp_->isChecked();
    f.tickGateway = tickGw_->isChecked();
    f.tickMask = tickSm_->isChecked();
    f.tickMac = tickMac_->isChecked();
    f.fields.mac = texts(mac_);
    f.fields.ip = texts(ip_);
    f.fields.subnetMask = texts(sm_);
    f.fields.gateway = texts(gw_);
    for (int i = 0; i < 5; ++i) {
        forms::SnmpFields& s = f.fields.snmp[i];
        s.ticked = snmp_[i].tick->isChecked();
        s.ip = texts(snmp_[i].ip);
        s.get = snmp_[i].get->isChecked();
        s.set = snmp_[i].set->isChecked();
        s.trap = snmp_[i].trap->isChecked();
    }
    return f;
}

// Clears the row selections, including those in the hidden SNMP group. The get, set and trap boxes
// are values rather than selections and keep their state.
void TfrmIPSetting::untickAll() {
    for (QCheckBox* c : {tickIp_, tickGw_, tickSm_, tickMac_}) c->setChecked(false);
    for (SnmpRow& r : snmp_) r.tick->setChecked(false);
}

// The frame is built while the ticks are still set, because form() reads them. On an error the
// method returns before unticking, so the entries and the selection stay for correction.
void TfrmIPSetting::okClicked() {
    auto frame = forms::buildNetworkFrame(form(), stored_);
    if (!frame) {
        showConversionError(frame.error());
        return;
    }
    // Clearing the ticks here cannot change the frame, which is already built; a second click on
    // OK starts from an empty selection.
    untickAll();
    sendBlock(frame.value());
}

// Changes the window only; nothing is sent until OK. The ticks for address, gateway, mask and SNMP
// rows come from the defaults, while the MAC tick keeps its present state although the MAC text is
// replaced.
void TfrmIPSetting::defaultsClicked() {
    const forms::NetworkForm d = forms::networkDefaults(toStd(defaultMac_));
    setTexts(ip_, d.fields.ip);
    setTexts(gw_, d.fields.gateway);
    setTexts(sm_, d.fields.subnetMask);
    setTexts(mac_, d.fields.mac);
    tickIp_->setChecked(d.tickIp);
    tickGw_->setChecked(d.tickGateway);
    tickSm_->setChecked(d.tickMask);
    for (int i = 0; i < 5; ++i) {
        setTexts(snmp_[i].ip, d.fields.snmp[i].ip);
        snmp_[i].get->setChecked(d.fields.snmp[i].get);
        snmp_[i].set->setChecked(d.fields.snmp[i].set);
        snmp_[i].trap->setChecked(d.fields.snmp[i].trap);
        snmp_[i].tick->setChecked(d.fields.snmp[i].ticked);
    }
}

// Overwrites all six MAC fields with the converted barcode text and ticks the row, so that the
// next OK includes it. Sending still needs that OK.
void TfrmIPSetting::macConvertClicked() {
    setTexts(mac_, forms::macFieldsFromBarcode(toStd(barcode_->text())));
    tickMac_->setChecked(true);
}

// Same sequence as the IP window, except that the loaded values come through an AclForm, the same
// struct that okClicked fills for the builder.
TfrmACLSetting::TfrmACLSetting(DialogHost& host, QWidget* parent)
    : SettingsDialog(host, DialogId::AclSetting, parent) {
    setObjectName("TfrmACLSetting");
    setWindowTitle(QString::fromUtf8(kAclCaption));

    auto* group = new QGroupBox(QString::fromUtf8(kAclGroup), this);
    group->setObjectName("gbACL");
    auto* grid = new QGridLayout(group);
    tickSpeed_ = makeCheck("ckEthernetSpeed", kSpeedTick, group);
    // The form carries the list position, so the order of the entries matters: "100M" is position
    // 2, and its paired number is 2 as well.
    speed_ = makeList("cbEthernetSpeed", {"Auto", "10M", "100M", "1G"}, {0, 1, 2, 3}, group);
    tickId_ = makeCheck("ckDeviceID", QString::fromUtf8(kIdTick), group);
    deviceId_ = makeEdit("edtDeviceID", 10, group, 140);
    deviceId_->setPlaceholderText(QString::fromUtf8(kIdHint));
    tickAcl_ = makeCheck("ckACL", QString::fromUtf8(kAclTick), group);
    // Position 0 means not used and position 1 means used, the reverse of the order in which the
    // tick box text names them.
    acl_ =
        makeList("cbACL", {QString::fromUtf8("미사용"), QString::fromUtf8("사용")}, {0, 1}, group);
    grid->addWidget(tickSpeed_, 0, 0);
    grid->addWidget(speed_, 0, 1, Qt::AlignLeft);
    grid->addWidget(tickId_, 1, 0);
    grid->addWidget(deviceId_, 1, 1, Qt::AlignLeft);
    grid->addWidget(tickAcl_, 2, 0);
    grid->addWidget(acl_, 2, 1, Qt::AlignLeft);
    // The first three grid rows are taken, so range r goes to row 3 + r and the five ranges fill
    // rows 3 to 7. Labels and field names count from 1.
    for (int r = 0; r < 5; ++r) {
        RangeRow& row = ranges_[r];
        row.tick =
            makeCheck("ckRange" + QString::number(r + 1), "#" + QString::number(r + 1), group);
        auto* h = new QHBoxLayout;
        h->setSpacing(2);
        for (int i = 0; i < 4; ++i) {
            if (i > 0) h->addWidget(new QLabel(".", group));
            // The name comes from the forms function rather than a local prefix. The caption loop
            // below calls the same function with the same one-based numbers, so both sides agree.
            row.start[i] = makeEdit(u(forms::aclStartField(r + 1, i + 1)), 3, group, 40);
            row.start[i]->setAlignment(Qt::AlignCenter);
            h->addWidget(row.start[i]);
        }
        h->addWidget(new QLabel(" ~ ", group));
        for (int i = 0; i < 4; ++i) {
            if (i > 0) h->addWidget(new QLabel(".", group));
            row.end[i] = makeEdit(u(forms::aclEndField(r + 1, i + 1)), 3, group, 40);
            row.end[i]->setAlignment(Qt::AlignCenter);
            h->addWidget(row.end[i]);
        }
        grid->addWidget(row.tick, 3 + r, 0);
        grid->addLayout(h, 3 + r, 1);
    }

    auto* ok = makeButton("btnOK", QString::fromUtf8(kOkText), this);
    auto* exit = makeButton("btnExit", QString::fromUtf8(kExitText), this);
    auto* v = new QVBoxLayout(this);
    v->addWidget(group);
    v->addLayout(buttonRow({ok, exit}));

    captionField("edtDeviceID", u(kIdTick));
    for (int r = 1; r <= 5; ++r) {
        for (int i = 1; i <= 4; ++i) {
            captionField(u(forms::aclStartField(r, i)), QString("#%1").arg(r));
            captionField(u(forms::aclEndField(r, i)), QString("#%1").arg(r));
        }
    }

    // Values are loaded but the ticks are not touched, so the window opens without marking loaded
    // values for writing. The device ID text is taken from the network block display, not straight
    // from a register.
    const auto& snap = host.snapshot();
    const forms::AclForm f =
        forms::aclFromSnapshot(snap, device::NetworkBlockDisplay(snap).deviceId);
    speed_->setCurrentIndex(f.speedIndex);
    acl_->setCurrentIndex(f.aclIndex);
    deviceId_->setText(u(f.deviceId));
    for (int r = 0; r < 5; ++r) {
        setTexts(ranges_[r].start, f.ranges[r].start);
        setTexts(ranges_[r].end, f.ranges[r].end);
    }

    connect(ok, &QPushButton::clicked, this, &TfrmACLSetting::okClicked);
    connect(exit, &QPushButton::clicked, this, &TfrmACLSetting::exitClicked);
}

// Collects ticked and unticked rows alike, with the lists given as positions and the addresses as
// raw text; buildAclBatch does the conversion and reports what it cannot convert.
void TfrmACLSetting::okClicked() {
    forms::AclForm f;
    f.tickSpeed = tickSpeed_->isChecked();
    f.speedIndex = speed_->currentIndex();
    f.tickDeviceId = tickId_->isChecked();
    f.deviceId = toStd(deviceId_->text());
    f.tickAcl = tickAcl_->isChecked();
    f.aclIndex = acl_->currentIndex();
    for (int r = 0; r < 5; ++r) {
        f.ranges[r].ticked = ranges_[r].tick->isChecked();
        f.ranges[r].start = texts(ranges_[r].start);
        f.ranges[r].end = texts(ranges_[r].end);
    }
    auto batch = forms::buildAclBatch(f);
    if (!batch) {
        showConversionError(batch.error());
        return;
    }
    // Reached only after a successful build, so a failed one leaves the selection as it was. The
    // batch no longer depends on the widgets, and the values stay visible.
    for (QCheckBox* c : {tickSpeed_, tickId_, tickAcl_}) c->setChecked(false);
    for (RangeRow& r : ranges_) r.tick->setChecked(false);
    sendBatch(batch.value());
}

}  // namespace mvr::gui

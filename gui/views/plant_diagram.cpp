#include "gui/views/plant_diagram.h"

#include <QGroupBox>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

#include "gui/common/text.h"
#include "gui/common/widget_updates.h"
#include "gui/views/clickable_label.h"
#include "gui/views/pictures.h"

namespace mvr::gui {

namespace {

// Design texts, shown until the first status block is displayed.
constexpr const char* kAcText = "AC전압 : 0V";
constexpr const char* kDcvText = "DC전압 : 0V";
constexpr const char* kDcaText = "DC전류 : 0A";
constexpr const char* kBatteryGroupTitle = "Battery ";
constexpr const char* kBattText = "전류 : 0A";
constexpr const char* kBt1Text = "온도1 : 0C";
constexpr const char* kBt2Text = "온도2 : 0C";
constexpr const char* kRtText = "제어내부 온도: ";
constexpr const char* kChModeText = "충전모드 : ";
constexpr const char* kSetVText = "설정전압 : 0V";
constexpr const char* kDaText = "DA :";
constexpr const char* kCountGroupTitle = "Count ";
constexpr const char* kAlarmTestText =
    "경보시험 중이며 PC접속이 3분이상 되지 않으면 자동복귀합니다";
constexpr const char* kCapaText = "부하 사용율 : 0%";
constexpr const char* kStaleText = "No reply: last values shown";

const QColor kStaleColour(0x9a, 0x9a, 0x9a);
const QColor kAcColour(0xd4, 0x8a, 0x00);
const QColor kDcColour(0x1f, 0x6f, 0xbf);
const QColor kBatteryColour(0x2e, 0x9e, 0x4f);
const QColor kDischargeColour(0xe0, 0x7b, 0x00);
const QColor kIdleColour(0xb4, 0xbe, 0xc8);

void setTextColour(QWidget* w, const QColor& colour) {
    setPaletteColourIfChanged(w, QPalette::WindowText, colour);
}

// The room of each value label, to the right of its place: wider than the
// longest text the label shows, clear of the pictures and flow lines beside
// it (in the groups: to the group's edge, which clipped a longer text before).
constexpr int kAcRoom = 160;
constexpr int kDcRoom = PlantDiagram::kWidth - 1 - 419;
constexpr int kModeRoom = 200;
constexpr int kDaRoom = 90;

// Where the diagram paints the DC bus (its dot and its caption), with room to spare.
const QRect kDcBusArea(350, 40, 80, 35);

}  // namespace

BackdropLabel::BackdropLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void BackdropLabel::paintEvent(QPaintEvent* event) {
    {
        QPainter p(this);
        p.drawPixmap(0, 0, behind_.behind(*this));
    }
    QLabel::paintEvent(event);
}

FlowLine::FlowLine(QRect place, Qt::Orientation orientation, QColor colour, QObject* parent)
    : QObject(parent), place_(place), orientation_(orientation), colour_(colour) {}

bool FlowLine::setFrame(int frame) {
    if (frame_ == frame) return false;
    frame_ = frame;
    return true;
}

bool FlowLine::setStale(bool stale) {
    if (stale_ == stale) return false;
    stale_ = stale;
    return true;
}

bool FlowLine::setLive(bool live, QColor colour) {
    if (live_ == live && colour_ == colour) return false;
    live_ = live;
    colour_ = colour;
    return true;
}

void FlowLine::paint(QPainter& painter, qreal ratio) {
    const bool horizontal = orientation_ == Qt::Horizontal;
    const int length = horizontal ? place_.width() : place_.height();
    const int thickness = horizontal ? place_.height() : place_.width();
    // One period of 22 px spread over the eleven frames: 2 px per frame.
    constexpr int kPeriod = 22;
    constexpr int kDash = 10;
    const QColor colour = stale_ ? kStaleColour : live_ ? colour_ : kIdleColour;
    const QSize stripSize =
        horizontal ? QSize(length + kPeriod, thickness) : QSize(thickness, length + kPeriod);
    // The dashes over the line and one period more, drawn once per colour and
    // size: each animation step copies it shifted instead of filling eleven
    // anti-aliased shapes.  The shifts are whole pixels, so the copy is the
    // same picture.
    if (strip_.isNull() || stripColour_ != colour || strip_.deviceIndependentSize() != stripSize ||
        strip_.devicePixelRatio() != ratio) {
        strip_ = QPixmap(stripSize * ratio);
        strip_.setDevicePixelRatio(ratio);
        strip_.fill(QColor(0xdd, 0xe3, 0xe8));
        stripColour_ = colour;
        QPainter sp(&strip_);
        sp.setRenderHint(QPainter::Antialiasing);
        sp.setPen(Qt::NoPen);
        sp.setBrush(colour);
        for (int start = 0; start < length + kPeriod; start += kPeriod) {
            const QRectF dash = horizontal ? QRectF(start, 0.5, kDash, thickness - 1.0)
                                           : QRectF(0.5, start, thickness - 1.0, kDash);
            sp.drawRoundedRect(dash, 2, 2);
        }
    }
    const int shift = (frame_ - 1) * kPeriod / 11 - kPeriod;
    painter.setClipRect(place_);
    painter.drawPixmap(place_.topLeft() + (horizontal ? QPoint(shift, 0) : QPoint(0, shift)),
                       strip_);
}

FlowLayer::FlowLayer(const std::array<Place, 4>& places, QWidget* parent) : QWidget(parent) {
    setObjectName("FlowLines");
    QRect bounds;
    QRegion shape;
    for (const Place& p : places) {
        bounds |= p.place;
        shape += p.place;
    }
    setGeometry(bounds);
    // The widget is the lines and nothing between them, and they fill every
    // pixel of it: what lies behind is never painted for a step.
    setMask(shape.translated(-bounds.topLeft()));
    setAttribute(Qt::WA_OpaquePaintEvent);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        lines_[i] = new FlowLine(places[i].place, places[i].orientation, places[i].colour, this);
        lines_[i]->setObjectName(places[i].name);
    }
}

void FlowLayer::setFrames(const std::array<int, 4>& frames) {
    QRegion moved;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i]->setFrame(frames[i])) moved += local(lines_[i]);
    }
    // Painted in this turn: a queued update would wake the event loop once
    // more only to paint.
    if (!moved.isEmpty()) repaint(moved);
}

void FlowLayer::setStale(bool stale) {
    for (FlowLine* line : lines_) {
        if (line->setStale(stale)) update(local(line));
    }
}

void FlowLayer::setLive(std::size_t index, bool live, QColor colour) {
    if (lines_[index]->setLive(live, colour)) update(local(lines_[index]));
}

void FlowLayer::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.translate(-pos());
    const qreal ratio = devicePixelRatioF();
    for (FlowLine* line : lines_) {
        if (event->region().intersects(local(line))) line->paint(p, ratio);
    }
}

PlantDiagram::PlantDiagram(QWidget* parent) : QFrame(parent) {
    setObjectName("MainPanel");
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    setFrameShape(QFrame::Box);
    QFont f("Verdana", 9);
    f.setBold(true);
    setFont(f);

    addPicture("Image2", "ac_source.svg", QRect(14, 33, 73, 65));
    addPicture("Image6", "rectifier.svg", QRect(168, 46, 113, 43));
    addPicture("Image3", "load.svg", QRect(456, 38, 70, 63));
    flowLines_ =
        new FlowLayer({{
                          {"Image_AC", QRect(83, 62, 87, 5), Qt::Horizontal, kAcColour},
                          {"Image_Rect", QRect(280, 62, 85, 5), Qt::Horizontal, kDcColour},
                          {"Image_Sys", QRect(365, 62, 93, 5), Qt::Horizontal, kDcColour},
                          {"Image_Batt", QRect(360, 66, 5, 93), Qt::Vertical, kBatteryColour},
                      }},
                      this);
    battCharging_ = addPicture("Image_BattCh", "battery_charge.svg", QRect(321, 163, 65, 69));
    battCharging_->hide();
    battDischarging_ =
        addPicture("Image_BattDCh", "battery_discharge.svg", QRect(329, 163, 65, 69));

    acLabel_ = addLabel("Label_AC3R", kAcText, this, 18, 109, kAcRoom);
    dcvLabel_ = addLabel("Lable_DCV", kDcvText, this, 419, 106, kDcRoom);
    dcaLabel_ = addLabel("Lable_DCA", kDcaText, this, 419, 126, kDcRoom);

    batteryGroup_ = new QGroupBox(kBatteryGroupTitle, this);
    batteryGroup_->setObjectName("FlatGroupBox3");
    batteryGroup_->setGeometry(405, 180, 119, 85);
    const int batteryRoom = batteryGroup_->width() - 8;
    // The group's frame runs through their rooms: each paints it behind its
    // text itself, so that a new value does not repaint the group box.
    const auto inGroup = [&](const char* name, const char* text, int y) {
        QLabel* label = new BackdropLabel(text, batteryGroup_);
        label->setObjectName(name);
        placeValueLabel(label, 8, y, batteryRoom);
        return label;
    };
    battLabel_ = inGroup("Lable_Batt", kBattText, 20);
    bt1Label_ = inGroup("Label_BT", kBt1Text, 40);
    bt2Label_ = inGroup("Label_BT2", kBt2Text, 60);

    rtLabel_ = addLabel("Label_RT", kRtText, this, 18, 128, kAcRoom);
    rtLabel_->hide();
    chModeLabel_ = addLabel("Label_ChMode", kChModeText, this, 20, 235, kModeRoom);
    setVLabel_ = addLabel("Label_SetV", kSetVText, this, 20, 258, kModeRoom);
    daLabel_ = addLabel("Label_DA", kDaText, this, 333, 237, kDaRoom);
    daLabel_->hide();
    QLabel* capa = addLabel("Label_CAPA_P", kCapaText, this, 18, 200, 0);
    capa->hide();

    countGroup_ = new QGroupBox(kCountGroupTitle, this);
    countGroup_->setObjectName("Count_GroupBox");
    countGroup_->setGeometry(14, 142, 251, 80);
    QFont small("Verdana", 8);
    countGroup_->setFont(small);
    const int countRoom = countGroup_->width() - 6;
    dchCount_ = addLabel("Label_DchCnt", "", countGroup_, 6, 21, countRoom);
    acCount_ = new ClickableLabel("", countGroup_);
    acCount_->setObjectName("Label_AcCnt");
    placeValueLabel(acCount_, 6, 40, countRoom);
    opCount_ = new ClickableLabel("", countGroup_);
    opCount_->setObjectName("Label_OpCnt");
    placeValueLabel(opCount_, 6, 59, countRoom);
    connect(acCount_, &ClickableLabel::clicked, this, &PlantDiagram::acCountClicked);
    connect(opCount_, &ClickableLabel::clicked, this, &PlantDiagram::opCountClicked);
    countGroup_->hide();

    alarmTest_ = addLabel("Lab_Alarm_Test", kAlarmTestText, this, 62, 4, 0);
    setTextColour(alarmTest_, Qt::red);
    alarmTest_->hide();

    staleNotice_ = addLabel("StaleNotice", kStaleText, this, 0, 0, 0);
    staleNotice_->setStyleSheet(
        "QLabel { background: #eceff1; color: #37474f; border: 1px solid #90a4ae;"
        " border-radius: 3px; padding: 2px 8px; }");
    staleNotice_->adjustSize();
    // Below the battery, clear of the labels and the battery group.
    staleNotice_->move(170, kHeight - staleNotice_->height() - 4);
    staleNotice_->hide();
}

QLabel* PlantDiagram::addLabel(const char* name, const QString& text, QWidget* parent, int x, int y,
                               int room) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    if (room > 0) {
        placeValueLabel(label, x, y, room);
    } else {
        label->move(x, y);
        label->adjustSize();
    }
    return label;
}

void PlantDiagram::placeValueLabel(QLabel* label, int x, int y, int room) {
    // A label the size of its text showed the text at its top left: so does
    // this one, whatever room is left beside the text.  Its size never
    // changes, so a new text neither measures nor moves anything and repaints
    // only the label's room.
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const int height = std::max(label->sizeHint().height(), label->fontMetrics().height());
    label->setGeometry(x, y, room, height);
    label->setFixedSize(room, height);
}

QLabel* PlantDiagram::addPicture(const char* name, const QString& file, QRect place) {
    auto* picture = new QLabel(this);
    picture->setObjectName(name);
    picture->setGeometry(place);
    picture->setPixmap(SvgPixmap(file, place.size()));
    return picture;
}

void PlantDiagram::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    // Most repaints are a value label's room, far from the bus.
    if (!event->region().intersects(kDcBusArea)) return;
    // The DC bus: where the rectifier, load and battery lines meet.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x34, 0x49, 0x5e), 1.5));
    p.setBrush(QColor(0x34, 0x49, 0x5e));
    p.drawEllipse(QPointF(362.5, 64.5), 4.5, 4.5);
    p.setFont(QFont("Verdana", 7));
    p.drawText(QPointF(370, 56), "DC BUS");
}

void PlantDiagram::showStatus(const device::StatusDisplay& d) {
    auto set = [](QLabel* label, const std::string& text) { setTextIfChanged(label, u(text)); };
    set(acLabel_, d.acLabel);
    set(dcvLabel_, d.dcVoltageLabel);
    set(dcaLabel_, d.dcCurrentLabel);
    set(battLabel_, d.batteryCurrentLabel);
    set(bt1Label_, d.temperature1Label);
    set(bt2Label_, d.temperature2Label);
    set(rtLabel_, d.controllerTemperatureLabel);
    set(daLabel_, d.daLabel);
    daLabel_->setVisible(d.daVisible);
    set(chModeLabel_, d.chargeModeLabel);
    bt1Label_->setVisible(d.temperature1Visible);
    bt2Label_->setVisible(d.temperature2Visible);
    set(setVLabel_, d.setVoltageLabel);
    set(dchCount_, d.dischargeCountLabel);
    set(acCount_, d.acCountLabel);
    set(opCount_, d.opCountLabel);
    dchCount_->setVisible(d.dischargeCountVisible);
    acCount_->setVisible(d.acCountVisible);
    opCount_->setVisible(d.opCountVisible);
    alarmTest_->setVisible(d.alarmTestBannerVisible);
    showLiveLines(d);
    setStale(false);
}

void PlantDiagram::showLiveLines(const device::StatusDisplay& d) {
    const device::FlowLines live =
        device::LiveFlowLines(d.acVoltage, d.loadCurrent, d.batteryCurrent);
    const std::array<std::pair<bool, QColor>, 4> lines = {{
        {live.ac, kAcColour},
        {live.rect, kDcColour},
        {live.sys, kDcColour},
        {live.batt, live.battDischarging ? kDischargeColour : kBatteryColour},
    }};
    for (std::size_t line = 0; line < lines.size(); ++line)
        flowLines_->setLive(line, lines[line].first, lines[line].second);
}

void PlantDiagram::showFlow(const device::FlowFrames& frames) {
    flowLines_->setFrames({frames.ac, frames.rect, frames.sys, frames.batt});
    battCharging_->setVisible(frames.batteryCharging);
    battDischarging_->setVisible(!frames.batteryCharging);
}

void PlantDiagram::setStale(bool stale) {
    if (stale == stale_) return;
    stale_ = stale;
    const QColor colour = stale ? kStaleColour : QColor(Qt::black);
    for (QLabel* label : {acLabel_, dcvLabel_, dcaLabel_, battLabel_, bt1Label_, bt2Label_,
                          chModeLabel_, setVLabel_, daLabel_, dchCount_,
                          static_cast<QLabel*>(acCount_), static_cast<QLabel*>(opCount_)}) {
        setTextColour(label, colour);
    }
    flowLines_->setStale(stale);
    staleNotice_->setVisible(stale);
}

void PlantDiagram::toggleCountGroup() { countGroup_->setVisible(countGroup_->isHidden()); }

}  // namespace mvr::gui

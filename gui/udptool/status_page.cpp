/*
 * Builds a read-only page of text fields and coloured lamps and updates only what a new status
 * changes. Tables of captions and names drive the build: field() and lamp() register each widget
 * under its name, and apply() finds it again by the name in the decoded page, so the two spellings
 * must agree. The last values received are kept in shownTexts_ and shownLamps_ to skip repeats
 * cheaply. setStale() changes how the page looks but not the values it holds. StatusField keeps a
 * picture of its backdrop and frame, so that a repaint mostly costs the text alone.
 */
#include "gui/udptool/status_page.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>
#include <string_view>
#include <vector>

#include "gui/common/colours.h"
#include "gui/common/fonts.h"
#include "gui/common/text.h"

namespace mvr::gui::udptool {
namespace {

// Group captions and the captions of their rows, as the page has always shown them.
const char* const kTimeGroup = "현재 시간 정보 ";
const char* const kMeasureGroup = "계측값 ";
const char* const kRelayGroup = "경보접점 ";
const char* const kVersionGroup = "F/W 버전 ";
const char* const kAlarmGroup = "경보 ";
const char* const kOperationGroup = "운용  ";
const char* const kBqlGroup = "BQL 정보 ";
const char* const kPointGroup = "경보 설정값 ";
const char* const kWatchdogGroup = "Watchdog ";
const char* const kNetworkGroup = "정류기 IP 정보 ";
const char* const kUnitGroup = "정류유니트";
const char* const kAclGroup = "ACL (Access Control List)  정보 ";
const char* const kDefaultAclGroup = "Default ACL ";
const char* const kAddedAclGroup = "ACL 추가 대역";

// One line of a group. The field string serves as object name and as key into fields_, so changing
// it cuts the row off from the decoded value of that name.
struct Row {
    const char* caption;
    const char* field;
};
const Row kTimeRows[] = {{"날짜 ", "edtDate"}, {"시간 ", "edtTime"}};
const Row kMeasureRows[] = {{"AC 입력전압 ", "edtACV"},  {"DC 출력전압", "edtDCV"},
                            {"DC 부하전류 ", "edtLCA"},  {"축전지 전류 ", "edtBCA"},
                            {"축전지 온도1 ", "edtBT1"}, {"축전지 온도2 ", "edtBT2"}};
const Row kOperationRows[] = {{"충전모드 ", "edtChMode"},       {"설정전압 ", "edtSetV"},
                              {"부동전압 ", "edtFLV"},          {"균등전압 ", "edtEQV"},
                              {"축전지 용량 ", "edtB_Capa"},    {"충전전류 제한 ", "edtChLimit"},
                              {"방전시험 전압 ", "edtDisVolt"}, {"방전시험 시간 ", "edtDisMin"},
                              {"온도보상 ", "edtTemp"},         {"보상 전압 ", "edtCompVolt"},
                              {"보상 Cell ", "edtCompCell"}};
// Lab_AcCnt spells the diagnosis time out in seconds under its field.
const Row kBqlRows[] = {{"BQL 후 차단 ", "edtBqlAction"},
                        {"진단시간 ", "edtBqlHour"},
                        {"", "Lab_AcCnt"},
                        {"AC 복전 카운트 ", "edtBqlAcCnt"},
                        {"방전 카운트 ", "edtBqlBaCnt"}};
const Row kPointRows[] = {{"AC 고전압 ", "edtACH"},        {"AC 저전압 ", "edtACL"},
                          {"DC 고전압 ", "edtDCH"},        {"DC 저전압 ", "edtDCL"},
                          {"축전지 고온1 ", "edtBOT1"},    {"축전지 고온2 ", "edtBOT2"},
                          {"DC 과전압 보호 ", "edtDCOVP"}, {"DC 과전류 ", "edtDCOC"}};
const Row kWatchdogRows[] = {{"TCP 접속", "edtTcpFlag"},
                             {"TCP 리셋 카운트 ", "edtTcpComFailCnt"},
                             {"Watchdog 카운트 ", "edtWatchdogCnt"}};
const Row kNetworkRows[] = {
    {"IP", "edtIP"}, {"Gateway", "edtGW"}, {"Subnet", "edtSM"}, {"Mac Addr", "edtMAC"}};

// As Row, but the name leads to a lamp in lamps_.
struct LampRow {
    const char* caption;
    const char* lamp;
};
// The BQL lamp follows "BATT NFB OPEN", then the ENV and RECT lamps.
const LampRow kAlarmLamps[] = {{"AC VOLT HIGH", "spACH"},         {"AC VOLT LOW", "spACL"},
                               {"AC NFB OFF", "spAC_NFB"},        {"DC VOLT HIGH", "spDCH"},
                               {"DC VOLT LOW", "spDCL"},          {"DC OVER CURRENT", "spOC"},
                               {"DC OVER VOLT PROTECT", "spOVP"}, {"LOAD NFB1 OFF", "spNFB1"},
                               {"LOAD NFB2 OFF", "spNFB2"},       {"BATT LOW VOLT", "spBVL"},
                               {"BLVD OPEN", "spBLVD"},           {"BATT NFB OPEN", "spBNFB"},
                               {"BATT QUALITY LOW", "spBQL"},     {"BATT HIGH TEMP1", "spBOT1"},
                               {"BATT HIGH TEMP2", "spBOT2"},     {"BATT TEMP1 SENSOR", "spBPB1"},
                               {"BATT TEMP2 SENSOR", "spBPB2"},   {"RECT #1 FAIL", "spRF1"},
                               {"RECT #2 FAIL", "spRF2"}};
const LampRow kRelayLamps[] = {{"AC Fail", "spACF_RY"},
                               {"DC Fail", "spDCF_RY"},
                               {"Battery Fail", "spBF_RY"},
                               {"Module Fail", "spMF_RY"},
                               {"MA (통합경보)", "spMA_RY"}};

const QColor kOlive{0x80, 0x80, 0x00};

// The bold weight is meant for the caption only; the second rule sets the labels and fields inside
// back to normal. Setting a style sheet here also makes the children polish again, which
// StatusField::event() has to cope with.
QGroupBox* group(QWidget* parent, const char* caption) {
    auto* g = new QGroupBox(u(caption), parent);
    g->setStyleSheet(
        "QGroupBox { font-weight: bold; } QGroupBox QLabel, QGroupBox QLineEdit "
        "{ font-weight: normal; }");
    return g;
}

}  // namespace

namespace {

// The fields' style: the frame of a field that paints it from its picture is
// left out, everything else is the application's style.
class FieldStyle final : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        // The flag is up only while StatusField::paintEvent() runs the base class paint. When the
        // field draws its frame into the picture the flag is down, so that call passes through and
        // the frame is really drawn.
        if (element == PE_PanelLineEdit)
            if (const auto* f = dynamic_cast<const StatusField*>(widget); f && f->framePainted())
                return;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

// One style object serves all fields. setStyle() does not take ownership, so the application is
// made its parent; the QPointer turns null when the application deletes it, and a later
// application in the same process gets a new one.
QStyle* fieldStyle() {
    static QPointer<QStyle> style;
    if (!style) {
        style = new FieldStyle;
        style->setParent(qApp);
    }
    return style;
}

}  // namespace

StatusField::StatusField(QWidget* parent) : QLineEdit(parent) {
    // Tells Qt that the field covers all of its own pixels, so nothing is painted beneath it
    // first. paintEvent() keeps that promise by drawing the whole picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setStyle(fieldStyle());
}

bool StatusField::event(QEvent* event) {
    // The base class goes first because the polish happens in there; an attribute set before it
    // would be lost.
    const bool done = QLineEdit::event(event);
    // The style sheet's polish takes the attribute away again.
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange)
        setAttribute(Qt::WA_OpaquePaintEvent);
    return done;
}

void StatusField::paintEvent(QPaintEvent* event) {
    const QPixmap& backdrop = behind_.behind(*this);
    // The frame (rounded, anti-aliased: most of a field's paint) is drawn
    // over the backdrop once, as the line edit would draw it; then the line
    // edit paints its text over that picture.
    const Frame frame = currentFrame();
    // The picture is redrawn on the first paint, when the backdrop is another pixmap, or when the
    // state, palette or style differs. Otherwise the stored one is reused.
    if (framed_.isNull() || framedOver_ != backdrop.cacheKey() || frame != frameKey_) {
        QStyleOptionFrame panel;
        initStyleOption(&panel);
        // Works on a copy, so that the frame never gets into the shared backdrop.
        QPixmap picture = backdrop.copy();
        QPainter p(&picture);
        style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &p, this);
        // The painter must let go of the pixmap before it is stored and shared.
        p.end();
        framed_ = picture;
        framedOver_ = backdrop.cacheKey();
        frameKey_ = frame;
    }
    {
        // The inner block ends this painter before QLineEdit::paintEvent() opens its own; two
        // painters may not be active on one widget.
        QPainter p(this);
        p.drawPixmap(0, 0, framed_);
    }
    // Raised just around the base class call: FieldStyle then leaves the panel out, which would
    // otherwise be painted a second time over the picture.
    framePainted_ = true;
    QLineEdit::paintEvent(event);
    framePainted_ = false;
}

// Gathers what the look of the frame depends on. The palette's cache key changes with every
// palette set, so setStale() makes each field redraw its picture once.
StatusField::Frame StatusField::currentFrame() const {
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    return {panel.state, panel.palette.cacheKey(), style()};
}

StatusPage::StatusPage(QWidget* parent) : QWidget(parent) {
    setObjectName("tsStatus");
    setFont(verdanaFont(8));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(4);

    // Lays out the table from begin up to, not including, end: caption in column 0, field in
    // column 1, all fields of the group equally wide.
    auto rows = [this](QGroupBox* g, const Row* begin, const Row* end, int width) {
        auto* l = new QGridLayout(g);
        l->setContentsMargins(6, 4, 6, 4);
        l->setVerticalSpacing(1);
        int r = 0;
        for (const Row* row = begin; row != end; ++row, ++r) {
            // This entry is a plain label across both columns, not a field. It is missing from
            // fields_, which is why apply(), setStale() and fieldText() each treat it separately.
            // The loop header still advances r, so the next row does not land on top of it.
            if (std::string_view(row->field) == "Lab_AcCnt") {
                acHoursLabel_ = new QLabel(g);
                acHoursLabel_->setObjectName(row->field);
                l->addWidget(acHoursLabel_, r, 0, 1, 2, Qt::AlignRight);
                continue;
            }
            l->addWidget(new QLabel(u(row->caption), g), r, 0);
            l->addWidget(field(g, row->field, width), r, 1);
        }
        // r is one past the last row here; giving that empty row the stretch keeps the others
        // close together.
        l->setRowStretch(r, 1);
        return l;
    };
    // Same scheme for lamps: the lamp in column 0, its caption in column 1, which takes the spare
    // width.
    auto lamps = [this](QGroupBox* g, const LampRow* begin, const LampRow* end) {
        auto* l = new QGridLayout(g);
        l->setContentsMargins(6, 4, 6, 4);
        l->setVerticalSpacing(2);
        int r = 0;
        for (const LampRow* row = begin; row != end; ++row, ++r) {
            l->addWidget(lamp(g, row->lamp), r, 0);
            l->addWidget(new QLabel(u(row->caption), g), r, 1);
        }
        l->setColumnStretch(1, 1);
        l->setRowStretch(r, 1);
    };

    // Columns of about equal height, so that the page fits a laptop screen.
    // Column 0: time, measurements, relays.
    auto* col0 = new QVBoxLayout;
    auto* time = group(this, kTimeGroup);
    time->setObjectName("gbTime");
    rows(time, std::begin(kTimeRows), std::end(kTimeRows), 90);
    auto* measure = group(this, kMeasureGroup);
    measure->setObjectName("gbMeasure");
    rows(measure, std::begin(kMeasureRows), std::end(kMeasureRows), 90);
    auto* relays = group(this, kRelayGroup);
    relays->setObjectName("gbRelay");
    lamps(relays, std::begin(kRelayLamps), std::end(kRelayLamps));
    // Created here but placed in column 3 further down, to balance the heights.
    auto* version = group(this, kVersionGroup);
    version->setObjectName("gbVersion");
    auto* vl = new QHBoxLayout(version);
    vl->setContentsMargins(6, 4, 6, 4);
    vl->addWidget(field(version, "edtVer", 130));
    col0->addWidget(time);
    col0->addWidget(measure);
    col0->addWidget(relays);
    col0->addStretch(1);

    // Column 1: the nineteen alarm lamps.
    auto* alarms = group(this, kAlarmGroup);
    alarms->setObjectName("gbAlarm");
    lamps(alarms, std::begin(kAlarmLamps), std::end(kAlarmLamps));

    // Column 2: operation.
    auto* col2 = new QVBoxLayout;
    auto* operation = group(this, kOperationGroup);
    operation->setObjectName("gbOperation");
    rows(operation, std::begin(kOperationRows), std::end(kOperationRows), 80);
    // Also created ahead of its place: it goes to the foot of column 4.
    auto* bql = group(this, kBqlGroup);
    bql->setObjectName("gbBql");
    rows(bql, std::begin(kBqlRows), std::end(kBqlRows), 80);
    col2->addWidget(operation);
    col2->addStretch(1);

    // Column 3: alarm points, watchdog, firmware version.
    auto* col3 = new QVBoxLayout;
    auto* points = group(this, kPointGroup);
    points->setObjectName("gbPoints");
    rows(points, std::begin(kPointRows), std::end(kPointRows), 70);
    auto* watchdog = group(this, kWatchdogGroup);
    watchdog->setObjectName("gbWatchdog");
    rows(watchdog, std::begin(kWatchdogRows), std::end(kWatchdogRows), 60);
    col3->addWidget(points);
    col3->addWidget(watchdog);
    col3->addWidget(version);
    col3->addStretch(1);

    // Column 4: network, rectifier units, BQL.
    auto* col4 = new QVBoxLayout;
    auto* network = group(this, kNetworkGroup);
    network->setObjectName("gbNetwork");
    rows(network, std::begin(kNetworkRows), std::end(kNetworkRows), 130);
    auto* units = group(this, kUnitGroup);
    units->setObjectName("gbUnits");
    auto* ul = new QGridLayout(units);
    ul->setContentsMargins(6, 4, 6, 4);
    ul->setVerticalSpacing(2);
    // Wide enough for every flag at once, as the decoder writes them.
    const int alarmWidth =
        QFontMetrics(font()).horizontalAdvance(QStringLiteral("AF UV OT FF OV Etc ")) + 24;
    // The headings start at column 2, because columns 0 and 1 hold the lamp and the unit number.
    const char* heads[] = {"VOLT(V)", "AMP(A)", "ALARM"};
    for (int c = 0; c < 3; ++c) ul->addWidget(new QLabel(u(heads[c]), units), 0, c + 2);
    for (int n = 1; n <= 2; ++n) {
        // The unit number completes each name: n = 2 gives spUF2, edtUV2, edtUC2 and edtUA2. The
        // joined strings are temporaries that live until the call returns, which is enough because
        // field() and lamp() convert the name to a QString of their own.
        const QByteArray s = QByteArray::number(n);
        ul->addWidget(lamp(units, ("spUF" + s).constData()), n, 0);
        ul->addWidget(new QLabel(QStringLiteral("# %1").arg(n), units), n, 1);
        ul->addWidget(field(units, ("edtUV" + s).constData(), 60), n, 2);
        ul->addWidget(field(units, ("edtUC" + s).constData(), 60), n, 3);
        ul->addWidget(field(units, ("edtUA" + s).constData(), alarmWidth), n, 4);
    }
    col4->addWidget(network);
    col4->addWidget(units);
    col4->addWidget(bql);
    col4->addStretch(1);

    // Bottom row: the access-control list.
    auto* acl = group(this, kAclGroup);
    acl->setObjectName("gbAcl");
    auto* al = new QHBoxLayout(acl);
    al->setContentsMargins(6, 4, 6, 4);
    auto* aclLeft = new QGridLayout;
    aclLeft->addWidget(new QLabel(u("장비 ID"), acl), 0, 0);
    aclLeft->addWidget(field(acl, "edtDeviceID", 100, true), 0, 1);
    aclLeft->addWidget(new QLabel(u("이더넷 속도 "), acl), 1, 0);
    aclLeft->addWidget(field(acl, "edtEthSpeed", 100), 1, 1);
    aclLeft->addWidget(new QLabel(u("ACL 사용(공인망) / 미사용(QTN망) "), acl), 2, 0, 1, 2);
    // The long caption takes all of row 2, so its field goes one row lower.
    aclLeft->addWidget(field(acl, "edtACLEn", 100), 3, 1);
    aclLeft->setRowStretch(4, 1);
    al->addLayout(aclLeft);
    // Builds five address ranges. A name is the prefix, the row number and then 1 for the start or
    // 2 for the end: row 3 of the default list gives edtACL_DIP31 and edtACL_DIP32.
    auto ranges = [&](const char* caption, const char* prefix, const char* name) {
        auto* g = group(acl, caption);
        g->setObjectName(name);
        auto* l = new QGridLayout(g);
        l->setContentsMargins(6, 2, 6, 2);
        l->setVerticalSpacing(1);
        // r counts from 1 for the names and the visible number; the grid rows count from 0, hence
        // r - 1.
        for (int r = 1; r <= 5; ++r) {
            l->addWidget(new QLabel(QStringLiteral("#%1").arg(r), g), r - 1, 0);
            const QByteArray start = QByteArray(prefix) + QByteArray::number(r) + "1";
            const QByteArray end = QByteArray(prefix) + QByteArray::number(r) + "2";
            l->addWidget(field(g, start.constData(), 118, true), r - 1, 1);
            l->addWidget(new QLabel("~", g), r - 1, 2);
            l->addWidget(field(g, end.constData(), 118, true), r - 1, 3);
        }
        al->addWidget(g);
    };
    ranges(kDefaultAclGroup, "edtACL_DIP", "gbDefaultAcl");
    ranges(kAddedAclGroup, "edtACL_IP", "gbAddedAcl");
    al->addStretch(1);

    grid->addLayout(col0, 0, 0);
    grid->addWidget(alarms, 0, 1);
    grid->addLayout(col2, 0, 2);
    grid->addLayout(col3, 0, 3);
    grid->addLayout(col4, 0, 4);
    grid->addWidget(acl, 1, 0, 1, 5);
    // Row 2 and column 5 are empty and take all the spare room, so the groups stay together at the
    // top left of a larger window.
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(5, 1);
}

// Creates a display field and registers it. Each name may be used only once, since a lookup by
// name yields a single widget.
QLineEdit* StatusPage::field(QWidget* parent, const char* name, int width, bool centred) {
    auto* e = new StatusField(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    // Keeps the fields out of the tab order and stops a click from giving one the cursor.
    e->setFocusPolicy(Qt::NoFocus);
    e->setFixedWidth(width);
    // Compact rows keep the whole page on a 768-pixel laptop screen.
    e->setFixedHeight(20);
    if (centred) e->setAlignment(Qt::AlignCenter);
    fields_.insert(QString::fromLatin1(name), e);
    return e;
}

// Creates a lamp, registers it under its name and starts it in lime until a status says otherwise.
QWidget* StatusPage::lamp(QWidget* parent, const char* name) {
    auto* l = new QWidget(parent);
    l->setObjectName(name);
    l->setFixedSize(16, 14);
    // Needed for a bare QWidget to draw the background and border from its style sheet.
    l->setAttribute(Qt::WA_StyledBackground);
    lamps_.insert(QString::fromLatin1(name), l);
    // The colour property is still unset and reads as an invalid colour, so this first call always
    // gets past the comparison in setLamp().
    setLamp(l, colours::kLime);
    return l;
}

void StatusPage::setLamp(QWidget* lamp, const QColor& colour) {
    // A style sheet change re-polishes the widget: only when the colour moves.
    if (lamp->property("lampColour").value<QColor>() == colour) return;
    // The property holds the true colour, never the faded one; styleLamp() derives the look from
    // it and lampColour() reports it.
    lamp->setProperty("lampColour", colour);
    styleLamp(lamp);
}

void StatusPage::styleLamp(QWidget* lamp) {
    // A stale lamp keeps its colour, faded, so that a green one cannot pass for "all clear".
    QColor shown = lamp->property("lampColour").value<QColor>();
    // An alpha of 70 out of 255 leaves a little over a quarter of the strength. HexArgb puts it in
    // front of the colour as the digits 46. The border is not faded.
    if (stale_) shown.setAlpha(70);
    lamp->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid %2; "
                                       "border-radius: 4px;")
                            .arg(shown.name(QColor::HexArgb), kOlive.name()));
}

namespace {
// Notes `value` under `key` in `last` and says whether it was there already.
// Both maps are walked in key order (the keys are nearly always the same), so
// `at` moves along `last` as the reply is walked.
template <class Map>
bool noteUnchanged(Map& last, typename Map::iterator& at, const std::string& key,
                   const typename Map::mapped_type& value) {
    while (at != last.end() && at->first < key) ++at;
    // Example: `last` holds a and c, the reply brings a, b, c. After a, `at` stands on c; b is not
    // found there, is inserted before c and reported as new, and `at` moves back onto c for the
    // next key.
    if (at == last.end() || at->first != key) {
        at = last.emplace_hint(at, key, value);
        ++at;
        return false;
    }
    // The new value is stored at once, so the next reply is compared with this one. Keys that a
    // reply leaves out keep their old value in the map.
    const bool same = at->second == value;
    if (!same) at->second = value;
    ++at;
    return same;
}
}  // namespace

void StatusPage::apply(const mvr::udp::StatusPage& page) {
    // Each walk needs a fresh iterator from the start of the map, as it only ever moves forward.
    auto lastText = shownTexts_.begin();
    for (const auto& [name, text] : page.texts) {
        // A value is noted before any widget is looked up, so a name without a widget also costs
        // no more than a comparison while it repeats.
        if (noteUnchanged(shownTexts_, lastText, name, text)) continue;
        const QString key = QString::fromStdString(name);
        const QString value = QString::fromStdString(text);
        if (key == "Lab_AcCnt") {
            // Comparing with the shown text avoids a needless update the first time a value is
            // noted, for example an empty text in an empty label.
            if (acHoursLabel_->text() != value) acHoursLabel_->setText(value);
        } else if (auto* e = fields_.value(key); e && e->text() != value) {
            e->setText(value);
            // setText() leaves the cursor at the end, which would scroll a long text so that its
            // beginning is hidden.
            e->setCursorPosition(0);
        }
    }
    auto lastLamp = shownLamps_.begin();
    for (const auto& [name, colour] : page.lamps) {
        // Same skip as for the texts. A lamp that did change is styled through setLamp(), which
        // respects the stale state; apply() itself does not end that state, setStale(false) has
        // to.
        if (noteUnchanged(shownLamps_, lastLamp, name, colour)) continue;
        QWidget* l = lamps_.value(QString::fromStdString(name));
        if (!l) continue;
        // Any colour other than red or silver is shown as lime.
        setLamp(l, colour == mvr::udp::Lamp::Red      ? colours::kRed
                   : colour == mvr::udp::Lamp::Silver ? colours::kSilver
                                                      : colours::kLime);
    }
}

void StatusPage::setStale(bool stale) {
    // Returning early spares every field a new palette, and so a new frame picture, when the state
    // is merely repeated.
    if (stale == stale_) return;
    stale_ = stale;
    // The const view keeps the loop from detaching, and so copying, the Qt container.
    for (QLineEdit* e : std::as_const(fields_)) {
        QPalette p = e->palette();
        // The normal colour is read from the page's own palette rather than remembered for each
        // field.
        p.setColor(QPalette::Text, stale ? colours::kStaleText : palette().color(QPalette::Text));
        e->setPalette(p);
    }
    QPalette p = acHoursLabel_->palette();
    // A label draws its text with the WindowText role, where the line edits use Text.
    p.setColor(QPalette::WindowText,
               stale ? colours::kStaleText : palette().color(QPalette::WindowText));
    acHoursLabel_->setPalette(p);
    // Calls styleLamp() directly: the colour itself has not changed, so setLamp() would return
    // without doing anything.
    for (QWidget* l : std::as_const(lamps_)) styleLamp(l);
}

// An unknown name gives an empty string, which a caller cannot tell from a field that is empty.
QString StatusPage::fieldText(const QString& name) const {
    if (name == "Lab_AcCnt") return acHoursLabel_->text();
    auto* e = fields_.value(name);
    return e ? e->text() : QString();
}

// Gives the true colour even while the lamp is shown faded; an unknown name gives an invalid
// QColor.
QColor StatusPage::lampColour(const QString& name) const {
    auto* l = lamps_.value(name);
    return l ? l->property("lampColour").value<QColor>() : QColor();
}

}  // namespace mvr::gui::udptool

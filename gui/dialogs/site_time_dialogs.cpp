/*
 * Builds and runs two dialogs, one for the control unit's identity record and one for its clock.
 * Each constructor lays out the widgets, loads them and connects the signals last, so that the
 * first loading does not run the handlers. A month change, and in the clock dialog also a year
 * change, moves the calendar, and the calendar's selected day is the day that gets sent. On OK the
 * fields are copied into a plain form, the forms code turns it into a frame or batch, and the
 * dialog sends that or shows the conversion error.
 */
#include "gui/dialogs/site_time_dialogs.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/forms/date_time.h"
#include "core/forms/site_settings.h"

namespace mvr::gui {
namespace {

const char* const kSiteCaption = "제어유니트 관리 ";
const char* const kDateGroup = "제조일 ";
const char* const kMonthLabelSite = "월 ";
const char* const kYearLabelSite = "년 ";
const char* const kPasswordLabel = "LCD P/W";
const char* const kOkText = "설정 ";
const char* const kExitText = "나가기 ";

const char* const kTimeCaption = "날짜/시간 설정 ";
const char* const kTimeTab = "날짜 / 시간";
const char* const kTimeDateGroup = "날짜";
const char* const kTimeGroup = "시간";
const char* const kMonthLabel = "월";
const char* const kYearLabel = "년";
const char* const kHourLabel = "시";
const char* const kMinuteLabel = "분";
const char* const kSecondLabel = "초";
const char* const kTimeOkText = "설정";
const char* const kNowText = "현재 날짜/시간";
const char* const kCloseText = "닫기";

// Gives "01" to "12" in order, so the index is the month minus one; TfrmSiteSet sets and reads the
// month by that index.
QStringList monthItems() {
    QStringList m;
    for (int i = 1; i <= 12; ++i) m << QString("%1").arg(i, 2, 10, QChar('0'));
    return m;
}

// The navigation bar is hidden because the dialogs have their own year and month fields. Both use
// the same object name, by which captionField refers to the calendar.
QCalendarWidget* makeCalendar(QWidget* parent) {
    auto* c = new QCalendarWidget(parent);
    c->setObjectName("EngCalendar1");
    c->setFirstDayOfWeek(Qt::Sunday);
    c->setNavigationBarVisible(false);
    c->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    c->setMinimumSize(300, 180);
    return c;
}

// The calendar shows `day` of month/year, lowered to the month's last day.
void showOnCalendar(QCalendarWidget* calendar, int year, int month) {
    // With the 31st selected and April chosen, the day becomes 30, so the date built below is
    // valid. The day is read back from the calendar, so going on to May keeps 30 and does not
    // return to 31.
    const int day = forms::clampDay(year, month, calendar->selectedDate().day());
    calendar->setCurrentPage(year, month);
    calendar->setSelectedDate(QDate(year, month, day));
}

}  // namespace

// Fills the fields once from the host's snapshot at the time of opening. The link type and the
// user level, read at the same moment, decide whether the dialog can write or only show.
TfrmSiteSet::TfrmSiteSet(DialogHost& host, QWidget* parent)
    : SettingsDialog(host, DialogId::SiteSet, parent) {
    setObjectName("TfrmSiteSet");
    setWindowTitle(u(kSiteCaption));

    auto* ident = new QGroupBox(this);
    ident->setObjectName("gbIdentity");
    auto* grid = new QGridLayout(ident);
    // Display only: okClicked leaves the firmware text out of the form.
    firmware_ = makeEdit("edtMVersion", 0, ident, 180);
    firmware_->setReadOnly(true);
    hardware_ = makeEdit("edtHVersion", 2, ident, 60);
    serial_ = makeEdit("edtSN", 8, ident, 120);
    password_ = makeEdit("edtLcdPassword", forms::kPanelPasswordLength, ident, 120);
    password_->setEchoMode(QLineEdit::Password);
    auto* pwLabel = new QLabel(kPasswordLabel, ident);
    pwLabel->setObjectName("lblLcdPassword");
    grid->addWidget(new QLabel("F/W", ident), 0, 0);
    grid->addWidget(firmware_, 0, 1);
    grid->addWidget(new QLabel("H/W", ident), 1, 0);
    grid->addWidget(hardware_, 1, 1);
    grid->addWidget(new QLabel("S/N", ident), 2, 0);
    grid->addWidget(serial_, 2, 1);
    grid->addWidget(pwLabel, 3, 0);
    grid->addWidget(password_, 3, 1);
    grid->setColumnStretch(2, 1);

    auto* dateGroup = new QGroupBox(u(kDateGroup), this);
    dateGroup->setObjectName("gbManufacture");
    auto* dv = new QVBoxLayout(dateGroup);
    auto* dh = new QHBoxLayout;
    month_ = makeList("cbMonth", monthItems(), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, dateGroup);
    year_ = new SpinField("spinedtYear", 2001, 2999, 1, 0, dateGroup);
    // Four characters cover the whole range from 2001 to 2999.
    year_->editor()->setMaxLength(4);
    dh->addWidget(year_);
    dh->addWidget(new QLabel(u(kYearLabelSite), dateGroup));
    dh->addWidget(month_);
    dh->addWidget(new QLabel(u(kMonthLabelSite), dateGroup));
    dh->addStretch();
    calendar_ = makeCalendar(dateGroup);
    dv->addLayout(dh);
    dv->addWidget(calendar_);

    auto* ok = makeButton("btnOK", u(kOkText), this);
    auto* exit = makeButton("btnExit", u(kExitText), this);
    auto* v = new QVBoxLayout(this);
    v->addWidget(ident);
    v->addWidget(dateGroup);
    v->addLayout(buttonRow({ok, exit}));

    captionField("edtHVersion", "H/W");
    captionField("edtSN", "S/N");
    captionField("edtLcdPassword", kPasswordLabel);
    // Year, month and calendar share the group's caption because together they make one date.
    for (const char* f : {"spinedtYear", "cbMonth", "EngCalendar1"}) captionField(f, u(kDateGroup));

    // Only the super user on the serial link may rewrite the record.
    const bool canWrite = !host.tcpLink() && host.userLevel() == 2;
    // Level 2 on the serial link shows all three widgets. Any other level, or a TCP link, leaves a
    // dialog that displays the record and offers just the exit button.
    ok->setVisible(canWrite);
    pwLabel->setVisible(canWrite);
    password_->setVisible(canWrite);

    const forms::SiteDisplay d = forms::displaySystemInfo(host.snapshot().systemInfo);
    firmware_->setText(QString::fromStdString(d.firmware));
    hardware_->setText(QString::fromStdString(d.hardware));
    serial_->setText(QString::fromStdString(d.serial));
    // Without a manufacture date in the record, the other branch proposes today.
    if (d.manufactured) {
        year_->loadText(QString::fromStdString(d.yearText));
        // The list counts from 0, so March, month 3, selects index 2.
        month_->setCurrentIndex(d.manufactured->month - 1);
        const QDate date(
            d.manufactured->year, d.manufactured->month,
            forms::clampDay(d.manufactured->year, d.manufactured->month, d.manufactured->day));
        // The day was brought into the month's range above, but a bad year or month can still make
        // the date invalid. The calendar then keeps its initial selection.
        if (date.isValid()) {
            calendar_->setCurrentPage(date.year(), date.month());
            calendar_->setSelectedDate(date);
        }
    } else {
        const QDate today = QDate::currentDate();
        year_->loadWhole(today.year());
        month_->setCurrentIndex(today.month() - 1);
        calendar_->setSelectedDate(today);
    }

    // Connected after loading, so that setting the index above does not move the calendar halfway
    // through.
    connect(month_, &QComboBox::currentIndexChanged, this, &TfrmSiteSet::monthChanged);
    connect(ok, &QPushButton::clicked, this, &TfrmSiteSet::okClicked);
    connect(exit, &QPushButton::clicked, this, &TfrmSiteSet::exitClicked);
}

// Moves the calendar to the chosen month. The year comes from the editor's raw text, so a text
// that is no number, a zero or a list without selection leaves the calendar where it is.
void TfrmSiteSet::monthChanged() {
    bool ok = false;
    const int year = year_->editor()->text().toInt(&ok);
    if (!ok || year == 0 || month_->currentIndex() < 0) return;
    showOnCalendar(calendar_, year, month_->currentIndex() + 1);
}

// The year goes out as the field's text, the month as its index from 0 and the day from the
// calendar. When buildSiteFrame refuses the form, its error is shown and nothing is sent.
void TfrmSiteSet::okClicked() {
    forms::SiteForm f;
    f.hardware = toStd(hardware_->text());
    f.serial = toStd(serial_->text());
    f.year = year_->fieldText();
    f.monthIndex = month_->currentIndex();
    f.day = calendar_->selectedDate().day();
    f.panelPassword = toStd(password_->text());
    auto frame = forms::buildSiteFrame(f);
    if (!frame) {
        showConversionError(frame.error());
        return;
    }
    sendBlock(frame.value());
}

// Reads nothing from the host's snapshot: the fields start from the PC clock, and the controller's
// time changes when the user presses OK.
TfrmSetTime::TfrmSetTime(DialogHost& host, QWidget* parent)
    : SettingsDialog(host, DialogId::SetTime, parent) {
    setObjectName("TfrmSetTime");
    setWindowTitle(u(kTimeCaption));

    auto* tabs = new QTabWidget(this);
    tabs->setObjectName("PageControl1");
    auto* page = new QWidget;
    page->setObjectName("tsDateTime");
    auto* pv = new QVBoxLayout(page);

    auto* dateGroup = new QGroupBox(u(kTimeDateGroup), page);
    dateGroup->setObjectName("gbDate");
    auto* dv = new QVBoxLayout(dateGroup);
    auto* dh = new QHBoxLayout;
    month_ = makeList("cbMonth", monthItems(), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, dateGroup);
    // The month can be typed as well as picked, and typed text need not match a list entry. That
    // is why dateChanged and okClicked read the text and not the index.
    month_->setEditable(true);
    month_->lineEdit()->setMaxLength(2);
    year_ = new SpinField("spinedtYear", 2001, 2999, 1, 0, dateGroup);
    year_->editor()->setMaxLength(4);
    dh->addWidget(year_);
    dh->addWidget(new QLabel(u(kYearLabel), dateGroup));
    dh->addWidget(month_);
    dh->addWidget(new QLabel(u(kMonthLabel), dateGroup));
    dh->addStretch();
    calendar_ = makeCalendar(dateGroup);
    dv->addLayout(dh);
    dv->addWidget(calendar_);

    auto* timeGroup = new QGroupBox(u(kTimeGroup), page);
    timeGroup->setObjectName("gbTime");
    auto* th = new QHBoxLayout(timeGroup);
    hour_ = new SpinField("spinedtHour", 0, 23, 1, 0, timeGroup);
    minute_ = new SpinField("spinedtMIn", 0, 59, 1, 0, timeGroup);
    second_ = new SpinField("spinedtSec", 0, 59, 1, 0, timeGroup);
    // The clock's fields take their minimum back when left empty.
    for (SpinField* f : {year_, hour_, minute_, second_}) f->setMinimumWhenLeftEmpty(true);
    // One table feeds both the layout loop and the captionField calls below, so a field has the
    // same label in both places.
    const std::array<std::pair<SpinField*, const char*>, 3> fields = {
        {{hour_, kHourLabel}, {minute_, kMinuteLabel}, {second_, kSecondLabel}}};
    for (auto [field, label] : fields) {
        field->editor()->setMaxLength(2);
        field->setFixedWidth(60);
        th->addWidget(field);
        th->addWidget(new QLabel(u(label), timeGroup));
    }
    th->addStretch();

    pv->addWidget(dateGroup);
    pv->addWidget(timeGroup);
    tabs->addTab(page, u(kTimeTab));

    auto* ok = makeButton("btnOK", u(kTimeOkText), this);
    auto* now = makeButton("btnNow", u(kNowText), this);
    auto* close = makeButton("btnExit", u(kCloseText), this);
    auto* v = new QVBoxLayout(this);
    v->addWidget(tabs);
    v->addLayout(buttonRow({ok, now, close}));

    captionField("spinedtYear", u(kYearLabel));
    captionField("cbMonth", u(kMonthLabel));
    captionField("EngCalendar1", u(kTimeDateGroup));
    for (auto [field, label] : fields) captionField(field->objectName(), u(label));

    // Uses the default clock, as setClock can be called only after construction; a replaced clock
    // shows from the next fill on.
    fillFromClock();

    // Connected after the first fill. Later fills block the signals of year and month themselves.
    connect(year_, &QDoubleSpinBox::valueChanged, this, &TfrmSetTime::dateChanged);
    connect(month_, &QComboBox::currentTextChanged, this, &TfrmSetTime::dateChanged);
    connect(ok, &QPushButton::clicked, this, &TfrmSetTime::okClicked);
    connect(now, &QPushButton::clicked, this, &TfrmSetTime::fillFromClock);
    connect(close, &QPushButton::clicked, this, &TfrmSetTime::exitClicked);
}

// The first activation after opening counts too, so a clock set between construction and showing
// is picked up there. Edits not yet sent are overwritten by the fill.
bool TfrmSetTime::event(QEvent* e) {
    // Each return to this window (a message box closed, another window left)
    // proposes the PC's time again.
    if (e->type() == QEvent::WindowActivate) fillFromClock();
    // The base class must still see the event, or normal window handling would be lost.
    return SettingsDialog::event(e);
}

void TfrmSetTime::fillFromClock() {
    const QDateTime now = clock_();
    const QDate d = now.date();
    const QTime t = now.time();
    // Without the blockers, loading the year and then the month would run dateChanged on a mix of
    // old and new values and move the calendar before its final date is set. They release both
    // widgets when the function returns.
    const QSignalBlocker by(year_), bm(month_);
    year_->loadWhole(d.year());
    // Written without a leading zero, so March is "3" here and "03" in the list; dateChanged
    // converts the text and reads both as 3.
    month_->setEditText(QString::number(d.month()));
    calendar_->setCurrentPage(d.year(), d.month());
    calendar_->setSelectedDate(d);
    hour_->loadWhole(t.hour());
    minute_->loadWhole(t.minute());
    second_->loadWhole(t.second());
}

void TfrmSetTime::dateChanged() {
    // An emptied year goes straight back to 2001, the field's minimum, so the conversion below has
    // a number to work with.
    if (year_->editor()->text().isEmpty()) year_->loadWhole(2001);
    bool ok = false, okMonth = false;
    const int year = year_->editor()->text().toInt(&ok);
    const int month = month_->currentText().toInt(&okMonth);
    // Typing passes through unfinished months: an empty text, or the "0" on the way to "07", is
    // ignored and the calendar stays where it is.
    if (!ok || year == 0 || !okMonth || month < 1 || month > 12) return;
    showOnCalendar(calendar_, year, month);
}

// Hands the month over as text, since it may have been typed. If buildDateTimeBatch fails, the
// user sees the error and nothing is sent.
void TfrmSetTime::okClicked() {
    forms::DateTimeForm f;
    f.year = year_->fieldText();
    f.month = toStd(month_->currentText());
    // A day of 0 stands for no valid selection, as no month has such a day.
    f.day = calendar_->selectedDate().isValid() ? calendar_->selectedDate().day() : 0;
    f.hour = hour_->fieldText();
    f.minute = minute_->fieldText();
    f.second = second_->fieldText();
    auto batch = forms::buildDateTimeBatch(f);
    if (!batch) {
        showConversionError(batch.error());
        return;
    }
    sendBatch(batch.value());
}

}  // namespace mvr::gui

/*
 * Builds the tab that samples the main values on a timer and shows them as text lines. Each
 * timeout of timer5_ runs takeSample(), which formats one sample and puts the line in both the
 * memo and log_. log_ is what gets written to disk; the memo is only its display, so code that
 * changes one has to change the other. Files are written by writeFile(), reached from the Save
 * button and from takeSample() when log_.append() returns true. The start button starts and stops
 * the timer, and the radio buttons set its interval.
 */
#include "gui/history/text_log_tab.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include "gui/common/fonts.h"
#include "platform/export/spreadsheet_writer.h"

namespace mvr::gui {

namespace {

// The Log tab's texts.
const char* const kGroupCaption = "Log Time";
const char* const kSaveCaption = "Save";
const char* const kDeleteCaption = "Delete";
const char* const kStartCaption = "Log Start";
const char* const kStopCaption = "Log Stop";
const char* const kSavedText = "The text log was saved as";
const char* const kLastSaved = "Last saved: ";
const char* const kSaveFailed = "The text log could not be saved";
const char* const kBoxTitle = "Log";

}  // namespace

// Logging is off after construction: the timer gets an interval but is not started. `sample` may
// be empty, in which case takeSample() formats a default TextLogSample.
TextLogTab::TextLogTab(std::function<mvr::history::TextLogSample()> sample, QWidget* parent)
    : QWidget(parent), sample_(std::move(sample)) {
    setObjectName("TabSheetLog");
    // Default until setClock() replaces it. writeFile() calls clock_ without testing it, so a
    // replacement must be callable.
    clock_ = [] { return QDateTime::currentDateTime(); };
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    outer->setSpacing(6);

    mmLogo_ = new QPlainTextEdit(this);
    mmLogo_->setObjectName("mmLogo");
    mmLogo_->setReadOnly(true);
    mmLogo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmLogo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmLogo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont mono(QStringLiteral("DejaVu Sans Mono"), 8);
    mono.setStyleHint(QFont::Monospace);
    mmLogo_->setFont(mono);
    outer->addWidget(mmLogo_, 1);

    auto* bottom = new QHBoxLayout;
    rgLogoTime_ = new QGroupBox(QString::fromLatin1(kGroupCaption), this);
    rgLogoTime_->setObjectName("rgLogoTime");
    rgLogoTime_->setFont(verdanaFont(8, true));
    auto* radios = new QHBoxLayout(rgLogoTime_);
    radios->setContentsMargins(6, 2, 6, 2);
    intervals_ = new QButtonGroup(this);
    for (std::size_t i = 0; i < mvr::history::kTextLogIntervals.size(); ++i) {
        auto* r = new QRadioButton(QString::fromLatin1(mvr::history::kTextLogIntervals[i].caption),
                                   rgLogoTime_);
        r->setObjectName(QStringLiteral("rgLogoTime_%1").arg(i));
        r->setFont(verdanaFont(8));
        // The button id is the index into kTextLogIntervals, so idClicked can hand it straight to
        // selectInterval().
        intervals_->addButton(r, static_cast<int>(i));
        radios->addWidget(r);
    }
    intervals_->button(0)->setChecked(true);
    bottom->addWidget(rgLogoTime_, 1);

    button1_ = new QPushButton(QString::fromLatin1(kSaveCaption), this);
    button1_->setObjectName("Button1");
    button2_ = new QPushButton(QString::fromLatin1(kDeleteCaption), this);
    button2_->setObjectName("Button2");
    btnLogo_ = new QPushButton(QString::fromLatin1(kStartCaption), this);
    btnLogo_->setObjectName("btnLogo");
    for (auto* b : {button1_, button2_, btnLogo_}) {
        b->setFont(verdanaFont(9, true));
        b->setMinimumSize(84, 30);
        bottom->addWidget(b);
    }
    outer->addLayout(bottom);

    labLogFile_ = new QLabel(this);
    labLogFile_->setObjectName("labLogFile");
    labLogFile_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    outer->addWidget(labLogFile_);

    timer5_ = new QTimer(this);
    timer5_->setObjectName("Timer5");
    // Has to match the radio button checked above, index 0, as no click has set the interval yet.
    timer5_->setInterval(mvr::history::kTextLogIntervals[0].milliseconds);

    connect(btnLogo_, &QPushButton::clicked, this, &TextLogTab::toggleLogging);
    connect(button1_, &QPushButton::clicked, this, &TextLogTab::saveTextLog);
    connect(button2_, &QPushButton::clicked, this, &TextLogTab::deleteLog);
    connect(intervals_, &QButtonGroup::idClicked, this, &TextLogTab::selectInterval);
    connect(timer5_, &QTimer::timeout, this, &TextLogTab::takeSample);
}

// The timer itself is the state, so this is false while takeSample() has it stopped, including in
// slots run by saved or saveFailed during a roll-over.
bool TextLogTab::logging() const { return timer5_->isActive(); }

void TextLogTab::toggleLogging() {
    // The button's caption decides the direction, so changing it elsewhere would make the next
    // click do the wrong thing.
    if (btnLogo_->text() == QLatin1String(kStartCaption)) {
        btnLogo_->setText(QString::fromLatin1(kStopCaption));
        timer5_->start();
        log_.addLegend();
        for (const auto& l : mvr::history::LogLegend()) {
            mmLogo_->appendPlainText(QString::fromStdString(l));
        }
        keepLineStartsInView();
    } else {
        btnLogo_->setText(QString::fromLatin1(kStartCaption));
        timer5_->stop();
    }
}

void TextLogTab::selectInterval(int index) {
    // An index outside the table, such as -1, leaves the button and the interval as they were.
    if (index < 0 || index >= static_cast<int>(mvr::history::kTextLogIntervals.size())) return;
    intervals_->button(index)->setChecked(true);
    // On a running timer this restarts the wait, so the next sample comes one full new interval
    // from now.
    timer5_->setInterval(mvr::history::kTextLogIntervals[index].milliseconds);
}

// Can also be called directly: with logging off it adds one line and leaves the timer stopped.
// With logging on, the next interval is counted from the end of this call.
void TextLogTab::takeSample() {
    // No second sample may start while this one saves.
    const bool wasRunning = timer5_->isActive();
    timer5_->stop();
    const std::string line =
        mvr::history::FormatLogLine(sample_ ? sample_() : mvr::history::TextLogSample{});
    mmLogo_->appendPlainText(QString::fromStdString(line));
    // The line is appended before the write, so the file includes it. log_ restarts only after a
    // successful write, and false keeps a roll-over from opening a success box.
    if (log_.append(line) && writeFile(false)) {
        log_.restart();
        refreshMemo();
    }
    keepLineStartsInView();
    // A failed roll-over keeps every line and keeps logging; the next sample tries again.
    if (wasRunning) timer5_->start();
}

bool TextLogTab::saveTextLog() { return writeFile(true); }

// Leaves the timer alone, so a running log goes on with the next sample in the emptied memo.
void TextLogTab::deleteLog() {
    log_.clear();
    mmLogo_->clear();
}

// tellSuccess governs only the success box; a failure is shown and signalled either way.
bool TextLogTab::writeFile(bool tellSuccess) {
    // One clock reading serves both date and time. Two readings around midnight could pair the old
    // date with 00:00:00 and name the file a day early.
    const QDateTime now = clock_();
    const QDate d = now.date();
    const QTime t = now.time();
    const QString name = QString::fromStdString(mvr::history::TextLogFileStem(
                             d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second())) +
                         QStringLiteral(".txt");
    const auto result = mvr::platform::SaveNewFile(
        folder_, name, QByteArray::fromStdString(mvr::history::JoinCrLf(log_.lines())));
    if (!result.ok) {
        showMessage(true, QString::fromLatin1(kSaveFailed), result.path + "\n" + result.reason);
        emit saveFailed(result.path, result.reason);
        return false;
    }
    // Set before saved is emitted, so a slot can already read lastSavedPath(). A failed write
    // keeps the earlier path.
    lastSavedPath_ = result.path;
    labLogFile_->setText(QString::fromLatin1(kLastSaved) + result.path);
    if (tellSuccess) showMessage(false, QString::fromLatin1(kSavedText), result.path);
    emit saved(result.path);
    return true;
}

// One box is created on first use and reused, so a new message replaces one still open. show()
// returns at once, which lets takeSample() go on to restart the timer.
void TextLogTab::showMessage(bool error, const QString& text, const QString& detail) {
    if (!message_) {
        message_ = new QMessageBox(this);
        message_->setObjectName("msgTextLog");
        message_->setWindowTitle(QString::fromLatin1(kBoxTitle));
        message_->setStandardButtons(QMessageBox::Ok);
        // Logging goes on behind it.
        message_->setWindowModality(Qt::NonModal);
    }
    message_->setIcon(error ? QMessageBox::Critical : QMessageBox::Information);
    message_->setText(text);
    message_->setInformativeText(detail);
    message_->show();
}

void TextLogTab::keepLineStartsInView() {
    // Appending scrolls to the end of the long new line; the clock at its start matters more.
    QTextCursor cursor = mmLogo_->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.movePosition(QTextCursor::StartOfBlock);
    // Replaces the user's cursor too, so a selection in the memo is lost and the view returns to
    // the last line with each sample.
    mmLogo_->setTextCursor(cursor);
    mmLogo_->horizontalScrollBar()->setValue(0);
}

// Rebuilds the whole memo from log_ after a restart. setPlainText() puts the cursor back at the
// top, so takeSample() calls keepLineStartsInView() afterwards.
void TextLogTab::refreshMemo() {
    QStringList lines;
    for (const auto& l : log_.lines()) lines << QString::fromStdString(l);
    mmLogo_->setPlainText(lines.join('\n'));
}

}  // namespace mvr::gui

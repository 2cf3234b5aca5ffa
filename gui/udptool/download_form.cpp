/*
 * Lets the user pick a firmware image, previews its start as text and hands the bytes to the
 * engine's update exchange. The window is also that exchange's port: the exchange logs, moves the
 * gauge and switches two timers through it, and the timers tick back into the exchange. The
 * constructor opens the engine's update window, and done() or the destructor closes it once.
 * closed_ marks that end; loading, sending and starting a timer check it first.
 */
#include "gui/udptool/download_form.h"

#include <QDateTime>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "gui/common/colours.h"
#include "gui/common/fonts.h"
#include "gui/common/text.h"
#include "platform/firmware_image_file.h"

namespace mvr::gui::udptool {
namespace {
const char* const kCaption = "프로그램 업데이트";
const char* const kFileOpen = "파일 열기";
const char* const kDownload = "update";
const char* const kDownloadHint = "다운로드";
const char* const kExit = "닫기";
const char* const kFileGroup = " File ";
const char* const kLengthStart = "Length :  ";
const char* const kFilter = "*.hex";
const char* const kDots = "..............................";
// The file as text in mmFile: its start, enough to recognise it, not megabytes
// of widget text (and fewer lines than the memo keeps, so the start stays).
constexpr std::size_t kShownImageBytes = 64 * 1024;
constexpr int kShownImageLines = 4000;
// How the firmware log's line for a lost confirmation begins.
const char* const kUnconfirmedStart = "image sent; ";
}  // namespace

// The widgets and both timers are built before openUpdateWindow(), since from then on the exchange
// can call this port, whose methods use them without a null check.
TfrmDownload::TfrmDownload(mvr::udp::UdpEngine& engine, int retryMs, QWidget* parent)
    : QDialog(parent), engine_(engine) {
    setObjectName("frmDownload");
    setWindowTitle(u(kCaption));
    setFont(verdanaFont(9));
    auto* outer = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    bbtnFileOpen_ = new QPushButton(u(kFileOpen), this);
    bbtnFileOpen_->setObjectName("bbtnFileOpen");
    bbtnDownload_ = new QPushButton(u(kDownload), this);
    bbtnDownload_->setObjectName("bbtnDownload");
    bbtnDownload_->setToolTip(u(kDownloadHint));
    bbtnDownload_->setEnabled(false);
    bbtnExit_ = new QPushButton(u(kExit), this);
    bbtnExit_->setObjectName("bbtnExit");
    top->addWidget(bbtnFileOpen_);
    top->addWidget(bbtnDownload_);
    top->addStretch(1);
    top->addWidget(bbtnExit_);
    outer->addLayout(top);

    auto* file = new QGroupBox(u(kFileGroup), this);
    file->setObjectName("GroupBox1");
    auto* fl = new QVBoxLayout(file);
    mmFile_ = new QPlainTextEdit(file);
    mmFile_->setObjectName("mmFile");
    mmFile_->setReadOnly(true);
    mmFile_->setFont(QFont("DejaVu Sans Mono", 8));
    // The memo drops its oldest lines beyond this number. A preview of 4000 lines, the note on
    // hidden bytes and the dotted line make 4002, which fits.
    mmFile_->setMaximumBlockCount(5000);
    lblDataLen_ = new QLabel(u(kLengthStart), file);
    lblDataLen_->setObjectName("lblDataLen");
    fl->addWidget(mmFile_);
    fl->addWidget(lblDataLen_);
    outer->addWidget(file, 2);

    auto* progress = new QHBoxLayout;
    gauge_ = new QProgressBar(this);
    gauge_->setObjectName("Gauge");
    gauge_->setRange(0, 100);
    gauge_->setValue(0);
    gauge_->setStyleSheet(QStringLiteral("QProgressBar { border: 1px solid #808080; background: "
                                         "white; text-align: center; color: black; }"
                                         "QProgressBar::chunk { background-color: %1; }")
                              .arg(colours::kLime.name()));
    lbDonwST_ = new QLabel(this);
    lbDonwST_->setObjectName("lbDonwST");
    lbDonwST_->setMinimumWidth(160);
    progress->addWidget(gauge_, 1);
    progress->addWidget(lbDonwST_);
    outer->addLayout(progress);

    memo3_ = new QPlainTextEdit(this);
    memo3_->setObjectName("Memo3");
    memo3_->setReadOnly(true);
    outer->addWidget(memo3_, 1);

    timer1_ = new QTimer(this);
    timer1_->setObjectName("Timer1");
    timer1_->setInterval(100);
    timer1_->setTimerType(Qt::PreciseTimer);
    timer2_ = new QTimer(this);
    timer2_->setObjectName("Timer2");
    timer2_->setInterval(retryMs);
    // A coarse timer, Qt's default, may be off by about 5 percent; short retry intervals ask for
    // the precise kind.
    if (retryMs <= 100) timer2_->setTimerType(Qt::PreciseTimer);

    // The engine hands out the exchange by reference. update_ only points to it and is not deleted
    // here.
    update_ = &engine_.openUpdateWindow(*this);
    connect(timer1_, &QTimer::timeout, this, [this] { update_->flashTick(); });
    connect(timer2_, &QTimer::timeout, this, [this] { update_->retryTick(); });
    connect(bbtnFileOpen_, &QPushButton::clicked, this, &TfrmDownload::chooseFile);
    connect(bbtnDownload_, &QPushButton::clicked, this, &TfrmDownload::startUpdate);
    connect(bbtnExit_, &QPushButton::clicked, this, &QDialog::reject);
    resize(620, 560);
}

// Covers a window destroyed without passing through done(), such as one deleted with its parent.
// After done() closed_ is already set, so the engine is not told twice.
TfrmDownload::~TfrmDownload() {
    if (!closed_) {
        closed_ = true;
        engine_.closeUpdateWindow();
    }
}

void TfrmDownload::chooseFile() {
    bbtnDownload_->setEnabled(true);
    auto* dialog = new QFileDialog(this, u(kFileOpen), QString(), u(kFilter));
    dialog->setObjectName("OpenDialog1");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    // The picker does not block: open() returns at once, and the result arrives later through
    // these signals.
    connect(dialog, &QFileDialog::fileSelected, this, &TfrmDownload::openImageFile);
    connect(dialog, &QFileDialog::finished, this, &TfrmDownload::finishFileChoice);
    dialog->open();
}

void TfrmDownload::finishFileChoice() { bbtnFileOpen_->setEnabled(false); }

// Reads the image, shows its start in the memo, then passes the whole of it to the exchange.
// Returns false when the window has closed, or after a read error, which is shown in a box and
// leaves the exchange's image untouched.
bool TfrmDownload::openImageFile(const QString& path) {
    // The exchange is gone once the window has closed.
    if (closed_) return false;
    bbtnDownload_->setEnabled(true);
    mvr::platform::ImageFile file = mvr::platform::readFirmwareImage(path);
    finishFileChoice();
    switch (file.error) {
        case mvr::platform::ImageFileError::None:
            break;
        case mvr::platform::ImageFileError::NotRegular:
            showError(mvr::udp::kImageNotRegularFileError);
            return false;
        case mvr::platform::ImageFileError::TooLarge:
            showError(mvr::udp::kImageTooLargeError);
            return false;
        case mvr::platform::ImageFileError::BadName:
        case mvr::platform::ImageFileError::Unreadable:
            showError(mvr::udp::kImageFileNameError);
            return false;
    }
    // Two limits decide the cut: the first 65536 bytes, or the 4000th newline if that comes
    // sooner. A file of 100000 bytes with few newlines shows 65536 and reports 34464 more.
    std::size_t shown = std::min(file.image.size(), kShownImageBytes);
    int lines = 0;
    for (std::size_t i = 0; i < shown; ++i) {
        // Pulling shown back to this index also ends the loop, and leaves the 4000th newline
        // itself out of the preview.
        if (file.image[i] == '\n' && ++lines == kShownImageLines) shown = i;
    }
    // Latin-1 maps each byte to one character, so the conversion cannot fail whatever the file
    // holds.
    mmFile_->appendPlainText(QString::fromLatin1(reinterpret_cast<const char*>(file.image.data()),
                                                 static_cast<qsizetype>(shown)));
    if (shown < file.image.size())
        mmFile_->appendPlainText(
            QStringLiteral("(%1 more bytes not shown)").arg(file.image.size() - shown));
    mmFile_->appendPlainText(QString::fromLatin1(kDots));
    // Moved only after the preview and the byte count have read file.image. The summary below
    // therefore takes its data from update_->image().
    update_->loadImage(std::move(file.image));
    lblDataLen_->setText(QString::fromStdString(mvr::udp::ImageSummary(update_->image())));
    return true;
}

// Both buttons go off before the exchange starts, so that neither a second click nor another file
// can cut into it.
void TfrmDownload::startUpdate() {
    if (closed_) return;
    bbtnDownload_->setEnabled(false);
    bbtnFileOpen_->setEnabled(false);
    update_->start();
}

// QDialog brings accept(), reject() and the window's close button through here. closed_ is set
// before the engine is called: should the exchange ask for a timer while it is being closed,
// setRetryTimer() and setFlashTimer() turn the request into a stop.
void TfrmDownload::done(int result) {
    // Closing ends the exchange: no retry goes out after the window.
    timer1_->stop();
    timer2_->stop();
    if (!closed_) {
        closed_ = true;
        engine_.closeUpdateWindow();
    }
    QDialog::done(result);
}

void TfrmDownload::logLine(const std::string& line) {
    const QString text = QString::fromStdString(line);
    memo3_->appendPlainText(text);
    // The label beside the gauge ends where the log ends: a finished or failed
    // exchange must not keep saying it is still writing.
    static const char* const kFinalStates[] = {"Flash Writing OK!", "Copy OK", "Data Erase OK",
                                               "Updata step"};
    for (const char* state : kFinalStates) {
        if (text.startsWith(QLatin1String(state))) {
            // Keeps what stands before the first arrow: "Copy OK <<--- x" becomes "Copy OK".
            lbDonwST_->setText(text.section(QStringLiteral("<<---"), 0, 0).trimmed());
            break;
        }
    }
    // A delivered image whose confirmation was lost: what happened, in short,
    // and the whole line in the tooltip.
    if (text.startsWith(QLatin1String(kUnconfirmedStart))) {
        // Keeps the text up to the second semicolon: "image sent; a; b" becomes "image sent; a".
        lbDonwST_->setText(text.section(QLatin1Char(';'), 0, 1).trimmed());
        lbDonwST_->setToolTip(text);
    }
}

void TfrmDownload::setGauge(int percent) { gauge_->setValue(percent); }

void TfrmDownload::setStatusLabel(const std::string& text) {
    lbDonwST_->setText(QString::fromStdString(text));
}

// After closing, a request to start is treated as a stop, so a late call cannot revive the
// retries.
void TfrmDownload::setRetryTimer(bool running) {
    if (closed_) running = false;
    if (running)
        timer2_->start();  // restarts the full interval for each new packet
    else
        timer2_->stop();
}

void TfrmDownload::setFlashTimer(bool running) {
    if (closed_) running = false;
    if (running)
        timer1_->start();
    else
        timer1_->stop();
}

// open() does not block, so the caller gets control back while the box is still up. The box
// deletes itself when closed.
void TfrmDownload::showError(const std::string& text) {
    auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), QString::fromStdString(text),
                                QMessageBox::Ok, this);
    box->setObjectName("msgDownload");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

// Date and time come from one reading of the clock, so the pair stays consistent across midnight.
std::string TfrmDownload::timeText() {
    const QLocale locale;
    const QDateTime now = QDateTime::currentDateTime();
    return (locale.toString(now.date(), QLocale::ShortFormat) + " " +
            locale.toString(now.time(), QLocale::LongFormat))
        .toStdString();
}

}  // namespace mvr::gui::udptool

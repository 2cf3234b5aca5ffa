/*
 * Shows a small frameless window with a fixed text and a bar that runs on elapsed time alone, not
 * on any reported progress. start() resets the count and shows the window; the timer then calls
 * tick() to move the bar.
 */
#include "gui/main/closing_window.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

namespace mvr::gui {

namespace {
const char* const kClosingText = "Now Closing... Plase, wait 5~20 Seconds!!";
}

TfrmMsg::TfrmMsg(QWidget* parent) : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName("frmMsg");
    auto* text = new QLabel(QString::fromUtf8(kClosingText), this);
    text->setObjectName("Label1");
    text->setAlignment(Qt::AlignCenter);
    bar_ = new QProgressBar(this);
    bar_->setObjectName("ProgressBar1");
    bar_->setRange(0, 100);
    bar_->setTextVisible(false);
    timer_ = new QTimer(this);
    timer_->setObjectName("tmrClosing");
    timer_->setInterval(kTickMs);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(bar_);
    setFixedSize(360, 80);
    connect(timer_, &QTimer::timeout, this, &TfrmMsg::tick);
}

void TfrmMsg::start() {
    ticks_ = 0;
    bar_->setValue(10);
    timer_->start();
    show();
}

void TfrmMsg::tick() {
    ++ticks_;
    // One step per 300 ms tick from 10: full at tick 90, after 27 s, then held at 100.
    bar_->setValue(qMin(100, 10 + ticks_));
}

}  // namespace mvr::gui

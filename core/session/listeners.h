#pragma once
// Listeners a window registers with the engine while it is open, so that the
// main window's UiPort does not have to forward their events.  Register on
// open, pass nullptr on close.  Calls come from inside Engine entry points.
#include <string>
#include <vector>

namespace mvr::session {

// History viewers (TfrmHistory, TfrmEventHistory).
class LogListener {
public:
    virtual ~LogListener() = default;
    // Count reply: the grid gets total + 1 rows (heading row + one per record).
    virtual void onLogCount(int /*total*/) {}
    // Every record reply: gauge percent and the "전체 : " total label.
    virtual void onLogProgress(int /*percent*/, int /*total*/) {}
    // Row `row` (1-based) decoded; cells from column 0.
    virtual void onLogRow(int /*row*/, const std::vector<std::string>& /*cells*/) {}
    // A record that was not the last arrived: the close button is disabled.
    virtual void onLogRunning() {}
    // Last record in: enable close/save (the count message is shown through UiPort).
    virtual void onLogComplete(int /*count*/) {}
    // Count of 0 ("No History data" is shown through UiPort); the viewer stays open, empty.
    virtual void onLogEmpty() {}
    // The transfer was abandoned with Engine::stopLogTransfer().
    virtual void onLogStopped(int /*rowsKept*/) {}
};

// A settings dialog waiting for its write batch, block write or re-read.
class DialogListener {
public:
    virtual ~DialogListener() = default;
    // End of a register batch or of a block write: true with " Setting Sucess!!",
    // false with " Setting Fail!!" (refused, failed result byte, or time-out).
    virtual void onWriteResult(bool /*ok*/) {}
    // False for a caller that reports the results itself (a configuration
    // restore shows one summary): the result boxes are then not shown.
    virtual bool showsResultBoxes() const { return true; }
    // Dry-contact re-read: `RefreshGauge` percent.
    virtual void onRereadProgress(int /*percent*/) {}
    // Re-read finished: hide the refresh gauge, give the buttons back.
    virtual void onRereadDone() {}
};

// The rectifier window (TfrmRect): both `RectifierRecord`s were rewritten.
class RectifierListener {
public:
    virtual ~RectifierListener() = default;
    virtual void onRectifiersDecoded() = 0;
};

}  // namespace mvr::session

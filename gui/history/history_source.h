#pragma once
// What a history viewer needs from the transfer behind it.  The main tool's
// engine and the UDP tool's engine each adapt to this; the adapter pushes what
// arrives to the viewer (HistoryViewer::setRecordCount, setRecord, ...).
namespace mvr::gui {

class HistorySource {
public:
    virtual ~HistorySource() = default;
    // "New Request": read the viewer's log again from the count on.
    virtual void startTransfer() = 0;
    // "Stop Request ": abandon a running transfer; the rows received stay in the grid.
    virtual void stopTransfer() = 0;
    // The viewer is closing: leave the transfer, resume status polling.  `closeButton`
    // is true for "Close", false for any other way the window was closed.
    virtual void viewerClosed(bool closeButton) = 0;

    // Fast log transfer (records asked one at a time as each answer arrives),
    // where the transfer offers it; a change counts from the next transfer.
    virtual bool offersFastTransfer() const { return false; }
    virtual bool fastTransfer() const { return false; }
    virtual void setFastTransfer(bool) {}
};

}  // namespace mvr::gui

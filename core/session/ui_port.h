#pragma once
// What the engine asks of the main window.  The GUI implements it with real
// widgets and QTimers; tests implement it with a recorder.  Every call comes
// on the UI thread from inside an Engine entry point; a modal box opened from
// showMessage may re-enter the engine (timers keep ticking), so the engine has
// settled its own state before it calls out.
#include <string>

namespace mvr::session {

enum class MessageKind {
    Information,  // information box, OK button (" Setting Sucess!!", "N개 데이터\r저장됨!!")
    Error,        // error box, OK button (" Setting Fail!!")
    Plain,        // plain message box ("No History data", "Please, Check PC Lan Port Connection!")
};

// Timers the engine drives.  Timer1: poll scheduler.  Timer6: one-shot
// follow-up write after a capacity change (1000 ms).  Watchdog: the 100 ms
// timer of a viewer that drives its own requests (history, rectifiers).
enum class TimerId { Timer1, Timer6, Watchdog };

enum class LinkIndicator { Green, Grey };  // pnlConnect: clLime / clGray

class UiPort {
public:
    virtual ~UiPort() = default;

    virtual void showMessage(MessageKind kind, const std::string& text) = 0;

    // The snapshot was updated; read it through Engine::snapshot().
    virtual void statusBlockDecoded() = 0;   // registers 0x0001-0x007F
    virtual void networkBlockDecoded() = 0;  // registers 0x1001-0x1033
    virtual void systemInfoDecoded() {}
    virtual void dryContactDecoded(int /*contact*/) {}
    virtual void networkIdentityDecoded() {}

    // Main window's loading gauge `Gauge` and pictures `Image4` / `Image9`.
    virtual void setGauge(int /*percent*/) {}
    virtual void setGaugeVisible(bool /*visible*/) {}
    virtual void setLoadingPictures(bool /*image4Visible*/, bool /*image9Visible*/) {}

    virtual void setTimerInterval(TimerId timer, int ms) = 0;
    virtual void setTimerEnabled(TimerId timer, bool enabled) = 0;

    // One line per Timer1 tick that may send ("RectMode >>  [ 00 ]").
    virtual void trace(const std::string& /*line*/) {}

    virtual void setLinkIndicator(LinkIndicator /*colour*/) {}

    // No reply accepted for the stale time-out while polling (true), or a reply
    // arrived again (false).  Called only on a change.
    virtual void setStale(bool /*stale*/) {}
};

}  // namespace mvr::session

#pragma once
// What the live views need from the engine: the effects on polling of opening
// and closing their windows, and the start of a register batch.  The main window
// fills these in; a hook left empty does nothing (widget tests record them).
#include <functional>

#include "core/forms/form_types.h"

namespace mvr::gui {

struct ViewHooks {
    // User level 0 user, 1 administrator, 2 super user.
    std::function<int()> userLevel;
    std::function<bool()> tcpLink;

    // TForm1 "나가기 ": the next status poll asks for the status block (PollIndex 0).
    std::function<void()> dryContactWindowClosed;

    // Label_AcCnt / Label_OpCnt clicked: polling paused (PollState 20).
    std::function<void()> counterDialogOpened;
    // "설정 " with something queued: over TCP PollState 20 and connect if needed,
    // then start the batch (the last entry leaves first) and raise SendPermit.
    std::function<void(const forms::Batch&)> startCounterWrites;
    // "나가기 " or the close box: PollState 0, SendPermit set.
    std::function<void()> counterDialogClosed;

    // TfrmRect opened: DialogPollActive, PollState 12, PollIndex 2, SendPermit.
    std::function<void()> rectifierWindowOpened;
    // TfrmRect closed by any means: PollState 0, poll timer on, DialogPollActive
    // cleared, SendPermit set, PollIndex 0.
    std::function<void()> rectifierWindowClosed;
};

}  // namespace mvr::gui

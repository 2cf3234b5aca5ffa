#pragma once
// The way out for one serial or TCP connection: replies leave in order, with
// the faults that change how they arrive (delay, split, merge, a close
// half-way through).  Pending output belongs to the connection and dies with it.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>
#include <vector>

#include "sim/transport/faults.h"

namespace mvr::sim {

class StreamSender final : public QObject {
    Q_OBJECT
public:
    using Writer = std::function<void(const std::vector<std::uint8_t>&)>;
    using Closer = std::function<void()>;

    StreamSender(Faults& faults, Writer write, Closer close, QObject* parent = nullptr);

    // One reply with its envelope.  `headerSize` bytes at its front are left
    // alone by --corrupt (the TCP header: TCP itself never corrupts bytes).
    void submit(std::vector<std::uint8_t> wire, std::size_t headerSize, bool mayCloseMidway);

    static constexpr int kSplitGapMs = 15;
    static constexpr int kMergeHoldMs = 250;

private:
    struct Pending {
        qint64 dueMs;
        std::vector<std::uint8_t> bytes;
        bool closeAfter = false;
    };
    void schedule(std::vector<std::uint8_t> bytes, bool mayCloseMidway);
    void flushDue();
    void flushHeld();

    Faults& faults_;
    Writer write_;
    Closer close_;
    QElapsedTimer clock_;
    QTimer timer_;
    QTimer holdTimer_;
    std::deque<Pending> queue_;
    std::vector<std::uint8_t> held_;
    bool heldMayClose_ = false;
    qint64 lastDue_ = 0;
    bool plain_;  // no fault of the way out is asked for
    bool closed_ = false;
};

}  // namespace mvr::sim

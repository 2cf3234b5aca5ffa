#pragma once
// The main tool's engine on its links: the one Qt host that both the main
// window and the test rigs and benchmarks run it in.  It owns the links (a
// LinkHost), the engine and the engine's timers as the main window names them
// (Timer1, Timer6, WatchdogTimer; Timer7 collects TCP), joins the receive path
// and the traffic tap, and passes everything else the engine shows on to a
// SessionView (the window's widgets, or a test's recorder).
#include <QObject>
#include <QString>
#include <memory>

#include "core/link/frame_sink.h"
#include "core/session/engine.h"
#include "core/session/ui_port.h"
#include "platform/link_host.h"

class QTimer;

namespace mvr::platform {

// The engine's UI port without the timers, which the host runs.
class SessionView : public session::UiPort {
public:
    void setTimerInterval(session::TimerId, int) final {}
    void setTimerEnabled(session::TimerId, bool) final {}
};

class SessionHost final : public QObject, public session::UiPort, public link::FrameSink {
    Q_OBJECT
public:
    struct Options {
        session::EngineSettings engine;
        LinkHost::Options link;
    };

    // `view` must outlive the host.
    explicit SessionHost(SessionView& view, QObject* parent = nullptr)
        : SessionHost(view, Options{}, parent) {}
    SessionHost(SessionView& view, Options options, QObject* parent = nullptr);
    ~SessionHost() override;
    SessionHost(const SessionHost&) = delete;
    SessionHost& operator=(const SessionHost&) = delete;

    session::Engine& engine() { return *engine_; }
    LinkHost& links() { return *links_; }
    SerialLink& serial() { return links_->serial(); }
    TcpLink& tcp() { return links_->tcp(); }
    QTimer& timer(session::TimerId id) const;

    void setTap(LinkTap* tap) { links_->setTap(tap); }
    // Wraps every timer tick and every read handed to the engine.
    void setGuard(LinkHost::Guard guard);

    // "접속 " as the connection dialog does it, in one call each.
    bool connectSerial(const QString& device, QString* error = nullptr);
    void connectTcp(const QString& host, quint16 port);
    // TOutMessage "예 ": both links closed, the engine told.
    void closeLink();
    // Program exit: timers stopped and kept stopped, nothing more written.
    void shutDown();

    // session::UiPort, passed on to the view except the timers (public only
    // because the engine holds the host as its port).
    void showMessage(session::MessageKind kind, const std::string& text) override;
    void statusBlockDecoded() override { view_.statusBlockDecoded(); }
    void networkBlockDecoded() override { view_.networkBlockDecoded(); }
    void systemInfoDecoded() override { view_.systemInfoDecoded(); }
    void dryContactDecoded(int contact) override { view_.dryContactDecoded(contact); }
    void networkIdentityDecoded() override { view_.networkIdentityDecoded(); }
    void setGauge(int percent) override { view_.setGauge(percent); }
    void setGaugeVisible(bool visible) override { view_.setGaugeVisible(visible); }
    void setLoadingPictures(bool image4, bool image9) override {
        view_.setLoadingPictures(image4, image9);
    }
    void setTimerInterval(session::TimerId timer, int ms) override;
    void setTimerEnabled(session::TimerId timer, bool enabled) override;
    void trace(const std::string& line) override { view_.trace(line); }
    void setLinkIndicator(session::LinkIndicator colour) override {
        view_.setLinkIndicator(colour);
    }
    void setStale(bool stale) override { view_.setStale(stale); }
    // link::FrameSink: on the link the engine has chosen.
    void writeFrame(std::span<const std::uint8_t> bytes) override;

signals:
    // Timer1 began a new period: the engine started it or gave it a new
    // interval while it ran (its own timeouts keep its phase).  A timer that
    // should fall due in Timer1's turns restarts beside it.
    void timer1Restarted();

private:
    void guarded(const std::function<void()>& handler);

    SessionView& view_;
    LinkHost* links_;
    QTimer* timer1_;
    QTimer* timer6_;
    QTimer* watchdog_;
    LinkHost::Guard guard_;
    std::unique_ptr<session::Engine> engine_;
    bool shutDown_ = false;
};

}  // namespace mvr::platform

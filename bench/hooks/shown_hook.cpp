// Preloaded (LD_PRELOAD) into MVR-2700, MVR-2700_UDP or the bare Qt window by
// bench_startup, which runs them on its own Xvfb: when the X server reports the
// program's main window mapped (the first MapNotify of a QMainWindow's X
// window) it writes the CLOCK_MONOTONIC time in seconds to the file named by
// MVR_SHOWN_HOOK_OUT and ends the program through its event loop, so that
// "process start to main window mapped" is measured on the real program and a
// first start still finishes what it writes (the account hashes it derives in
// the background) before it goes.
#include <time.h>
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QMainWindow>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

namespace {

void noteAndEnd() {
    static bool noted = false;
    if (noted) return;
    noted = true;
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    if (const char* path = std::getenv("MVR_SHOWN_HOOK_OUT")) {
        if (FILE* f = std::fopen(path, "w")) {
            std::fprintf(f, "%lld.%09ld\n", static_cast<long long>(ts.tv_sec), ts.tv_nsec);
            std::fclose(f);
        }
    }
    QCoreApplication::exit(0);
}

class MapFilter final : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* ev = static_cast<const xcb_generic_event_t*>(message);
        if ((ev->response_type & 0x7f) != XCB_MAP_NOTIFY) return false;
        const auto* map = static_cast<const xcb_map_notify_event_t*>(message);
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!qobject_cast<QMainWindow*>(w) || !w->windowHandle()) continue;
            if (w->windowHandle()->winId() == map->window) noteAndEnd();
        }
        return false;
    }
};

void installMapFilter() { QCoreApplication::instance()->installNativeEventFilter(new MapFilter); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installMapFilter)

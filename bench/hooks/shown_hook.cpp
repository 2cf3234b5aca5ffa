// Preloaded (LD_PRELOAD) into MVR-2700 or MVR-2700_UDP by bench_startup: at the
// first paint of the program's main window it writes the CLOCK_MONOTONIC time
// in seconds to the file named by MVR_SHOWN_HOOK_OUT and ends the program, so
// that "process start to main window shown" is measured on the real program.
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <cstdio>
#include <cstdlib>

namespace {

class ShownFilter final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!done_ && event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (qobject_cast<QMainWindow*>(w->window()) && w->window()->isVisible()) {
                done_ = true;
                timespec ts{};
                clock_gettime(CLOCK_MONOTONIC, &ts);
                if (const char* path = std::getenv("MVR_SHOWN_HOOK_OUT")) {
                    if (FILE* f = std::fopen(path, "w")) {
                        std::fprintf(f, "%lld.%09ld\n", static_cast<long long>(ts.tv_sec),
                                     ts.tv_nsec);
                        std::fclose(f);
                    }
                }
                // Nothing to save or close in a freshly started program.
                std::fflush(stdout);
                _exit(0);
            }
        }
        return false;
    }

private:
    bool done_ = false;
};

void installShownFilter() { QCoreApplication::instance()->installEventFilter(new ShownFilter); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installShownFilter)

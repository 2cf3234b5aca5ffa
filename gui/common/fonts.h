#pragma once
// Fonts of the windows.  They are specified in Verdana; where it is missing a
// metric-compatible face (DejaVu Sans) stands in, and Korean text falls back to
// NanumGothic.
#include <QFont>
#include <thread>

namespace mvr::gui {

// Reads the system's font configuration (some 35 files of XML, and the font
// caches) on a thread of its own, started before the application connects to
// the display, so that the two overlap.  wait() before the first text is
// measured; the destructor waits too.
class FontConfigurationLoad {
public:
    FontConfigurationLoad();
    ~FontConfigurationLoad();
    FontConfigurationLoad(const FontConfigurationLoad&) = delete;
    FontConfigurationLoad& operator=(const FontConfigurationLoad&) = delete;
    void wait();

private:
    std::thread thread_;
};

// Once per program, before the first window: the substitutions and the
// application's default font.
void setupFonts();

// Verdana (or its stand-in) at the given point size.
QFont verdanaFont(int pointSize = 9, bool bold = false);

}  // namespace mvr::gui

#pragma once
// Fonts of the windows.  They are specified in Verdana; where it is missing a
// metric-compatible face (DejaVu Sans) stands in, and Korean text falls back to
// NanumGothic.
#include <QFont>

namespace mvr::gui {

// Once per program, before the first window: the substitutions and the
// application's default font.
void setupFonts();

// Verdana (or its stand-in) at the given point size.
QFont verdanaFont(int pointSize = 9, bool bold = false);

}  // namespace mvr::gui

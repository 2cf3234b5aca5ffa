#pragma once
// Texts between the core (UTF-8 std::string) and the widgets (QString).
#include <QString>
#include <string>
#include <string_view>

namespace mvr::gui {

// A UTF-8 text of a window's table or of the core.
inline QString u(const char* s) { return QString::fromUtf8(s); }
inline QString u(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
inline QString u(const std::string& s) { return u(std::string_view(s)); }

inline std::string toStd(const QString& s) { return s.toStdString(); }

}  // namespace mvr::gui

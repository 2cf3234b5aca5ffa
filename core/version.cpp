/*
 * Builds the version texts the tools print around a build number fixed at compile time.
 */
#include "core/version.h"

#ifndef MVR_BUILD_VERSION
#error "MVR_BUILD_VERSION comes from the project's version in CMakeLists.txt"
#endif

namespace mvr {
const char* const kToolsVersion = MVR_BUILD_VERSION;

std::string VersionText(std::string_view release) {
    std::string text(release);
    // An empty release adds no space, so the text starts at "build".
    if (!text.empty()) text += ' ';
    text += "build ";
    text += kToolsVersion;
    return text;
}

std::string VersionLine(std::string_view program, std::string_view release) {
    return std::string(program) + ' ' + VersionText(release);
}
}  // namespace mvr

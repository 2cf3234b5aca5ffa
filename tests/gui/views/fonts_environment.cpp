// The views draw in the program's fonts, so their pictures show what the
// engineer sees (Verdana's stand-in in bold, Korean in NanumGothic).
#include <gtest/gtest.h>

#include "gui/common/fonts.h"

namespace {

class ProgramFonts final : public ::testing::Environment {
public:
    void SetUp() override { mvr::gui::setupFonts(); }
};

[[maybe_unused]] ::testing::Environment* const kFonts =
    ::testing::AddGlobalTestEnvironment(new ProgramFonts);

}  // namespace

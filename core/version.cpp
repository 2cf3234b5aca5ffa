#include "core/version.h"

namespace mvr {
const char* const kToolsVersion = "0.1.0";
}

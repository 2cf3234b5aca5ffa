#pragma once
// What a settings dialog hands to the engine: a register batch in the order the
// dialog appends it, or one private block frame (unit, function, length, data;
// the envelope is added by the link).  A conversion error names the field that
// stopped the action; nothing is sent then.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/link/frames.h"
#include "core/link/write_queue.h"

namespace mvr::forms {

using RegisterWrite = link::RegisterWrite;
using Batch = std::vector<RegisterWrite>;
using Frame = link::Bytes;

struct ConversionError {
    std::string field;   // the control's name, e.g. "edtIP1"
    std::string text;    // the text as typed
    std::string reason;  // e.g. "is not a valid octet (0 to 255)"
    // The general error box's text.
    std::string message() const {
        return text.empty() ? field + ": " + reason : field + ": '" + text + "' " + reason;
    }
};

// Either a value or the error that stopped the action.
template <class T>
class FormResult {
public:
    FormResult(T value) : data_(std::move(value)) {}
    FormResult(ConversionError error) : data_(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(data_); }
    explicit operator bool() const { return ok(); }
    const T& value() const { return std::get<T>(data_); }
    T& value() { return std::get<T>(data_); }
    const ConversionError& error() const { return std::get<ConversionError>(data_); }

private:
    std::variant<T, ConversionError> data_;
};

}  // namespace mvr::forms

/*
 * Builds a tree of JSON values and writes it as text. Containers are filled by calls that return
 * the container itself, so they can be chained, and dump() starts the recursive write() at depth
 * 0. Objects and arrays share members_; kind_ decides whether the keys are written.
 */
#include "core/cli/json.h"

namespace mvr::cli {

Json Json::object() {
    Json j;
    j.kind_ = Kind::Object;
    return j;
}

Json Json::array() {
    Json j;
    j.kind_ = Kind::Array;
    return j;
}

Json Json::fixed(long long scaled, int decimals) {
    Json j(scaled);
    j.decimals_ = decimals;
    return j;
}

// A linear search, so a repeated key gets its new value in the old place and the order of first
// setting stays.
Json& Json::set(const std::string& key, Json value) {
    for (auto& [k, v] : members_) {
        if (k == key) {
            v = std::move(value);
            return *this;
        }
    }
    members_.emplace_back(key, std::move(value));
    return *this;
}

Json& Json::push(Json value) {
    members_.emplace_back(std::string(), std::move(value));
    return *this;
}

std::string Json::dump(int indent) const {
    std::string out;
    write(out, indent, 0);
    if (indent >= 0) out += '\n';
    return out;
}

void Json::write(std::string& out, int indent, int depth) const {
    switch (kind_) {
        case Kind::Null:
            out += "null";
            return;
        case Kind::Bool:
            out += number_ ? "true" : "false";
            return;
        case Kind::String:
            out += JsonQuote(text_);
            return;
        case Kind::Number: {
            if (decimals_ <= 0) {
                out += std::to_string(number_);
                return;
            }
            // The digits are split as integers, so nothing is rounded: fixed(-5, 2) has scale 100,
            // whole part 0 and fraction "5" padded to "05", which gives -0.05. The scale must fit
            // a long long, so decimals_ can be at most 18.
            long long scale = 1;
            for (int i = 0; i < decimals_; ++i) scale *= 10;
            // Negating as unsigned also works for the smallest long long, whose positive value
            // does not fit the signed type.
            const unsigned long long magnitude =
                number_ < 0 ? 0ULL - static_cast<unsigned long long>(number_)
                            : static_cast<unsigned long long>(number_);
            std::string fraction =
                std::to_string(magnitude % static_cast<unsigned long long>(scale));
            fraction.insert(0, static_cast<std::size_t>(decimals_) - fraction.size(), '0');
            // The sign is written on its own because the whole part of -0.05 is 0 and would lose
            // it.
            if (number_ < 0) out += '-';
            out +=
                std::to_string(magnitude / static_cast<unsigned long long>(scale)) + "." + fraction;
            return;
        }
        case Kind::Array:
        case Kind::Object:
            break;
    }
    const bool object = kind_ == Kind::Object;
    if (members_.empty()) {
        out += object ? "{}" : "[]";
        return;
    }
    // A container of plain values stays on one line: {"text": "54.0 V", "value": 54.0}.
    bool flat = true;
    for (const auto& m : members_) {
        if (m.second.kind_ == Kind::Array || m.second.kind_ == Kind::Object) flat = false;
    }
    // A negative indent forces one line at every depth, which also keeps it out of the string size
    // computed for pad.
    flat = flat || indent < 0;
    out += object ? '{' : '[';
    const std::string pad =
        flat ? "" : std::string(static_cast<std::size_t>(indent * (depth + 1)), ' ');
    bool first = true;
    for (const auto& [key, value] : members_) {
        if (!first) out += flat ? ", " : ",";
        first = false;
        if (!flat) out += "\n" + pad;
        if (object) out += JsonQuote(key) + ": ";
        value.write(out, indent, depth + 1);
    }
    if (!flat) out += "\n" + std::string(static_cast<std::size_t>(indent * depth), ' ');
    out += object ? '}' : ']';
}

}  // namespace mvr::cli

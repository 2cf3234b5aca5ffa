#pragma once
// A small JSON value for the command line's reports: objects keep the order in
// which keys are set, numbers from tenths or hundredths are written exactly
// ("54.0", not 54.00000000001).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/util/json_text.h"

namespace mvr::cli {

class Json {
public:
    Json() = default;  // null
    Json(std::nullptr_t) {}
    Json(bool b) : kind_(Kind::Bool), number_(b ? 1 : 0) {}
    Json(int n) : kind_(Kind::Number), number_(n) {}
    Json(long long n) : kind_(Kind::Number), number_(n) {}
    Json(const char* s) : kind_(Kind::String), text_(s) {}
    Json(std::string s) : kind_(Kind::String), text_(std::move(s)) {}

    static Json object();
    static Json array();
    // scaled / 10^decimals, written with that many decimals: fixed(-55, 1) is -5.5.
    static Json fixed(long long scaled, int decimals);

    // Objects: adds or replaces `key`.  Arrays: appends.
    Json& set(const std::string& key, Json value);
    Json& push(Json value);

    // Pretty with `indent` blanks per level; indent < 0: one line.
    std::string dump(int indent = 2) const;

private:
    enum class Kind { Null, Bool, Number, String, Array, Object };
    void write(std::string& out, int indent, int depth) const;

    Kind kind_ = Kind::Null;
    long long number_ = 0;
    int decimals_ = 0;
    std::string text_;
    std::vector<std::pair<std::string, Json>> members_;  // arrays: keys empty
};

// JSON string literal with the quotes.
using util::JsonQuote;

}  // namespace mvr::cli

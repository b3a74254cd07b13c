#pragma once
// JSON text to and from Value. Reading goes through simdjson straight into
// Value (signed, unsigned and floating-point numbers kept apart; an integer
// too large for 64 bits becomes a double; invalid UTF-8 is refused); writing
// goes through nlohmann-json. See Value.hpp for the mapping.

#include <string>
#include <string_view>

#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Value.hpp"

namespace foundation {

struct JSONReadingOptions {
    /// Accept a top-level value that is not an array or object.
    bool fragmentsAllowed = false;
};

struct JSONWritingOptions {
    /// Indented by two spaces, one entry per line.
    bool prettyPrinted = false;
    /// Dictionary keys in byte order instead of insertion order.
    bool sortedKeys = false;
    /// Write "/" as is; by default it is escaped as "\/", as the platform does.
    bool withoutEscapingSlashes = false;
    /// Accept a top-level value that is not an array or object.
    bool fragmentsAllowed = false;
};

class JSONSerialization {
public:
    /// The value of a JSON text; malformed text (bad syntax, invalid UTF-8, a number out of
    /// the double range, trailing content, nesting deeper than 1024) gives an
    /// NSCocoaErrorDomain 3840 error whose "NSDebugDescription" says why.
    static Result<Value> jsonObject(const Data& data, JSONReadingOptions options = {});
    static Result<Value> jsonObject(std::string_view text, JSONReadingOptions options = {});

    /// The JSON text of `value`. Values JSON cannot hold (Data, Date, objects, NaN and
    /// infinities, strings that are not UTF-8) and a top-level fragment (unless allowed)
    /// give an NSCocoaErrorDomain 3852 error.
    static Result<Data> data(const Value& value, JSONWritingOptions options = {});
    static Result<std::string> string(const Value& value, JSONWritingOptions options = {});

    /// Whether data() would succeed with fragments not allowed.
    static bool isValidJSONObject(const Value& value);
};

}  // namespace foundation

#pragma once
// The one way a route reads a JSON body, and numbers out of JSON documents.
// The nesting limit is checked on the text before the parser builds anything,
// so no recursive walk (a copy, a comparison, a template projection) ever
// meets a document deeper than limits::jsonNestingDepth.

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace listingservice {

/// The document of a body; nothing when it nests too deeply or is no JSON, and `reason` says which.
std::optional<nlohmann::json> parseJsonBody(std::string_view body, std::string& reason);

/// A JSON number that is finite and within [minimum, maximum].
std::optional<double> jsonNumberWithin(const nlohmann::json& value, double minimum, double maximum);
/// A JSON whole number (no fraction, no exponent) within [minimum, maximum].
std::optional<std::int64_t> jsonWholeNumberWithin(const nlohmann::json& value, std::int64_t minimum,
                                                  std::int64_t maximum);

}  // namespace listingservice

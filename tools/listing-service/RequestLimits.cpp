#include "tools/listing-service/RequestLimits.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "tools/listing-service/JsonBodyInternal.hpp"

namespace listingservice {

namespace {

// 2^63: the first double beyond every 64-bit integer.
constexpr double beyondWholeNumbers = 9223372036854775808.0;

constexpr std::pair<std::string_view, std::size_t> payloadFamilies[] = {
    {"/search/", limits::searchPayload},    {"/recommendations/", limits::defaultPayload},
    {"/sns/", limits::alertPayload},        {"/inquiries/", limits::inquiryPayload},
    {"/_control/", limits::controlPayload}, {"/rs/", limits::legacyPayload},
};

static_assert(limits::largestPayload >= limits::searchPayload && limits::largestPayload >= limits::alertPayload &&
              limits::largestPayload >= limits::inquiryPayload && limits::largestPayload >= limits::controlPayload &&
              limits::largestPayload >= limits::legacyPayload && limits::largestPayload >= limits::defaultPayload);

}  // namespace

std::size_t payloadLimit(std::string_view path) {
    for (const auto& [prefix, bytes] : payloadFamilies)
        if (path.substr(0, prefix.size()) == prefix) return bytes;
    return limits::defaultPayload;
}

bool jsonNestsDeeperThan(std::string_view text, std::size_t depth) {
    std::size_t open = 0;
    bool inString = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (inString) {
            if (c == '\\') {
                ++at;  // the escaped character, a quote included
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++open > depth) return true;
        } else if ((c == ']' || c == '}') && open > 0) {
            --open;
        }
    }
    return false;
}

std::optional<double> numberWithin(double value, double minimum, double maximum) {
    if (!std::isfinite(value) || value < minimum || value > maximum) return std::nullopt;
    return value;
}

std::optional<std::int64_t> wholeNumberWithin(double value, std::int64_t minimum, std::int64_t maximum) {
    if (!std::isfinite(value) || value >= beyondWholeNumbers || value < -beyondWholeNumbers) return std::nullopt;
    const auto whole = static_cast<std::int64_t>(value);
    if (value < static_cast<double>(minimum) || value > static_cast<double>(maximum) || whole < minimum ||
        whole > maximum)
        return std::nullopt;
    return whole;
}

std::optional<double> numberTextWithin(std::string_view text, double minimum, double maximum) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return numberWithin(number, minimum, maximum);
}

std::optional<std::int64_t> wholeNumberTextWithin(std::string_view text, std::int64_t minimum, std::int64_t maximum) {
    std::int64_t number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (number < minimum || number > maximum) return std::nullopt;
    return number;
}

std::optional<nlohmann::json> parseJsonBody(std::string_view body, std::string& reason) {
    if (jsonNestsDeeperThan(body, limits::jsonNestingDepth)) {
        reason = "the body nests deeper than " + std::to_string(limits::jsonNestingDepth) + " levels";
        return std::nullopt;
    }
    auto document = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (document.is_discarded()) {
        reason = "the body is not JSON";
        return std::nullopt;
    }
    return document;
}

std::optional<double> jsonNumberWithin(const nlohmann::json& value, double minimum, double maximum) {
    if (!value.is_number()) return std::nullopt;
    return numberWithin(value.get<double>(), minimum, maximum);
}

std::optional<std::int64_t> jsonWholeNumberWithin(const nlohmann::json& value, std::int64_t minimum,
                                                  std::int64_t maximum) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (maximum < 0 || number > static_cast<std::uint64_t>(maximum)) return std::nullopt;
        if (static_cast<std::int64_t>(number) < minimum) return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    if (!value.is_number_integer()) return std::nullopt;
    const auto number = value.get<std::int64_t>();
    if (number < minimum || number > maximum) return std::nullopt;
    return number;
}

}  // namespace listingservice

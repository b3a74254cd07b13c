#pragma once
// What one request may hold, and the checked conversions every route reads
// numbers through. The bounds are generous multiples of what the client sends
// (a search names a few areas and one outline, an alert query has some thirty
// pieces, an inquiry twelve members), so a sound request never meets them,
// while a hostile one is refused with 400 (413 for a body) before any work
// grows with it. A number is checked (finite, in range) before any cast.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace listingservice {

namespace limits {

/// Levels of arrays and objects in a JSON body; every document the system sends nests less than 10.
inline constexpr std::size_t jsonNestingDepth = 64;

/// Search documents.
inline constexpr std::size_t geoTags = 256;
inline constexpr std::size_t categories = 512;
inline constexpr std::size_t polygonOutlines = 16;
inline constexpr std::size_t pointsPerOutline = 1024;
/// Every point of the outlines (or of the viewport) of one search together.
inline constexpr std::size_t searchPoints = 4096;
/// Members of a result template, nested ones included.
inline constexpr std::size_t resultTemplateMembers = 512;
/// Whole metres of a radius: half the way around the earth.
inline constexpr double radiusMetres = 20'000'000;
/// Range bounds (prices, areas, rooms, years); only the floor may be negative.
inline constexpr double searchValue = 1e12;

/// Alerts.
inline constexpr std::size_t alertQueryLength = 32 * 1024;
inline constexpr std::size_t alertQueryPieces = 256;
inline constexpr std::size_t alertAreas = geoTags;
/// Bytes of a push token (recipient, old and new token): a device token has a few hundred at most.
inline constexpr std::size_t deviceTokenLength = 256;
inline constexpr std::size_t alertChannelLength = 64;

/// Members of an inquiry; the client sends at most twelve.
inline constexpr std::size_t inquiryMembers = 32;

/// Ids of one recommendation request, as many as the listings route takes.
inline constexpr std::size_t recommendationIds = 99;

/// Transformation steps of one picture address, and the largest side a step gives
/// (the client asks for one step of at most three screens of a scale-3 phone: 3,375 × 2,025).
inline constexpr std::size_t imageSteps = 4;
inline constexpr int imageStepSide = 3375;

/// What routine requests leave behind, the oldest dropped first beyond it: far more
/// than a test or a person's session makes, yet bounded against a client that never stops.
inline constexpr std::size_t keptInquiries = 500;
inline constexpr std::size_t keptBannerRequests = 500;
/// Creatives whose impressions and clicks are counted (any address names one).
inline constexpr std::size_t countedCreatives = 4096;
/// User names whose failed sign-ins are remembered.
inline constexpr std::size_t signInFailureNames = 4096;
/// Alerts created without a recipient, which no recipient's cap counts (409 beyond).
inline constexpr std::size_t alertsWithoutRecipient = 500;

/// Bytes of a request body by route family; form bodies keep the HTTP library's 8 KB.
inline constexpr std::size_t searchPayload = 256 * 1024;
inline constexpr std::size_t alertPayload = 64 * 1024;
inline constexpr std::size_t inquiryPayload = 512 * 1024;
inline constexpr std::size_t controlPayload = 1024 * 1024;
inline constexpr std::size_t legacyPayload = 1024 * 1024;
inline constexpr std::size_t defaultPayload = 64 * 1024;
/// The largest of them: the server reads no body beyond it (413).
inline constexpr std::size_t largestPayload = 1024 * 1024;

}  // namespace limits

/// The body limit of the route family of `path` ("/search/listings" gives limits::searchPayload).
std::size_t payloadLimit(std::string_view path);

/// Whether the JSON text opens more than `depth` arrays and objects inside one another.
/// Linear and without recursion; brackets inside strings do not count.
bool jsonNestsDeeperThan(std::string_view text, std::size_t depth);

/// `value` when it is finite and within [minimum, maximum].
std::optional<double> numberWithin(double value, double minimum, double maximum);
/// `value` truncated toward zero, when it is finite and within [minimum, maximum].
std::optional<std::int64_t> wholeNumberWithin(double value, std::int64_t minimum, std::int64_t maximum);
/// A decimal number that is the whole text (a leading "+" allowed), finite and within [minimum, maximum].
std::optional<double> numberTextWithin(std::string_view text, double minimum, double maximum);
/// Decimal digits (a leading "-" allowed) that are the whole text, within [minimum, maximum].
std::optional<std::int64_t> wholeNumberTextWithin(std::string_view text, std::int64_t minimum, std::int64_t maximum);

}  // namespace listingservice

#pragma once
// The saved-search query string: what the alerts server stores as an alert's
// query, pairs of a three-letter key, "=" and a value joined with "&". The
// model is built from stored search criteria, rendered as that string and read
// back from a key/value dictionary of it.
//
// Values are written with "%", "&", "=", "#" and "+" percent-encoded, so a
// place name, postal code or tag can never add pieces of its own to the query;
// readers decode them (queryValueDecoded).

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "Modules/QMUtils/Sources/QMUtils/QMError.hpp"
#include "Platform/Foundation/Coder.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Value.hpp"

namespace quelmodal {

class QMDESearchParameter;

// Property, key, and whether it is always present; in declaration order.
#define QMD_SEARCH_REQUEST_PARAMETERS_FIELDS(X) \
    X(language, "lan", required)                \
    X(chooseType, "cht", optional)              \
    X(objectType, "obt", optional)              \
    X(zip, "zip", optional)                     \
    X(city, "cit", optional)                    \
    X(location, "loc", optional)                \
    X(nearBy, "nby", optional)                  \
    X(withinDistance, "wdi", optional)          \
    X(withinRange, "wrg", optional)             \
    X(rentFrom, "ref", optional)                \
    X(rentTo, "ret", optional)                  \
    X(priceFrom, "prf", optional)               \
    X(priceTo, "prt", optional)                 \
    X(roomsFrom, "nrf", optional)               \
    X(roomsTo, "nrt", optional)                 \
    X(appartmentsFrom, "apf", optional)         \
    X(appartmentsTo, "apt", optional)           \
    X(surfaceLivingFrom, "slf", optional)       \
    X(surfaceLivingTo, "slt", optional)         \
    X(surfacePropertyFrom, "spf", optional)     \
    X(surfacePropertyTo, "spt", optional)       \
    X(surfaceUsableFrom, "suf", optional)       \
    X(surfaceUsableTo, "sut", optional)         \
    X(volumeFrom, "vof", optional)              \
    X(volumeTo, "vot", optional)                \
    X(floor, "flo", optional)                   \
    X(availableFrom, "avf", optional)           \
    X(yearBuiltFrom, "ybf", optional)           \
    X(yearBuiltTo, "ybt", optional)             \
    X(balcony, "bal", optional)                 \
    X(animalAllowed, "ani", optional)           \
    X(minergyBuild, "mib", optional)            \
    X(lift, "lif", optional)                    \
    X(wheelChair, "whe", optional)              \
    X(builtNew, "bun", optional)                \
    X(version, "ver", required)                 \
    X(modification, "mod", optional)            \
    X(polygonSearch, "pln", optional)           \
    X(searchInquiryTimestamp, "sit", optional)  \
    X(sort, "sor", optional)                    \
    X(sortDirection, "sdi", optional)           \
    X(page, "pag", optional)                    \
    X(pageSize, "nrs", optional)                \
    X(fields, "rfi", optional)

/// A lower and an upper bound and the rule that turns them into the two texts of a range.
struct NumberPair {
    std::optional<double> lower;
    std::optional<double> upper;

    NumberPair(std::optional<double> lowerBound, std::optional<double> upperBound)
        : lower(lowerBound), upper(upperBound) {}
    NumberPair(std::optional<std::int64_t> lowerBound, std::optional<std::int64_t> upperBound);

    /// Both when both are above 0 and in order; else the lower one when above 0; else the
    /// upper one when above 0; else neither.
    std::pair<std::optional<std::string>, std::optional<std::string>> asString() const;
};

/// A number's plain decimal text: integers without fraction ("1500"), others with "." ("3.5").
std::string plainDecimalText(double number);

/// `text` with "%", "&", "=", "#" and "+" written as %XX, so it stays one query value.
std::string queryValueEscaped(std::string_view text);
/// A query value with its %XX escapes decoded; the text unchanged when an escape is malformed.
std::string queryValueDecoded(std::string_view text);

/// The text that stands for the parameter's geo areas under "loc": one piece per area
/// (its tag, or its legacy name with "+" for blanks and a kind label for kinds 2 to 6),
/// joined with "%2C"; the empty text without an area list.
std::string geoAreaForAlertsQuery(const QMDESearchParameter& parameter);

/// A stored search without a usable location; reported, never thrown.
class SearchParametersError final : public foundation::Error, public qmutils::QMError {
public:
    explicit SearchParametersError(std::shared_ptr<QMDESearchParameter> parameter);

    const std::shared_ptr<QMDESearchParameter>& parameter() const { return parameter_; }

    /// "SearchParametersError.invalidSearchType".
    std::string category() const override;
    long code() const override { return -1; }
    /// The search type and the location attributes, as "searchType: 1, location: …".
    std::string message() const override { return message_; }

    std::string domain() const override { return category(); }
    std::string localizedDescription() const override { return message_; }

private:
    std::shared_ptr<QMDESearchParameter> parameter_;
    std::string message_;
};

class SearchRequestParameters {
public:
    enum class CodingKeys {
#define QMD_SRP_CASE(name, key, kind) name,
        QMD_SEARCH_REQUEST_PARAMETERS_FIELDS(QMD_SRP_CASE)
#undef QMD_SRP_CASE
    };
    static constexpr std::size_t codingKeyCount = 44;

    /// The key text of a case.
    static std::string_view stringValue(CodingKeys key);
    /// The case whose key `text` is; none for any other text.
    static std::optional<CodingKeys> codingKeyFromStringValue(std::string_view text);

    static constexpr std::string_view defaultChooseType = "rentflat";

    /// The model of `searchParameter`; reports SearchParametersError to the tracking slot when
    /// the parameter has no usable location and goes on without one. Only reads the parameter.
    SearchRequestParameters(const std::shared_ptr<QMDESearchParameter>& searchParameter,
                            const std::optional<std::string>& sortParameter = std::nullopt,
                            std::optional<bool> shouldSortAscending = std::nullopt,
                            std::optional<std::uint64_t> pageIndex = std::nullopt,
                            std::optional<std::uint64_t> pageSize = std::nullopt,
                            const std::optional<std::set<std::string>>& fieldNames = std::nullopt,
                            const std::optional<std::string>& offerType = std::nullopt);

    // One read-only accessor per property: `language` and `version` are always present.
#define QMD_SRP_ACCESSOR_required(name) \
    const std::string& name() const { return *values_[index(CodingKeys::name)]; }
#define QMD_SRP_ACCESSOR_optional(name) \
    const std::optional<std::string>& name() const { return values_[index(CodingKeys::name)]; }
#define QMD_SRP_ACCESSOR(name, key, kind) QMD_SRP_ACCESSOR_##kind(name)
    QMD_SEARCH_REQUEST_PARAMETERS_FIELDS(QMD_SRP_ACCESSOR)
#undef QMD_SRP_ACCESSOR
#undef QMD_SRP_ACCESSOR_optional
#undef QMD_SRP_ACCESSOR_required

    /// The value under a key, none when absent.
    const std::optional<std::string>& value(CodingKeys key) const { return values_[index(key)]; }

    /// Key text to value text, absent properties left out; empty when encoding fails.
    foundation::ValueDictionary asDictionary() const;
    /// "key=value" pieces joined with "&", values escaped (the location is escaped when it is
    /// made); the order of the pieces is not defined.
    std::string asString() const;

    void encode(foundation::Encoder& encoder) const;
    /// Every key as optional text ("lan" defaults to "en", "ver" to "3"); a value that is not
    /// text fails with a type mismatch; keys not in the table are ignored.
    static foundation::Result<SearchRequestParameters> decode(foundation::Decoder& decoder);

    friend bool operator==(const SearchRequestParameters&, const SearchRequestParameters&) = default;

private:
    SearchRequestParameters() = default;
    static constexpr std::size_t index(CodingKeys key) { return static_cast<std::size_t>(key); }

    std::array<std::optional<std::string>, codingKeyCount> values_{};
};

}  // namespace quelmodal

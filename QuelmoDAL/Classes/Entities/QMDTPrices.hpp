#pragma once
// The price block of a listing. The block is forgiving: once "prices" is an
// object it always decodes, with a three-character currency ("CHF" otherwise)
// and a rent and a purchase price that are each either complete or empty. The
// rent and purchase records themselves are strict: a wrong type, an amount that
// is no whole 64-bit number or an unknown enumeration text fails the record.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "Platform/Foundation/Coder.hpp"

namespace quelmodal {

/// The period a price is paid for.
enum class PriceInterval { onetime, day, week, month, year };
/// "ONETIME", "DAY", "WEEK", "MONTH", "YEAR".
std::string_view rawValue(PriceInterval interval);
std::optional<PriceInterval> priceIntervalFromRawValue(std::string_view text);

/// Whether a price is for the whole property or per unit of area.
enum class AreaThePriceRefersTo { all, m2, km2 };
/// "ALL", "M2", "KM2".
std::string_view rawValue(AreaThePriceRefersTo area);
std::optional<AreaThePriceRefersTo> areaThePriceRefersToFromRawValue(std::string_view text);

}  // namespace quelmodal

template <>
struct foundation::CodingTraits<quelmodal::PriceInterval>
    : foundation::RawValueCodingTraits<
          quelmodal::PriceInterval, static_cast<std::string_view (*)(quelmodal::PriceInterval)>(&quelmodal::rawValue),
          &quelmodal::priceIntervalFromRawValue> {};
template <>
struct foundation::CodingTraits<quelmodal::AreaThePriceRefersTo>
    : foundation::RawValueCodingTraits<quelmodal::AreaThePriceRefersTo,
                                       static_cast<std::string_view (*)(quelmodal::AreaThePriceRefersTo)>(
                                           &quelmodal::rawValue),
                                       &quelmodal::areaThePriceRefersToFromRawValue> {};

namespace quelmodal {

struct QMDTRent {
    std::optional<std::int64_t> gross;
    std::optional<std::int64_t> extra;
    std::optional<std::int64_t> net;
    std::optional<AreaThePriceRefersTo> area;
    std::optional<PriceInterval> interval;

    static foundation::Result<QMDTRent> decode(foundation::Decoder& decoder);
    static constexpr auto codingFields() {
        using foundation::field;
        return std::tuple{field("gross", &QMDTRent::gross), field("extra", &QMDTRent::extra),
                          field("net", &QMDTRent::net), field("area", &QMDTRent::area),
                          field("interval", &QMDTRent::interval)};
    }
};

struct QMDTBuy {
    std::optional<std::int64_t> extra;
    std::optional<std::int64_t> price;
    std::optional<AreaThePriceRefersTo> area;

    static foundation::Result<QMDTBuy> decode(foundation::Decoder& decoder);
    static constexpr auto codingFields() {
        using foundation::field;
        return std::tuple{field("extra", &QMDTBuy::extra), field("price", &QMDTBuy::price),
                          field("area", &QMDTBuy::area)};
    }
};

struct QMDTPrices {
    /// The currency the service names when it is exactly three characters, else "CHF".
    std::string currency;
    /// Empty when absent, null, or not a sound rent record.
    std::optional<QMDTRent> rent;
    /// Empty when absent, null, or not a sound purchase record.
    std::optional<QMDTBuy> buy;

    /// Fails only when the value is not a JSON object.
    static foundation::Result<QMDTPrices> decode(foundation::Decoder& decoder);
};

}  // namespace quelmodal

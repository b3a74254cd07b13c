/*
 * Decodes the price block with a currency, a rent and a purchase price. The rent and purchase
 * decoders report their errors, and QMDTPrices::decode absorbs them part by part, so one bad part
 * does not cost the others.
 */
#include "QuelmoDAL/Classes/Entities/QMDTPrices.hpp"

#include <array>

#include "Platform/Foundation/Text.hpp"
#include "QuelmoDAL/Classes/Helpers/KeyedDecodingContainer+Additions.hpp"

namespace quelmodal {

namespace {

// Indexed by enum value, so the order must match PriceInterval: month is 3, as is "MONTH".
constexpr std::array<std::string_view, 5> intervalTexts{"ONETIME", "DAY", "WEEK", "MONTH", "YEAR"};
constexpr std::array<std::string_view, 3> areaTexts{"ALL", "M2", "KM2"};

template <class E, std::size_t N>
std::optional<E> caseOfText(const std::array<std::string_view, N>& texts, std::string_view text) {
    for (std::size_t i = 0; i < N; ++i) {
        if (texts[i] == text) return static_cast<E>(i);
    }
    return std::nullopt;
}

constexpr std::string_view defaultCurrency = "CHF";

}  // namespace

std::string_view rawValue(PriceInterval interval) { return intervalTexts[static_cast<std::size_t>(interval)]; }
std::optional<PriceInterval> priceIntervalFromRawValue(std::string_view text) {
    return caseOfText<PriceInterval>(intervalTexts, text);
}

std::string_view rawValue(AreaThePriceRefersTo area) { return areaTexts[static_cast<std::size_t>(area)]; }
std::optional<AreaThePriceRefersTo> areaThePriceRefersToFromRawValue(std::string_view text) {
    return caseOfText<AreaThePriceRefersTo>(areaTexts, text);
}

foundation::Result<QMDTRent> QMDTRent::decode(foundation::Decoder& decoder) {
    return foundation::decodeCodingFields<QMDTRent>(decoder);
}

foundation::Result<QMDTBuy> QMDTBuy::decode(foundation::Decoder& decoder) {
    return foundation::decodeCodingFields<QMDTBuy>(decoder);
}

foundation::Result<QMDTPrices> QMDTPrices::decode(foundation::Decoder& decoder) {
    auto opened = decoder.container();
    // The only error passed on; failures after this point just empty a part.
    if (!opened) return opened.error();
    auto& container = opened.value();
    QMDTPrices prices;

    // Each part's error is discarded: the block keeps what is sound.
    std::optional<std::string> currency;
    if (!decodeIfPresent(container, currency, "currency")) currency.reset();
    // Only the length is checked: "EURO" becomes "CHF", while "eur" is kept as sent.
    if (currency && foundation::characterCount(*currency) == 3)
        prices.currency = std::move(*currency);
    else
        prices.currency = defaultCurrency;

    // The reset ensures that a failed read leaves no rent behind. An unknown interval such as
    // "HOUR" empties the rent, and the purchase price is still read.
    if (!decodeIfPresent(container, prices.rent, "rent")) prices.rent.reset();
    if (!decodeIfPresent(container, prices.buy, "buy")) prices.buy.reset();
    return prices;
}

}  // namespace quelmodal

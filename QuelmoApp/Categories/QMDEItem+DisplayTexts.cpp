#include "QuelmoApp/Categories/QMDEItem+DisplayTexts.hpp"

#include <charconv>
#include <cstdint>

#include "Platform/Foundation/FormatString.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "QuelmoApp/Classes/Core/QMAChoosetypes.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/PriceFormatter.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"

namespace quelmoapp {

namespace {

// One formatter for all listings; the unit and currency are set before each use.
PriceFormatter& listingTextsPriceFormatter() {
    static auto* formatter = new PriceFormatter();
    return *formatter;
}

std::string formattedPrice(const quelmodal::QMDEItem& item) {
    auto& formatter = listingTextsPriceFormatter();
    formatter.priceUnit = item.priceUnit();
    formatter.currency = item.currency();
    auto price = item.sellingPrice();
    return formatter.string(price ? std::optional<double>(static_cast<double>(*price)) : std::nullopt);
}

// The single-precision value in its shortest form, with at least one fractional digit: 3.0, 3.5.
std::string shortestRoomCount(double rooms) {
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(rooms));
    std::string text(buffer, error == std::errc() ? end : buffer);
    if (text.find_first_of(".en") == std::string::npos) text += ".0";
    return text;
}

}  // namespace

std::string contactPreviewObjectDetails(const quelmodal::QMDEItem& item) {
    constexpr std::string_view separator = " \u2022 ";
    std::string text = formattedPrice(item);
    if (auto rooms = item.numberRooms()) {
        text.append(separator).append(shortestRoomCount(*rooms)).append(" ");
        text += foundation::NSLocalizedString("watchlist.rooms");
    }
    if (auto surface = item.surfaceLiving()) {
        text.append(separator).append(std::to_string(static_cast<std::int64_t>(*surface))).append(" ");
        text += foundation::NSLocalizedString("watchlist.squareMeter");
    }
    return text;
}

std::string address(const quelmodal::QMDEItem& item) {
    std::string text;
    if (auto street = item.street(); street && !street->empty()) text = *street + ", ";
    return text + item.zip().value_or("") + " " + item.city().value_or("");
}

std::optional<std::string> surfaceText(const quelmodal::QMDEItem& item, std::string_view forChoosetype) {
    if (choosetypeHidesSurface(forChoosetype)) return std::nullopt;
    auto surface = item.surfaceLiving();
    if (!surface || static_cast<std::int64_t>(*surface) <= 0) return std::nullopt;
    return std::to_string(static_cast<std::int64_t>(*surface)) + " \u33A1";
}

std::optional<std::string> roomsText(const quelmodal::QMDEItem& item, std::string_view forChoosetype) {
    if (choosetypeHidesRooms(forChoosetype)) return std::nullopt;
    auto rooms = item.numberRooms();
    if (!rooms || *rooms <= 0) return std::nullopt;
    return foundation::stringWithFormatOrPlainText("%.1f", {*rooms});
}

}  // namespace quelmoapp

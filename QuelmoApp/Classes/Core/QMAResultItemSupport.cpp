#include "QuelmoApp/Classes/Core/QMAResultItemSupport.hpp"

#include "Platform/Foundation/FormatString.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "QuelmoApp/Classes/Core/QMAChoosetypes.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"

namespace quelmoapp {

namespace {

struct ChoosetypeRule {
    bool purchase;
    std::string_view category;
    std::int64_t fromType;
    std::int64_t toType;
    std::string_view choosetype;
};

// Tested top to bottom; the first match wins.
constexpr ChoosetypeRule choosetypeRules[] = {
    {true, "PARK", 1, 12, kChoosetype_purchgarage},     {true, "HOUSE", 7, 7, kChoosetype_purchbof},
    {true, "INDUS", 20, 20, kChoosetype_purchofhbobj},  {true, "AGRI", 1, 3, kChoosetype_purchbobj},
    {true, "GASTRO", 1, 17, kChoosetype_purchbobj},     {true, "INDUS", 1, 38, kChoosetype_purchbobj},
    {true, "PROP", 1, 4, kChoosetype_purchland},        {false, "PARK", 1, 12, kChoosetype_rentgarage},
    {false, "INDUS", 1, 1, kChoosetype_rentoffice},     {false, "INDUS", 5, 5, kChoosetype_rentstorage},
    {false, "AGRI", 1, 3, kChoosetype_rentbobj},        {false, "GASTRO", 1, 17, kChoosetype_rentbobj},
    {false, "INDUS", 2, 4, kChoosetype_rentbobj},       {false, "INDUS", 6, 37, kChoosetype_rentbobj},
};

}  // namespace

std::optional<std::string> QMAResultItemSupport::surfaceTextForChoosetype(std::string_view choosetype,
                                                                          const quelmodal::QMDEItem& item) {
    if (choosetypeHidesSurface(choosetype)) return std::nullopt;
    auto surface = item.surfaceLiving();
    if (!surface || static_cast<long>(*surface) <= 0) return std::nullopt;
    return foundation::stringWithFormatOrPlainText(
        "%li %@", {static_cast<long>(*surface), foundation::NSLocalizedString("watchlist.squareMeter")});
}

std::optional<std::string> QMAResultItemSupport::roomsTextForChoosetype(std::string_view choosetype,
                                                                        const quelmodal::QMDEItem& item) {
    if (choosetypeHidesRooms(choosetype)) return std::nullopt;
    auto rooms = item.numberRooms();
    if (!rooms) return std::nullopt;
    return foundation::stringWithFormatOrPlainText("%.1f", {*rooms});
}

std::string QMAResultItemSupport::inferChoosetypeFromOfferType(std::int64_t offerType, std::string_view objectCategory,
                                                               std::int64_t objectType) {
    const bool purchase = offerType != 0;
    for (const auto& rule : choosetypeRules) {
        if (rule.purchase == purchase && rule.category == objectCategory && objectType >= rule.fromType &&
            objectType <= rule.toType) {
            return std::string(rule.choosetype);
        }
    }
    return {};
}

}  // namespace quelmoapp

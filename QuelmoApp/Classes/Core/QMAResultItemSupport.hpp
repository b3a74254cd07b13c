#pragma once
// The older screens' rules for a listing's summary texts, and the inference
// of its choose type from offer type, category and type code.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quelmodal {
class QMDEItem;
}

namespace quelmoapp {

struct QMAResultItemSupport {
    /// "<surface> <square-metre word>" for a positive surface, else absent.
    static std::optional<std::string> surfaceTextForChoosetype(std::string_view choosetype,
                                                               const quelmodal::QMDEItem& item);
    /// The room count with one decimal whenever it is present (zero included), else absent.
    static std::optional<std::string> roomsTextForChoosetype(std::string_view choosetype,
                                                             const quelmodal::QMDEItem& item);
    /// The choose type of a listing, or the empty text; offer type 0 is rent, any other purchase.
    static std::string inferChoosetypeFromOfferType(std::int64_t offerType, std::string_view objectCategory,
                                                    std::int64_t objectType);
};

}  // namespace quelmoapp

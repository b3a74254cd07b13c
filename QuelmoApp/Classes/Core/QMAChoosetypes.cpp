#include "QuelmoApp/Classes/Core/QMAChoosetypes.hpp"

#include <algorithm>
#include <array>

namespace quelmoapp {

bool choosetypeHidesSurface(std::string_view choosetype) {
    constexpr std::array hidden{kChoosetype_rentgarage, kChoosetype_purchgarage, kChoosetype_purchbof};
    return std::find(hidden.begin(), hidden.end(), choosetype) != hidden.end();
}

bool choosetypeHidesRooms(std::string_view choosetype) {
    constexpr std::array hidden{kChoosetype_rentgarage,  kChoosetype_rentoffice,   kChoosetype_rentstorage,
                                kChoosetype_rentbobj,    kChoosetype_purchgarage,  kChoosetype_purchbobj,
                                kChoosetype_purchofhbobj, kChoosetype_purchbof,    kChoosetype_purchland};
    return std::find(hidden.begin(), hidden.end(), choosetype) != hidden.end();
}

}  // namespace quelmoapp

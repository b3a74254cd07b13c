#pragma once
// Choose types: the texts naming a listing's kind for purchase or rent that
// decide which summary texts a listing shows. The empty text means none.

#include <string_view>

namespace quelmoapp {

inline constexpr std::string_view kChoosetype_rentgarage = "rentgarage";
inline constexpr std::string_view kChoosetype_rentoffice = "rentoffice";
inline constexpr std::string_view kChoosetype_rentstorage = "rentstorage";
inline constexpr std::string_view kChoosetype_rentbobj = "rentbobj";
inline constexpr std::string_view kChoosetype_purchgarage = "purchgarage";
inline constexpr std::string_view kChoosetype_purchbobj = "purchbobj";
inline constexpr std::string_view kChoosetype_purchofhbobj = "purchofhbobj";
inline constexpr std::string_view kChoosetype_purchbof = "purchbof";
inline constexpr std::string_view kChoosetype_purchland = "purchland";

/// Kinds that show no surface: garages and building plots for houses.
bool choosetypeHidesSurface(std::string_view choosetype);
/// Kinds that show no rooms: garages, offices, storage, business objects, land.
bool choosetypeHidesRooms(std::string_view choosetype);

}  // namespace quelmoapp

#pragma once
// The property categories of a listing as the REST API names them, and the
// object-category code of the older data model that each one belongs to.

#include <cstddef>
#include <optional>
#include <string_view>

#include "Platform/Foundation/Coder.hpp"

namespace quelmodal {

/// The 118 categories in the service's order; each case's JSON text is its raw value.
enum class QMDTListingCategories {
    apartment,
    atticFlat,
    bachelorFlat,
    biFamiliarHouse,
    doubleGarage,
    duplex,
    factory,
    farm,
    farmHouse,
    furnishedFlat,
    garage,
    house,
    loft,
    mountainFarm,
    mutilpleDwelling,
    openSlot,
    parkingSpace,
    plot,
    roofFlat,
    rowHouse,
    singleGarage,
    singleHouse,
    singleRoom,
    terraceFlat,
    terraceHouse,
    undergroundSlot,
    villa,
    chalet,
    studio,
    coveredSlot,
    office,
    flat,
    exhibitionSpace,
    retail,
    bedAndBreakfast,
    hotel,
    warehouse,
    workshop,
    carPark,
    bungalow,
    castle,
    fuelStation,
    cafeBar,
    gardenApartment,
    maisonette,
    rustico,
    retailSpace,
    boatDryDock,
    alottmentGarden,
    squashBadminton,
    indoorTennisCourt,
    tennisCourt,
    sportsHall,
    campground,
    outdoorSwimmingPool,
    indoorSwimmingPool,
    golfCourse,
    hospital,
    miniGolfCourse,
    nursingHome,
    ridingHall,
    sanatorium,
    sauna,
    solarium,
    oldAgeHome,
    institution,
    home,
    displayWindow,
    grannyFlat,
    boatLandingStage,
    horseBox,
    boatMooring,
    cellarCompartment,
    atticCompartment,
    housePart,
    residentialCommercialBuilding,
    engadineHouse,
    patricianHouse,
    hobbyRoom,
    agriculturalInstallation,
    attic,
    restaurant,
    coffeehouse,
    bar,
    clubDisco,
    casino,
    movieTheater,
    motel,
    pub,
    caveHouse,
    rusticHouse,
    shop,
    advertisingArea,
    commercial,
    storageRoom,
    practice,
    kiosk,
    gardening,
    cheeseFactory,
    butcher,
    bakery,
    hairdresser,
    shoppingCentre,
    industrialObject,
    arcade,
    atelier,
    library,
    laboratory,
    partyRoom,
    carpentryShop,
    departmentStore,
    coveredParkingPlaceBike,
    outdoorParkingPlaceBike,
    buildingLand,
    agriculturalLand,
    commercialLand,
    industrialLand,
    sharedApartment,
};

inline constexpr std::size_t QMDTListingCategoriesCount = 118;

/// The case's JSON text ("ATTIC_FLAT").
std::string_view rawValue(QMDTListingCategories category);
/// Only an exact raw value (case-sensitive, untrimmed) gives a case.
std::optional<QMDTListingCategories> listingCategoryFromRawValue(std::string_view text);
/// The object-category code ("APPT", "HOUSE", "PARK", "INDUS", "GASTRO", "AGRI", "PROP",
/// "GARDEN" or "SECONDARY"), the value of the core library's constant of that code.
std::string_view objectCategory(QMDTListingCategories category);

}  // namespace quelmodal

template <>
struct foundation::CodingTraits<quelmodal::QMDTListingCategories>
    : foundation::RawValueCodingTraits<quelmodal::QMDTListingCategories,
                                       static_cast<std::string_view (*)(quelmodal::QMDTListingCategories)>(
                                           &quelmodal::rawValue),
                                       &quelmodal::listingCategoryFromRawValue> {};

#pragma once
// The amenities of a stored listing; the record stores them as their raw texts.

#include <array>
#include <functional>
#include <optional>
#include <string_view>

namespace quelmodal {

enum class QMDEListingFeature {
    petsAllowed,
    balcony,
    gardenShed,
    cellar,
    attic,
    storeRoom,
    diswasher,
    steamer,
    washingMachine,
    tumbleDryer,
    cableTv,
    fireplace,
    niceView,
    lakeView,
    mountainView,
    onHillsideSouth,
    smokingAllowed,
    wheelchairAccessible,
    quiet,
    childFriendly,
    playground,
    parking,
    garage,
    doubleGarage,
    undergroundGarage,
    chargingStation,
    elevator,
    swimmingPool,
    buildingLawRestrictions,
    connectedBuildingLand,
    newBuilding,
    refurbished,
    partiallyRefurbished,
    oldBuilding,
    minergieCertified,
    minergieGeneral,
    tiledStove,
    cornerHouse,
    middleHouse,
    flatSharingCommunity,
    groundFloorRaised,
    powerSupply,
    waterSupply,
    gasSupply,
    sewageSupply,
    ramp,
    liftingPlatform,
    underRoof
};

/// Every feature in declaration order.
const std::array<QMDEListingFeature, 48>& allListingFeatures();
/// The raw text, equal to the feature's name.
std::string_view rawValue(QMDEListingFeature feature);
/// The feature whose raw text equals `raw` exactly (case-sensitive), none otherwise.
std::optional<QMDEListingFeature> listingFeatureFromRawValue(std::string_view raw);

}  // namespace quelmodal

/// A feature hashes as its raw text.
template <>
struct std::hash<quelmodal::QMDEListingFeature> {
    std::size_t operator()(quelmodal::QMDEListingFeature feature) const {
        return std::hash<std::string_view>()(quelmodal::rawValue(feature));
    }
};

#pragma once
// The characteristics of one listing: 47 optional flags and 31 optional
// measures and counts, each under the JSON key of its own name, kept exactly as
// sent. Decoding is strict: a flag takes only true or false, a count only a
// whole number within 64 bits, a measure any number, "grossPremium" only a text;
// anything else fails the record at its key (the first such key in order).

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "Platform/Foundation/Coder.hpp"

namespace quelmodal {

struct QMDTCharacteristics {
    std::optional<bool> arePetsAllowed;
    std::optional<bool> hasBalcony;
    std::optional<bool> hasGardenShed;
    std::optional<bool> hasCellar;
    std::optional<bool> hasAttic;
    std::optional<bool> hasStoreRoom;
    std::optional<bool> hasDishwasher;
    std::optional<bool> hasSteamer;
    std::optional<bool> hasWashingMachine;
    std::optional<bool> hasTumbleDryer;
    std::optional<bool> hasCableTv;
    std::optional<bool> hasFireplace;
    std::optional<bool> hasNiceView;
    std::optional<bool> hasLakeView;
    std::optional<bool> hasMountainView;
    std::optional<bool> onHillsideSouth;
    std::optional<bool> isSmokingAllowed;
    std::optional<bool> isWheelchairAccessible;
    std::optional<bool> isQuiet;
    std::optional<bool> isChildFriendly;
    std::optional<bool> hasPlayground;
    std::optional<bool> hasParking;
    std::optional<bool> hasGarage;
    std::optional<bool> hasDoubleGarage;
    std::optional<bool> hasGarageUnderground;
    std::optional<bool> hasChargingStation;
    std::optional<bool> hasElevator;
    std::optional<bool> hasSwimmingPool;
    std::optional<bool> hasBuildingLawRestrictions;
    std::optional<bool> hasConnectedBuildingLand;
    std::optional<bool> isNewBuilding;
    std::optional<bool> isRefurbished;
    std::optional<bool> isPartiallyRefurbished;
    std::optional<bool> isOldBuilding;
    std::optional<bool> isMinergieGeneral;
    std::optional<bool> hasTiledStove;
    std::optional<bool> isCornerHouse;
    std::optional<bool> isMiddleHouse;
    std::optional<bool> hasFlatSharingCommunity;
    std::optional<bool> isGroundFloorRaised;
    std::optional<bool> hasPowerSupply;
    std::optional<bool> hasWaterSupply;
    std::optional<bool> hasGasSupply;
    std::optional<bool> hasSewageSupply;
    std::optional<bool> hasRamp;
    std::optional<bool> hasLiftingPlatform;
    std::optional<bool> isUnderRoof;
    std::optional<std::int64_t> cubage;
    std::optional<double> ceilingHeight;
    std::optional<std::int64_t> floor;
    std::optional<double> livingSpace;
    std::optional<std::int64_t> numberOfFloors;
    std::optional<double> numberOfRooms;
    std::optional<std::int64_t> yearBuilt;
    std::optional<double> totalFloorSpace;
    std::optional<double> singleFloorSpace;
    std::optional<double> lotSize;
    std::optional<double> buildingFloorSize;
    std::optional<double> craneCapacity;
    std::optional<double> elevatorCapacity;
    std::optional<double> floorLoad;
    std::optional<std::string> grossPremium;
    std::optional<double> hallHeight;
    std::optional<std::int64_t> numberOfApartments;
    std::optional<std::int64_t> numberOfBathrooms;
    std::optional<std::int64_t> numberOfParcels;
    std::optional<std::int64_t> numberOfShowers;
    std::optional<std::int64_t> numberOfToilets;
    std::optional<std::int64_t> numberOfToiletsGuest;
    std::optional<std::int64_t> yearLastRenovated;
    std::optional<std::int64_t> distancePublicTransport;
    std::optional<std::int64_t> distanceShop;
    std::optional<std::int64_t> distanceKindergarten;
    std::optional<std::int64_t> distancePrimarySchool;
    std::optional<std::int64_t> distanceHighSchool;
    std::optional<std::int64_t> distanceMotorway;
    std::optional<double> utilizationRatio;
    std::optional<double> utilizationRatioConstruction;

    static foundation::Result<QMDTCharacteristics> decode(foundation::Decoder& decoder);

    /// The keys in decoding order.
    static constexpr auto codingFields() {
        using C = QMDTCharacteristics;
        using foundation::field;
        return std::tuple{field("arePetsAllowed", &C::arePetsAllowed),
                          field("hasBalcony", &C::hasBalcony),
                          field("hasGardenShed", &C::hasGardenShed),
                          field("hasCellar", &C::hasCellar),
                          field("hasAttic", &C::hasAttic),
                          field("hasStoreRoom", &C::hasStoreRoom),
                          field("hasDishwasher", &C::hasDishwasher),
                          field("hasSteamer", &C::hasSteamer),
                          field("hasWashingMachine", &C::hasWashingMachine),
                          field("hasTumbleDryer", &C::hasTumbleDryer),
                          field("hasCableTv", &C::hasCableTv),
                          field("hasFireplace", &C::hasFireplace),
                          field("hasNiceView", &C::hasNiceView),
                          field("hasLakeView", &C::hasLakeView),
                          field("hasMountainView", &C::hasMountainView),
                          field("onHillsideSouth", &C::onHillsideSouth),
                          field("isSmokingAllowed", &C::isSmokingAllowed),
                          field("isWheelchairAccessible", &C::isWheelchairAccessible),
                          field("isQuiet", &C::isQuiet),
                          field("isChildFriendly", &C::isChildFriendly),
                          field("hasPlayground", &C::hasPlayground),
                          field("hasParking", &C::hasParking),
                          field("hasGarage", &C::hasGarage),
                          field("hasDoubleGarage", &C::hasDoubleGarage),
                          field("hasGarageUnderground", &C::hasGarageUnderground),
                          field("hasChargingStation", &C::hasChargingStation),
                          field("hasElevator", &C::hasElevator),
                          field("hasSwimmingPool", &C::hasSwimmingPool),
                          field("hasBuildingLawRestrictions", &C::hasBuildingLawRestrictions),
                          field("hasConnectedBuildingLand", &C::hasConnectedBuildingLand),
                          field("isNewBuilding", &C::isNewBuilding),
                          field("isRefurbished", &C::isRefurbished),
                          field("isPartiallyRefurbished", &C::isPartiallyRefurbished),
                          field("isOldBuilding", &C::isOldBuilding),
                          field("isMinergieGeneral", &C::isMinergieGeneral),
                          field("hasTiledStove", &C::hasTiledStove),
                          field("isCornerHouse", &C::isCornerHouse),
                          field("isMiddleHouse", &C::isMiddleHouse),
                          field("hasFlatSharingCommunity", &C::hasFlatSharingCommunity),
                          field("isGroundFloorRaised", &C::isGroundFloorRaised),
                          field("hasPowerSupply", &C::hasPowerSupply),
                          field("hasWaterSupply", &C::hasWaterSupply),
                          field("hasGasSupply", &C::hasGasSupply),
                          field("hasSewageSupply", &C::hasSewageSupply),
                          field("hasRamp", &C::hasRamp),
                          field("hasLiftingPlatform", &C::hasLiftingPlatform),
                          field("isUnderRoof", &C::isUnderRoof),
                          field("cubage", &C::cubage),
                          field("ceilingHeight", &C::ceilingHeight),
                          field("floor", &C::floor),
                          field("livingSpace", &C::livingSpace),
                          field("numberOfFloors", &C::numberOfFloors),
                          field("numberOfRooms", &C::numberOfRooms),
                          field("yearBuilt", &C::yearBuilt),
                          field("totalFloorSpace", &C::totalFloorSpace),
                          field("singleFloorSpace", &C::singleFloorSpace),
                          field("lotSize", &C::lotSize),
                          field("buildingFloorSize", &C::buildingFloorSize),
                          field("craneCapacity", &C::craneCapacity),
                          field("elevatorCapacity", &C::elevatorCapacity),
                          field("floorLoad", &C::floorLoad),
                          field("grossPremium", &C::grossPremium),
                          field("hallHeight", &C::hallHeight),
                          field("numberOfApartments", &C::numberOfApartments),
                          field("numberOfBathrooms", &C::numberOfBathrooms),
                          field("numberOfParcels", &C::numberOfParcels),
                          field("numberOfShowers", &C::numberOfShowers),
                          field("numberOfToilets", &C::numberOfToilets),
                          field("numberOfToiletsGuest", &C::numberOfToiletsGuest),
                          field("yearLastRenovated", &C::yearLastRenovated),
                          field("distancePublicTransport", &C::distancePublicTransport),
                          field("distanceShop", &C::distanceShop),
                          field("distanceKindergarten", &C::distanceKindergarten),
                          field("distancePrimarySchool", &C::distancePrimarySchool),
                          field("distanceHighSchool", &C::distanceHighSchool),
                          field("distanceMotorway", &C::distanceMotorway),
                          field("utilizationRatio", &C::utilizationRatio),
                          field("utilizationRatioConstruction", &C::utilizationRatioConstruction)};
    }
};

}  // namespace quelmodal

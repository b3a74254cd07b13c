/*
 * Declares value types that mirror the shape of a search hit, from the hit itself through its
 * listing down to address, coordinates and characteristics. Parents hold their children by value
 * in optionals, so copying a template copies the whole tree and no part is shared. A caller sets
 * the wanted flags, nests the parts and encodes the outermost object, which brings in the inner
 * encode methods. An optional flag has three states, so a test such as if (flag) asks whether it
 * is present, not whether it is true.
 */
#pragma once
// The result template of a listing search: nested objects of flags naming the
// members of a hit that the answer carries (true), declines (false) or leaves
// unmentioned (absent). Only encoded; plain flags are always written, optional
// ones and nested templates only when present. Every page request carries the
// standard template; the count request carries none.

#include <optional>

#include "Platform/Foundation/Coder.hpp"

namespace quelmodal {

// An aggregate that standardTemplate initialises by position, so the order of these four fields
// matters to that call; insert or swap fields only together with it.
struct GeoCoordinatesTemplate {
    std::optional<bool> accuracy;
    std::optional<bool> elevation;
    std::optional<bool> latitude;
    std::optional<bool> longitude;

    void encode(foundation::Encoder& encoder) const;
};

struct AddressTemplate {
    std::optional<bool> country;
    // No single true covers the whole object: to ask for coordinates, engage a template here and
    // set the wanted flags inside it.
    std::optional<GeoCoordinatesTemplate> geoCoordinates;
    std::optional<bool> geoTags;
    std::optional<bool> locality;
    std::optional<bool> postalCode;
    std::optional<bool> postOfficeBoxNumber;
    std::optional<bool> region;
    std::optional<bool> street;
    std::optional<bool> streetAddition;

    void encode(foundation::Encoder& encoder) const;
};

/// Each member may be set after construction.
struct CharacteristicsTemplate {
    // These flags select members and are neither filters nor facts: hasBalcony set to true asks
    // that hits carry that member, and does not limit the search to homes with a balcony.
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
    std::optional<bool> cubage;
    std::optional<bool> ceilingHeight;
    std::optional<bool> floor;
    // A flag even where the member names a measure or a count: numberOfRooms set to true asks for
    // the number of rooms and is not itself a number.
    std::optional<bool> livingSpace;
    std::optional<bool> numberOfFloors;
    std::optional<bool> numberOfRooms;
    std::optional<bool> yearBuilt;
    std::optional<bool> totalFloorSpace;
    std::optional<bool> singleFloorSpace;
    std::optional<bool> lotSize;
    std::optional<bool> buildingFloorSize;
    std::optional<bool> craneCapacity;
    std::optional<bool> elevatorCapacity;
    std::optional<bool> floorLoad;
    std::optional<bool> grossPremium;
    std::optional<bool> hallHeight;
    std::optional<bool> numberOfApartments;
    std::optional<bool> numberOfBathrooms;
    std::optional<bool> numberOfParcels;
    std::optional<bool> numberOfShowers;
    std::optional<bool> numberOfToilets;
    std::optional<bool> numberOfToiletsGuest;
    std::optional<bool> yearLastRenovated;
    std::optional<bool> distancePublicTransport;
    std::optional<bool> distanceShop;
    std::optional<bool> distanceKindergarten;
    std::optional<bool> distancePrimarySchool;
    std::optional<bool> distanceHighSchool;
    std::optional<bool> distanceMotorway;
    std::optional<bool> utilizationRatio;
    std::optional<bool> utilizationRatioConstruction;

    void encode(foundation::Encoder& encoder) const;
};

struct ContactFormTemplate {
    std::optional<bool> deliveryFormat;
    std::optional<bool> size;

    void encode(foundation::Encoder& encoder) const;
};

struct RankTemplate {
    std::optional<bool> end;
    std::optional<bool> start;
    std::optional<bool> type;

    void encode(foundation::Encoder& encoder) const;
};

// Has no flag of its own, so engaging it without a rank selects nothing below it.
struct ValueAddedServicesTemplate {
    std::optional<RankTemplate> rank;

    void encode(foundation::Encoder& encoder) const;
};

// Being an aggregate with one field, it can be written as ListingTypeInformationTemplate{true} to
// set type.
struct ListingTypeInformationTemplate {
    std::optional<bool> type;

    void encode(foundation::Encoder& encoder) const;
};

// std::optional stores its value in place and needs a complete type, so the nested templates have
// to be defined above this struct.
struct ListingTemplate {
    std::optional<AddressTemplate> address;
    std::optional<bool> availableFrom;
    std::optional<bool> categories;
    std::optional<CharacteristicsTemplate> characteristics;
    std::optional<ContactFormTemplate> contactForm;
    std::optional<bool> id;
    std::optional<bool> localization;
    std::optional<bool> offerType;
    std::optional<bool> prices;
    std::optional<bool> lister;
    std::optional<ValueAddedServicesTemplate> valueAddedServices;
    // Has no unmentioned state: engaging a listing without touching this flag sends it as false.
    bool remoteViewing = false;

    void encode(foundation::Encoder& encoder) const;
};

// The root of the tree. The names id and remoteViewing occur both here and in ListingTemplate;
// setting one does not set the other.
struct SearchResultTemplate {
    // Defaults to false, so a caller who does not set it declines the member explicitly instead of
    // leaving it out.
    bool id = false;
    bool resourceLastModified = false;
    std::optional<ListingTemplate> listing;
    std::optional<ListingTypeInformationTemplate> listingType;
    bool remoteViewing = false;
    bool listerBranding = false;

    void encode(foundation::Encoder& encoder) const;

    /// The template of every page request: each member that decoding a hit needs, and the
    /// columns of result lists.
    static SearchResultTemplate standardTemplate();
};

}  // namespace quelmodal

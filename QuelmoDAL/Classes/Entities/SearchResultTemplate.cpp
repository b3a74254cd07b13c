/*
 * Turns a tree of request flags into keyed output and builds the standard selection. Encoding
 * starts at SearchResultTemplate and descends through the listing into the nested templates, where
 * each level opens its own container and writes its members under literal keys. Two calls carry
 * the difference in meaning: encodeIfPresent drops an empty optional together with its key, while
 * encode writes a plain flag even when it is false. The encode methods are const, so encoding
 * leaves the template unchanged. standardTemplate fills the inner templates first and copies them
 * outward.
 */
#include "QuelmoDAL/Classes/Entities/SearchResultTemplate.hpp"

namespace quelmodal {

// The literals are the key names in the output and are independent of the C++ field names:
// renaming a field leaves the request unchanged, editing a literal changes it. With the standard
// template only latitude and longitude come out, since the other two are empty.
void GeoCoordinatesTemplate::encode(foundation::Encoder& encoder) const {
    auto container = encoder.container();
    container.encodeIfPresent(accuracy, "accuracy");
    container.encodeIfPresent(elevation, "elevation");
    container.encodeIfPresent(latitude, "latitude");
    container.encodeIfPresent(longitude, "longitude");
}

// An engaged false is still written: the standard template yields geoTags as false, whereas an
// unset flag would give no geoTags key.
void AddressTemplate::encode(foundation::Encoder& encoder) const {
    auto container = encoder.container();
    container.encodeIfPresent(country, "country");
    // A nested template rather than a flag: when present, its own encode produces the object
    // stored under this key.
    container.encodeIfPresent(geoCoordinates, "geoCoordinates");
    container.encodeIfPresent(geoTags, "geoTags");
    container.encodeIfPresent(locality, "locality");
    container.encodeIfPresent(postalCode, "postalCode");
    container.encodeIfPresent(postOfficeBoxNumber, "postOfficeBoxNumber");
    container.encodeIfPresent(region, "region");
    container.encodeIfPresent(street, "street");
    container.encodeIfPresent(streetAddition, "streetAddition");
}

// One line per field of the struct, with nothing linking the two lists: a field added to the
// header but not here compiles and is silently left out of the request. The standard template
// engages three fields, so livingSpace, numberOfRooms and totalFloorSpace are written as true and
// the remaining calls write nothing.
void CharacteristicsTemplate::encode(foundation::Encoder& encoder) const {
    auto container = encoder.container();
    container.encodeIfPresent(arePetsAllowed, "arePetsAllowed");
    container.encodeIfPresent(hasBalcony, "hasBalcony");
    container.encodeIfPresent(hasGardenShed, "hasGardenShed");
    container.encodeIfPresent(hasCellar, "hasCellar");
    container.encodeIfPresent(hasAttic, "hasAttic");
    container.encodeIfPresent(hasStoreRoom, "hasStoreRoom");
    container.encodeIfPresent(hasDishwasher, "hasDishwasher");
    container.encodeIfPresent(hasSteamer, "hasSteamer");
    container.encodeIfPresent(hasWashingMachine, "hasWashingMachine");
    container.encodeIfPresent(hasTumbleDryer, "hasTumbleDryer");
    container.encodeIfPresent(hasCableTv, "hasCableTv");
    container.encodeIfPresent(hasFireplace, "hasFireplace");
    container.encodeIfPresent(hasNiceView, "hasNiceView");
    container.encodeIfPresent(hasLakeView, "hasLakeView");
    container.encodeIfPresent(hasMountainView, "hasMountainView");
    container.encodeIfPresent(onHillsideSouth, "onHillsideSouth");
    container.encodeIfPresent(isSmokingAllowed, "isSmokingAllowed");
    container.encodeIfPresent(isWheelchairAccessible, "isWheelchairAccessible");
    container.encodeIfPresent(isQuiet, "isQuiet");
    container.encodeIfPresent(isChildFriendly, "isChildFriendly");
    container.encodeIfPresent(hasPlayground, "hasPlayground");
    container.encodeIfPresent(hasParking, "hasParking");
    container.encodeIfPresent(hasGarage, "hasGarage");
    container.encodeIfPresent(hasDoubleGarage, "hasDoubleGarage");
    container.encodeIfPresent(hasGarageUnderground, "hasGarageUnderground");
    container.encodeIfPresent(hasChargingStation, "hasChargingStation");
    container.encodeIfPresent(hasElevator, "hasElevator");
    container.encodeIfPresent(hasSwimmingPool, "hasSwimmingPool");
    container.encodeIfPresent(hasBuildingLawRestrictions, "hasBuildingLawRestrictions");
    container.encodeIfPresent(hasConnectedBuildingLand, "hasConnectedBuildingLand");
    container.encodeIfPresent(isNewBuilding, "isNewBuilding");
    container.encodeIfPresent(isRefurbished, "isRefurbished");
    container.encodeIfPresent(isPartiallyRefurbished, "isPartiallyRefurbished");
    container.encodeIfPresent(isOldBuilding, "isOldBuilding");
    container.encodeIfPresent(isMinergieGeneral, "isMinergieGeneral");
    container.encodeIfPresent(hasTiledStove, "hasTiledStove");
    container.encodeIfPresent(isCornerHouse, "isCornerHouse");
    container.encodeIfPresent(isMiddleHouse, "isMiddleHouse");
    container.encodeIfPresent(hasFlatSharingCommunity, "hasFlatSharingCommunity");
    container.encodeIfPresent(isGroundFloorRaised, "isGroundFloorRaised");
    container.encodeIfPresent(hasPowerSupply, "hasPowerSupply");
    container.encodeIfPresent(hasWaterSupply, "hasWaterSupply");
    container.encodeIfPresent(hasGasSupply, "hasGasSupply");
    container.encodeIfPresent(hasSewageSupply, "hasSewageSupply");
    container.encodeIfPresent(hasRamp, "hasRamp");
    container.encodeIfPresent(hasLiftingPlatform, "hasLiftingPlatform");
    container.encodeIfPresent(isUnderRoof, "isUnderRoof");
    container.encodeIfPresent(cubage, "cubage");
    container.encodeIfPresent(ceilingHeight, "ceilingHeight");
    container.encodeIfPresent(floor, "floor");
    container.encodeIfPresent(livingSpace, "livingSpace");
    container.encodeIfPresent(numberOfFloors, "numberOfFloors");
    container.encodeIfPresent(numberOfRooms, "numberOfRooms");
    container.encodeIfPresent(yearBuilt, "yearBuilt");
    container.encodeIfPresent(totalFloorSpace, "totalFloorSpace");
    container.encodeIfPresent(singleFloorSpace, "singleFloorSpace");
    container.encodeIfPresent(lotSize, "lotSize");
    container.encodeIfPresent(buildingFloorSize, "buildingFloorSize");
    container.encodeIfPresent(craneCapacity, "craneCapacity");
    container.encodeIfPresent(elevatorCapacity, "elevatorCapacity");
    container.encodeIfPresent(floorLoad, "floorLoad");
    container.encodeIfPresent(grossPremium, "grossPremium");
    container.encodeIfPresent(hallHeight, "hallHeight");
    container.encodeIfPresent(numberOfApartments, "numberOfApartments");
    container.encodeIfPresent(numberOfBathrooms, "numberOfBathrooms");
    container.encodeIfPresent(numberOfParcels, "numberOfParcels");
    container.encodeIfPresent(numberOfShowers, "numberOfShowers");
    container.encodeIfPresent(numberOfToilets, "numberOfToilets");
    container.encodeIfPresent(numberOfToiletsGuest, "numberOfToiletsGuest");
    container.encodeIfPresent(yearLastRenovated, "yearLastRenovated");
    container.encodeIfPresent(distancePublicTransport, "distancePublicTransport");
    container.encodeIfPresent(distanceShop, "distanceShop");
    container.encodeIfPresent(distanceKindergarten, "distanceKindergarten");
    container.encodeIfPresent(distancePrimarySchool, "distancePrimarySchool");
    container.encodeIfPresent(distanceHighSchool, "distanceHighSchool");
    container.encodeIfPresent(distanceMotorway, "distanceMotorway");
    container.encodeIfPresent(utilizationRatio, "utilizationRatio");
    container.encodeIfPresent(utilizationRatioConstruction, "utilizationRatioConstruction");
}

void ContactFormTemplate::encode(foundation::Encoder& encoder) const {
    auto container = encoder.container();
    container.encodeIfPresent(deliveryFormat, "deliveryFormat");
    container.encodeIfPresent(size, "size");
}

void RankTemplate::encode(foundation::Encoder& encoder) const {
    auto container = encoder.container();
    container.encodeIfPresent(end, "end");
    container.encodeIfPresent(start, "start");
    container.encodeIfPresent(type, "type");
}

// The rank flags end up two levels below the listing: valueAddedServices, then rank, then end,
// start or type.
void ValueAddedServicesTemplate::encode(foundation::Encoder& encoder) const {
    auto container = encoder.container();
    container.encodeIfPresent(rank, "rank");
}

// The flag sits in an object of its own, so the standard template's listingType comes out as an
// object holding type set to true, not as a bare flag.
void ListingTypeInformationTemplate::encode(foundation::Encoder& encoder) const {
    auto container = encoder.container();
    container.encodeIfPresent(type, "type");
}

// With the standard template contactForm and valueAddedServices are empty, so their keys are
// omitted and their encode methods do not run.
void ListingTemplate::encode(foundation::Encoder& encoder) const {
    auto container = encoder.container();
    container.encodeIfPresent(address, "address");
    container.encodeIfPresent(availableFrom, "availableFrom");
    container.encodeIfPresent(categories, "categories");
    container.encodeIfPresent(characteristics, "characteristics");
    container.encodeIfPresent(contactForm, "contactForm");
    container.encodeIfPresent(id, "id");
    container.encodeIfPresent(localization, "localization");
    container.encodeIfPresent(offerType, "offerType");
    container.encodeIfPresent(prices, "prices");
    container.encodeIfPresent(lister, "lister");
    container.encodeIfPresent(valueAddedServices, "valueAddedServices");
    // A plain bool, so the key appears even for a listing template in which nothing was set; there
    // it is false.
    container.encode(remoteViewing, "remoteViewing");
}

// A default-constructed template gives id, resourceLastModified, remoteViewing and listerBranding
// as false, and neither listing nor listingType.
void SearchResultTemplate::encode(foundation::Encoder& encoder) const {
    auto container = encoder.container();
    container.encode(id, "id");
    container.encode(resourceLastModified, "resourceLastModified");
    container.encodeIfPresent(listing, "listing");
    container.encodeIfPresent(listingType, "listingType");
    // Separate from the listing's flag of the same name: this one is written at the level of the
    // hit, and the two are set independently.
    container.encode(remoteViewing, "remoteViewing");
    container.encode(listerBranding, "listerBranding");
}

// Returns a fresh value on each call, so a caller may change its copy without affecting others.
// The parts are completed before they are assigned, because the assignments copy: a change to
// address after listing.address is set would not reach the result.
SearchResultTemplate SearchResultTemplate::standardTemplate() {
    AddressTemplate address;
    address.country = true;
    // Positional, in the order accuracy, elevation, latitude, longitude. All four have the same
    // type, so reordering the fields in the header would still compile and move the flags to other
    // keys. The two nullopt values leave their keys out rather than writing false.
    address.geoCoordinates = GeoCoordinatesTemplate{std::nullopt, std::nullopt, true, true};
    address.geoTags = false;
    address.locality = true;
    address.postalCode = true;
    address.postOfficeBoxNumber = true;
    address.region = true;
    address.street = true;
    address.streetAddition = true;

    CharacteristicsTemplate characteristics;
    characteristics.livingSpace = true;
    characteristics.numberOfRooms = true;
    characteristics.totalFloorSpace = true;

    ListingTemplate listing;
    listing.address = address;
    // An explicit decline: the optional is engaged with false, so the key is sent, unlike
    // contactForm, which stays unset and is not sent.
    listing.availableFrom = false;
    listing.categories = true;
    listing.characteristics = characteristics;
    listing.id = true;
    listing.localization = true;
    listing.offerType = true;
    listing.prices = true;
    listing.lister = true;
    listing.remoteViewing = true;

    SearchResultTemplate result;
    result.id = true;
    result.resourceLastModified = false;
    result.listing = listing;
    result.listingType = ListingTypeInformationTemplate{true};
    result.remoteViewing = true;
    result.listerBranding = true;
    return result;
}

}  // namespace quelmodal

#include "QuelmoDAL/Classes/Entities/QMDListingDataMapper.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "Platform/CoreData/NSPredicate.hpp"
#include "Platform/CoreLocation/CLLocation.hpp"
#include "Platform/Foundation/JSONDecoder.hpp"
#include "Platform/Foundation/Text.hpp"
#include "QuelmoDAL/Classes/Helpers/LocalizedStrings.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObjectContext+Additions.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceUtilities.hpp"
#include "QuelmoDAL/Classes/Tracking/QMDTracking.hpp"

namespace quelmodal {

namespace {

using Flag = std::optional<bool> QMDTCharacteristics::*;

// The flags in declaration order with the feature each one stands for; minergieCertified has none.
constexpr std::array<std::pair<Flag, QMDEListingFeature>, 47> listingFeatureFlagTable{{
    {&QMDTCharacteristics::arePetsAllowed, QMDEListingFeature::petsAllowed},
    {&QMDTCharacteristics::hasBalcony, QMDEListingFeature::balcony},
    {&QMDTCharacteristics::hasGardenShed, QMDEListingFeature::gardenShed},
    {&QMDTCharacteristics::hasCellar, QMDEListingFeature::cellar},
    {&QMDTCharacteristics::hasAttic, QMDEListingFeature::attic},
    {&QMDTCharacteristics::hasStoreRoom, QMDEListingFeature::storeRoom},
    {&QMDTCharacteristics::hasDishwasher, QMDEListingFeature::diswasher},
    {&QMDTCharacteristics::hasSteamer, QMDEListingFeature::steamer},
    {&QMDTCharacteristics::hasWashingMachine, QMDEListingFeature::washingMachine},
    {&QMDTCharacteristics::hasTumbleDryer, QMDEListingFeature::tumbleDryer},
    {&QMDTCharacteristics::hasCableTv, QMDEListingFeature::cableTv},
    {&QMDTCharacteristics::hasFireplace, QMDEListingFeature::fireplace},
    {&QMDTCharacteristics::hasNiceView, QMDEListingFeature::niceView},
    {&QMDTCharacteristics::hasLakeView, QMDEListingFeature::lakeView},
    {&QMDTCharacteristics::hasMountainView, QMDEListingFeature::mountainView},
    {&QMDTCharacteristics::onHillsideSouth, QMDEListingFeature::onHillsideSouth},
    {&QMDTCharacteristics::isSmokingAllowed, QMDEListingFeature::smokingAllowed},
    {&QMDTCharacteristics::isWheelchairAccessible, QMDEListingFeature::wheelchairAccessible},
    {&QMDTCharacteristics::isQuiet, QMDEListingFeature::quiet},
    {&QMDTCharacteristics::isChildFriendly, QMDEListingFeature::childFriendly},
    {&QMDTCharacteristics::hasPlayground, QMDEListingFeature::playground},
    {&QMDTCharacteristics::hasParking, QMDEListingFeature::parking},
    {&QMDTCharacteristics::hasGarage, QMDEListingFeature::garage},
    {&QMDTCharacteristics::hasDoubleGarage, QMDEListingFeature::doubleGarage},
    {&QMDTCharacteristics::hasGarageUnderground, QMDEListingFeature::undergroundGarage},
    {&QMDTCharacteristics::hasChargingStation, QMDEListingFeature::chargingStation},
    {&QMDTCharacteristics::hasElevator, QMDEListingFeature::elevator},
    {&QMDTCharacteristics::hasSwimmingPool, QMDEListingFeature::swimmingPool},
    {&QMDTCharacteristics::hasBuildingLawRestrictions, QMDEListingFeature::buildingLawRestrictions},
    {&QMDTCharacteristics::hasConnectedBuildingLand, QMDEListingFeature::connectedBuildingLand},
    {&QMDTCharacteristics::isNewBuilding, QMDEListingFeature::newBuilding},
    {&QMDTCharacteristics::isRefurbished, QMDEListingFeature::refurbished},
    {&QMDTCharacteristics::isPartiallyRefurbished, QMDEListingFeature::partiallyRefurbished},
    {&QMDTCharacteristics::isOldBuilding, QMDEListingFeature::oldBuilding},
    {&QMDTCharacteristics::isMinergieGeneral, QMDEListingFeature::minergieGeneral},
    {&QMDTCharacteristics::hasTiledStove, QMDEListingFeature::tiledStove},
    {&QMDTCharacteristics::isCornerHouse, QMDEListingFeature::cornerHouse},
    {&QMDTCharacteristics::isMiddleHouse, QMDEListingFeature::middleHouse},
    {&QMDTCharacteristics::hasFlatSharingCommunity, QMDEListingFeature::flatSharingCommunity},
    {&QMDTCharacteristics::isGroundFloorRaised, QMDEListingFeature::groundFloorRaised},
    {&QMDTCharacteristics::hasPowerSupply, QMDEListingFeature::powerSupply},
    {&QMDTCharacteristics::hasWaterSupply, QMDEListingFeature::waterSupply},
    {&QMDTCharacteristics::hasGasSupply, QMDEListingFeature::gasSupply},
    {&QMDTCharacteristics::hasSewageSupply, QMDEListingFeature::sewageSupply},
    {&QMDTCharacteristics::hasRamp, QMDEListingFeature::ramp},
    {&QMDTCharacteristics::hasLiftingPlatform, QMDEListingFeature::liftingPlatform},
    {&QMDTCharacteristics::isUnderRoof, QMDEListingFeature::underRoof},
}};

char asciiLowerForMapper(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Replaces every occurrence of `needle`, compared without regard to ASCII letter case.
std::string replacingCaseInsensitive(const std::string& text, std::string_view needle, std::string_view replacement) {
    std::string result;
    result.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        bool match = i + needle.size() <= text.size();
        for (std::size_t k = 0; match && k < needle.size(); ++k)
            match = asciiLowerForMapper(text[i + k]) == asciiLowerForMapper(needle[k]);
        if (match) {
            result += replacement;
            i += needle.size();
        } else {
            result += text[i++];
        }
    }
    return result;
}

// Every "<" followed by at least one character other than ">" and then ">" (the
// pattern "<[^>]+>") becomes a line break.
std::string replacingRemainingTags(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '<') {
            const std::size_t close = text.find('>', i + 1);
            if (close != std::string::npos && close > i + 1) {
                result += '\n';
                i = close + 1;
                continue;
            }
        }
        result += text[i++];
    }
    return result;
}

std::optional<std::string> nonEmptyText(const std::optional<std::string>& text) {
    if (text && !text->empty()) return text;
    return std::nullopt;
}

const ItemURL* firstLinkOfType(const QMDTLocalizationItem& localized, ItemURL::URLType type) {
    if (!localized.urls) return nullptr;
    for (const auto& link : *localized.urls) {
        if (link.type == type) return &link;
    }
    return nullptr;
}

// The site's path segment of an offer type, in the language of the texts.
std::string offerSegment(bool rent) { return foundation::lowercased(localizedString(rent ? "rent" : "buy")); }

// The site and the segments of both offer types, looked up once while a page of listings
// is written: each lookup asks the settings or the bundles, and a page asks for the same
// texts a hundred times.
// A listing's web address is the address of its offer type's segment followed by its id.
struct OfferSegments {
    std::string site = QMDServiceUtilities::secureSchemeQuelmoDomainName();
    std::string rent = offerSegment(true);
    std::string buy = offerSegment(false);
    std::optional<foundation::URL> rentPrefix = foundation::URL::create(site + "/" + rent + "/");
    std::optional<foundation::URL> buyPrefix = foundation::URL::create(site + "/" + buy + "/");
};
[[gnu::tls_model("initial-exec")]] thread_local const OfferSegments* pageOfferSegments = nullptr;

std::optional<foundation::URL> listingWebAddress(const ListingsResponseItem& entry) {
    const bool rent = entry.listing.offerType == QMDTListingOfferType::rent;
    if (!pageOfferSegments) {
        return foundation::URL::create(QMDServiceUtilities::secureSchemeQuelmoDomainName() + "/" + offerSegment(rent) +
                                       "/" + entry.advId);
    }
    // The segment's address is checked once a page; of the id, mostly letters and digits, only
    // its characters.
    if (const auto& prefix = rent ? pageOfferSegments->rentPrefix : pageOfferSegments->buyPrefix)
        return foundation::URL::createAppending(*prefix, entry.advId);
    const std::string& segment = rent ? pageOfferSegments->rent : pageOfferSegments->buy;
    // The URL keeps a copy of the text: one buffer per thread serves each listing of the page.
    thread_local std::string text;
    text.clear();
    text.append(pageOfferSegments->site).append("/").append(segment).append("/").append(entry.advId);
    return foundation::URL::create(text);
}

// A value of a hit: moved out of a hit that is taken from (one not const), copied out of any other.
template <class Hit, class T>
decltype(auto) handed(T& value) {
    if constexpr (std::is_const_v<Hit>)
        return static_cast<const T&>(value);
    else
        return std::move(value);
}

// A record's attachments and pictures, as the values its list setters store: each list is
// made at its final size and filled in place, without a list of the objects first.
struct AttachmentLists {
    foundation::Value attachments, pictures;
};

// One of the objects a record's values hold, in the block they share.
using RecordObject = std::variant<std::monostate, foundation::URL, QMDEListingPicture, QMDEAttachment>;

// A record's objects share one block, each value holding the block through its own object: one
// allocation a record instead of one an object, which the main thread frees when the record's
// values are replaced. Only the objects of columns that are written together go into it, so
// that no value left in place keeps the replaced ones.
struct RecordObjects {
    std::shared_ptr<RecordObject[]> block;
    std::size_t used = 0;

    explicit RecordObjects(std::size_t count) {
        if (count) block = std::make_shared<RecordObject[]>(count);
    }
    template <class T, class... Arguments>
    foundation::Value add(Arguments&&... arguments) {
        auto& object = block[used++].template emplace<T>(std::forward<Arguments>(arguments)...);
        return foundation::Value::object(std::shared_ptr<const T>(block, &object));
    }
};

// `Localized` is const for a document that is kept, not for one whose texts are taken. The
// block has room for `extra` objects more, for the caller's own columns.
template <class Localized>
AttachmentLists picturesAndAttachments(Localized& localized, std::optional<RecordObjects>& objects,
                                       std::size_t extra = 0) {
    foundation::Value::Array pictures;
    foundation::Value::Array attachments;
    const ItemURL* tour = firstLinkOfType(localized, ItemURL::URLType::virtualTour);
    const std::size_t tours = tour ? 1 : 0;
    const auto isImage = [](const auto& attachment) {
        return attachment.type == QMDTItemAttachment::AttachmentType::image;
    };
    const std::size_t all = localized.attachments ? localized.attachments->size() : 0;
    const auto images = localized.attachments ? static_cast<std::size_t>(std::count_if(
                                                    localized.attachments->begin(), localized.attachments->end(), isImage))
                                              : 0;
    pictures.reserve(images);
    attachments.reserve(all - images + tours);
    auto& made = objects.emplace(all + tours + extra);
    if (localized.attachments) {
        for (auto& attachment : *localized.attachments) {
            if (isImage(attachment)) {
                pictures.push_back(made.add<QMDEListingPicture>(
                    attachment.url, attachment.title ? std::string(handed<Localized>(*attachment.title)) : ""));
            } else {
                // The document kinds follow image in the same order in both enumerations.
                const auto kind = static_cast<QMDEAttachment::AttachmentType>(static_cast<int>(attachment.type));
                attachments.push_back(
                    made.add<QMDEAttachment>(attachment.url, handed<Localized>(attachment.title), kind));
            }
        }
    }
    if (tour) {
        attachments.push_back(
            made.add<QMDEAttachment>(tour->value, tour->title, QMDEAttachment::AttachmentType::virtualTour));
    }
    return {foundation::Value(std::move(attachments)), foundation::Value(std::move(pictures))};
}

template <class Localized>
void writePicturesAndAttachments(QMDEItem& item, Localized& localized) {
    std::optional<RecordObjects> objects;
    auto lists = picturesAndAttachments(localized, objects);
    item.setValueForKey(std::move(lists.attachments), "attachmentsArray");
    item.setValueForKey(std::move(lists.pictures), "imagesArray");
}

// What both conversions write the same way, apart from their order.
void writeOfferType(QMDEItem& item, const ListingsResponseItem& entry) {
    item.setOfferType(entry.listing.offerType == QMDTListingOfferType::rent ? ListingOfferType::rent
                                                                            : ListingOfferType::buy);
}

void writePrices(QMDEItem& item, const ListingsResponseItem& entry) {
    if (entry.listing.offerType == QMDTListingOfferType::rent)
        QMDListingDataMapper::setupRent(item, entry.listing.prices.rent);
    else
        QMDListingDataMapper::setupBuy(item, entry.listing.prices.buy);
}

// The record's tier of a hit's tier: the document's four are the record's own.
QMDETopListingType topListingTypeOf(QMDTType tier) {
    switch (tier) {
        case QMDTType::top:
            return QMDETopListingType::top;
        case QMDTType::premium:
            return QMDETopListingType::premium;
        case QMDTType::basic:
            return QMDETopListingType::basic;
        case QMDTType::standard:
            break;
    }
    return QMDETopListingType::standard;
}

std::optional<std::string> firstCategoryCode(const QMDTListing& listing) {
    if (listing.categories.empty()) return std::nullopt;
    return std::string(objectCategory(listing.categories.front()));
}

}  // namespace

std::shared_ptr<const ListingDetailParsingError> ListingDetailParsingError::invalidResponse(std::string message) {
    return std::make_shared<const ListingDetailParsingError>(std::move(message));
}

std::string listingParsingFailureMessage(const std::optional<foundation::URL>& url, const std::string& error) {
    return "Parsing failed for response: " + (url ? url->absoluteString() : std::string()) + " with error: " + error;
}

std::string descriptionFormatted(std::string_view text) {
    std::string result(text);
    result = replacingCaseInsensitive(result, "\\n", "\n");
    result = replacingCaseInsensitive(result, "<li>", "\u2022 ");
    result = replacingCaseInsensitive(result, "</li>", "\n");
    result = replacingCaseInsensitive(result, "<b>", "");
    result = replacingCaseInsensitive(result, "</b>", "");
    return replacingRemainingTags(result);
}

std::vector<QMDEListingFeature> QMDListingDataMapper::features(
    const std::optional<QMDTCharacteristics>& characteristics) {
    std::vector<QMDEListingFeature> list;
    if (!characteristics) return list;
    for (const auto& [flag, feature] : listingFeatureFlagTable) {
        if (((*characteristics).*flag).value_or(false)) list.push_back(feature);
    }
    return list;
}

std::optional<std::string> QMDListingDataMapper::fullName(const std::optional<QMDTPerson>& person) {
    if (!person) return std::nullopt;
    if (person->givenName && person->familyName) {
        // Made in one allocation: the list shows the person of every record.
        std::string name;
        name.reserve(person->givenName->size() + 1 + person->familyName->size());
        name.append(*person->givenName).append(1, ' ').append(*person->familyName);
        return name;
    }
    if (person->givenName) return person->givenName;
    return person->familyName;
}

namespace {

// The price columns of a record as its setters write them, by name.
struct NamedPriceColumns {
    QMDEItem& item;
    void unit(std::optional<std::string> value) const { item.setPriceUnit(std::move(value)); }
    void selling(std::optional<std::int64_t> value) const { item.setSellingPrice(value); }
    void net(std::optional<std::int64_t> value) const { item.setRentNet(value); }
    void extra(std::optional<std::int64_t> value) const { item.setRentExtra(value); }
};

template <class Prices>
void writeRent(const Prices& write, const std::optional<QMDTRent>& rent) {
    if (!rent) {
        write.unit(std::nullopt);
        write.selling(std::nullopt);
        write.net(std::nullopt);
        write.extra(std::nullopt);
        return;
    }
    std::optional<std::string> unit;
    if (rent->interval && *rent->interval != PriceInterval::onetime) {
        const auto area = rent->area.value_or(AreaThePriceRefersTo::all);
        if (area != AreaThePriceRefersTo::all || *rent->interval != PriceInterval::month) {
            const std::string_view interval = rawValue(*rent->interval);
            unit.emplace();
            if (area != AreaThePriceRefersTo::all) {
                const std::string_view prefix = rawValue(area);
                unit->reserve(prefix.size() + interval.size());
                unit->append(prefix);
            }
            unit->append(interval);
        }
    }
    write.unit(std::move(unit));
    const std::int64_t extra = rent->extra.value_or(0);
    std::optional<std::int64_t> selling;
    if (rent->gross)
        selling = rent->gross;
    else if (rent->net)
        selling = *rent->net + extra;
    write.selling(selling);
    std::optional<std::int64_t> net = rent->net;
    if (!net && selling) net = *selling - extra;
    write.net(net);
    write.extra(rent->extra);
}

template <class Prices>
void writeBuy(const Prices& write, const std::optional<QMDTBuy>& buy) {
    std::optional<std::string> unit;
    if (buy && buy->area == AreaThePriceRefersTo::m2) unit = "M2";
    if (buy && buy->area == AreaThePriceRefersTo::km2) unit = "KM2";
    write.unit(std::move(unit));
    if (buy && buy->price && *buy->price > 0) {
        const std::int64_t sum = *buy->price + buy->extra.value_or(0);
        if (sum > 0) write.selling(sum);
    }
}

}  // namespace

void QMDListingDataMapper::setupRent(QMDEItem& item, const std::optional<QMDTRent>& rent) {
    writeRent(NamedPriceColumns{item}, rent);
}

void QMDListingDataMapper::setupBuy(QMDEItem& item, const std::optional<QMDTBuy>& buy) {
    writeBuy(NamedPriceColumns{item}, buy);
}

void QMDListingDataMapper::writeDetail(QMDEItem& item, const ListingsResponseItem& entry) const {
    const QMDTListing& listing = entry.listing;
    const QMDTLocalizationItem& localized = listing.localization.currentLocalizationItem;
    item.setAdvID(entry.advId);
    item.setAvailableFrom(listing.availableFrom);
    if (const auto& lister = listing.lister) {
        const auto& address = lister->address;
        const std::optional<QMDTPerson> inquiry = lister->contacts ? lister->contacts->inquiry : std::nullopt;
        const std::optional<QMDTPerson> viewing = lister->contacts ? lister->contacts->viewing : std::nullopt;
        item.setAgencyZip(address ? address->postalCode : std::nullopt);
        item.setAgencyName(lister->name);
        item.setAgencyLegalName(lister->legalName);
        item.setAgencyCityname(address ? address->locality : std::nullopt);
        item.setAgencyStreet(address ? address->street : std::nullopt);
        item.setAgencyPhoneDay(nonEmptyText(lister->phone));
        item.setAgencyMobile(lister->mobile);
        item.setAgencyLogoUrl(lister->logoUrl);
        item.setViewingNote(viewing && viewing->note ? std::optional(descriptionFormatted(*viewing->note))
                                                     : std::nullopt);
        item.setContactPerson(fullName(inquiry));
        if (lister->phone)
            item.setContactPhone(lister->phone);
        else
            item.setContactPhone(inquiry ? nonEmptyText(inquiry->phone) : std::nullopt);
        item.setViewingPerson(fullName(viewing));
        std::optional<std::string> viewingPhone;
        if (viewing) viewingPhone = nonEmptyText(viewing->phone) ? viewing->phone : nonEmptyText(viewing->mobile);
        item.setViewingPhone(viewingPhone);
    }
    item.setIsQualityPartner(entry.listerBranding && entry.listerBranding->isQualityPartner);
    item.setCurrency(listing.prices.currency);
    item.setInterestedFormType(
        static_cast<std::int64_t>(listing.contactForm ? listing.contactForm->size : ContactFormSize::noAddress));
    item.setObjectCategory(firstCategoryCode(listing));
    item.setSecondaryObjectCategory(
        listing.categories.empty() ? std::nullopt : std::optional(std::string(rawValue(listing.categories.back()))));
    writeOfferType(item, entry);
    item.setPropertyStreet(listing.address.street);
    item.setPropertyCityname(listing.address.locality);
    item.setPropertyZIP(listing.address.postalCode);
    item.setOffersRemoteViewing(entry.remoteViewing);
    item.setObjectURL(listingWebAddress(entry));
    if (listing.externalIDs) item.setObjectReferenceDisplay(listing.externalIDs->displayPropertyReferenceID);
    item.setTitle(localized.text ? localized.text->title : std::nullopt);
    item.setAdDescription(localized.text && localized.text->description
                              ? std::optional(descriptionFormatted(*localized.text->description))
                              : std::nullopt);
    const QMDTCharacteristics none;
    const QMDTCharacteristics& c = listing.characteristics ? *listing.characteristics : none;
    item.setSurfaceLiving(c.livingSpace);
    item.setRoomHeight(c.ceilingHeight);
    item.setNumberRooms(c.numberOfRooms);
    item.setFloor(c.floor);
    item.setYearBuilt(c.yearBuilt);
    item.setYearRenovated(c.yearLastRenovated);
    item.setNumberOfApartments(c.numberOfApartments);
    item.setNumberOfToilets(c.numberOfToilets);
    item.setNumberOfGuestToilets(c.numberOfToiletsGuest);
    item.setNumberOfBathrooms(c.numberOfBathrooms);
    item.setNumberOfShowers(c.numberOfShowers);
    item.setNumberOfFloors(c.numberOfFloors);
    item.setTotalFloorSpace(c.totalFloorSpace);
    item.setSingleFloorSpace(c.singleFloorSpace);
    item.setLotSize(c.lotSize);
    item.setCubage(c.cubage);
    item.setHallHeight(c.hallHeight);
    item.setFloorLoad(c.floorLoad);
    item.setElevatorCapacity(c.elevatorCapacity);
    item.setCraneCapacity(c.craneCapacity);
    item.setGrossPremium(c.grossPremium);
    writePicturesAndAttachments(item, localized);
    const ItemURL* link = firstLinkOfType(localized, ItemURL::URLType::link);
    item.setAdUrlTitle(link ? link->title : std::nullopt);
    item.setAdUrl(link && link->value ? std::optional(link->value->absoluteString()) : std::nullopt);
    const ItemURL* youtube = firstLinkOfType(localized, ItemURL::URLType::youtube);
    item.setYoutubeUrl(youtube ? youtube->value : std::nullopt);
    writePrices(item, entry);
    item.setFeatures(features(listing.characteristics));
}

namespace {

// The positions of the list's columns in a record's attributes, looked up once for all the
// records of a page rather than by name for every value; a column the entity lacks is past
// its attributes, and its writes are refused as writes by an unknown name are.
struct ListColumns {
    std::size_t advID, agencyID, agencyLogoUrl, contactPerson, contactPhone, isQualityPartner, currency,
        objectCategory, offerTypeValue, street, city, zip, country, offersRemoteViewing, listingType, objectURL,
        timestamp, title, surfaceLiving, numberRooms, floor, totalFloorSpace, geoCLLocation, attachmentsArray,
        imagesArray, priceUnit, sellingPrice, rentNet, rentExtra;

    explicit ListColumns(const coredata::NSEntityDescription* entity) {
        const auto at = [entity](std::string_view name) {
            const auto index = entity ? entity->attributeIndex(name) : std::nullopt;
            return index ? *index : std::numeric_limits<std::size_t>::max();
        };
        advID = at("advID");
        agencyID = at("agencyID");
        agencyLogoUrl = at("agencyLogoUrl");
        contactPerson = at("contactPerson");
        contactPhone = at("contactPhone");
        isQualityPartner = at("isQualityPartner");
        currency = at("currency");
        objectCategory = at("objectCategory");
        offerTypeValue = at("offerTypeValue");
        street = at("street");
        city = at("city");
        zip = at("zip");
        country = at("country");
        offersRemoteViewing = at("offersRemoteViewing");
        listingType = at("listingType");
        objectURL = at("objectURL");
        timestamp = at("timestamp");
        title = at("title");
        surfaceLiving = at("surfaceLiving");
        numberRooms = at("numberRooms");
        floor = at("floor");
        totalFloorSpace = at("totalFloorSpace");
        geoCLLocation = at("geoCLLocation");
        attachmentsArray = at("attachmentsArray");
        imagesArray = at("imagesArray");
        priceUnit = at("priceUnit");
        sellingPrice = at("sellingPrice");
        rentNet = at("rentNet");
        rentExtra = at("rentExtra");
    }
};

// Writes values at their columns in the forms the record's own setters give them.
struct ColumnWriter {
    QMDEItem& item;
    // A text goes into the value it is written as without passing through further values.
    void text(std::size_t column, std::string&& value) const { item.setTextAtAttributeIndex(std::move(value), column); }
    void text(std::size_t column, const std::string& value) const {
        item.setTextAtAttributeIndex(std::string(value), column);
    }
    void text(std::size_t column, std::optional<std::string>&& value) const {
        if (value)
            text(column, std::move(*value));
        else
            none(column);
    }
    void text(std::size_t column, const std::optional<std::string>& value) const {
        if (value)
            text(column, *value);
        else
            none(column);
    }
    void text(std::size_t column, std::nullopt_t) const { none(column); }
    void none(std::size_t column) const { item.setValueAtAttributeIndex(foundation::Value(), column); }
    template <class Number>
    void number(std::size_t column, const std::optional<Number>& value) const {
        item.setValueAtAttributeIndex(value ? foundation::Value(*value) : foundation::Value(), column);
    }
    void flag(std::size_t column, bool value) const { item.setValueAtAttributeIndex(foundation::Value(value), column); }
};

// The price columns of a list record, by position.
struct ListPriceColumns {
    const ColumnWriter& write;
    const ListColumns& columns;
    void unit(std::optional<std::string>&& value) const { write.text(columns.priceUnit, std::move(value)); }
    void selling(std::optional<std::int64_t> value) const { write.number(columns.sellingPrice, value); }
    void net(std::optional<std::int64_t> value) const { write.number(columns.rentNet, value); }
    void extra(std::optional<std::int64_t> value) const { write.number(columns.rentExtra, value); }
};

// The list columns of a hit; `Hit` is const for a document that is kept, and a hit that is
// not is taken from: its texts move into the record instead of being copied.
template <class Hit>
void writeListValues(QMDEItem& item, Hit& entry, const ListColumns& columns) {
    const ColumnWriter write{item};
    auto& listing = entry.listing;
    auto& localized = listing.localization.currentLocalizationItem;
    write.text(columns.advID, entry.advId);
    write.text(columns.agencyID,
               listing.externalIDs
                   ? std::optional<std::string>(handed<Hit>(listing.externalIDs->displayPropertyReferenceID))
                   : std::nullopt);
    auto& lister = listing.lister;
    // The logo and the web address share the block of the pictures and attachments: the four
    // columns are always written together.
    std::optional<RecordObjects> objects;
    auto lists = picturesAndAttachments(localized, objects, 2);
    if (lister && lister->logoUrl)
        item.setValueAtAttributeIndex(objects->add<foundation::URL>(handed<Hit>(*lister->logoUrl)),
                                      columns.agencyLogoUrl);
    else
        write.none(columns.agencyLogoUrl);
    // The person is looked at where it is, not copied with all of its texts.
    static const std::optional<QMDTPerson> nobody;
    const std::optional<QMDTPerson>& inquiry = lister && lister->contacts ? lister->contacts->inquiry : nobody;
    write.text(columns.contactPerson, QMDListingDataMapper::fullName(inquiry));
    if (lister && lister->phone && !lister->phone->empty())
        write.text(columns.contactPhone, handed<Hit>(*lister->phone));
    else
        write.text(columns.contactPhone, std::nullopt);
    write.flag(columns.isQualityPartner, entry.listerBranding && entry.listerBranding->isQualityPartner);
    write.text(columns.currency, handed<Hit>(listing.prices.currency));
    write.text(columns.objectCategory, firstCategoryCode(listing));
    write.text(columns.offerTypeValue, std::string(listing.offerType == QMDTListingOfferType::rent ? "RENT" : "BUY"));
    write.text(columns.street, handed<Hit>(listing.address.street));
    write.text(columns.city, handed<Hit>(listing.address.locality));
    write.text(columns.zip, handed<Hit>(listing.address.postalCode));
    write.text(columns.country, handed<Hit>(listing.address.country));
    if (const auto& geo = listing.address.geoCoordinates) {
        if (geo->latitude >= -90 && geo->latitude <= 90 && geo->longitude >= -180 && geo->longitude <= 180)
            item.setValueAtAttributeIndex(
                foundation::Value::object(std::make_shared<const corelocation::CLLocation>(geo->latitude, geo->longitude)),
                columns.geoCLLocation);
    }
    write.flag(columns.offersRemoteViewing, entry.remoteViewing);
    write.text(columns.listingType, std::string(rawValue(topListingTypeOf(entry.listingType.type))));
    if (auto web = listingWebAddress(entry))
        item.setValueAtAttributeIndex(objects->add<foundation::URL>(std::move(*web)), columns.objectURL);
    else
        write.none(columns.objectURL);
    if (listing.meta) write.number(columns.timestamp, std::optional(listing.meta->updatedAt));
    write.text(columns.title,
               localized.text ? std::optional<std::string>(handed<Hit>(localized.text->title)) : std::nullopt);
    const QMDTCharacteristics none;
    const QMDTCharacteristics& c = listing.characteristics ? *listing.characteristics : none;
    write.number(columns.surfaceLiving, c.livingSpace);
    write.number(columns.numberRooms, c.numberOfRooms);
    write.number(columns.floor, c.floor);
    write.number(columns.totalFloorSpace, c.totalFloorSpace);
    item.setValueAtAttributeIndex(std::move(lists.attachments), columns.attachmentsArray);
    item.setValueAtAttributeIndex(std::move(lists.pictures), columns.imagesArray);
    const ListPriceColumns prices{write, columns};
    if (listing.offerType == QMDTListingOfferType::rent)
        writeRent(prices, listing.prices.rent);
    else
        writeBuy(prices, listing.prices.buy);
}

}  // namespace

void QMDListingDataMapper::writeList(QMDEItem& item, const ListingsResponseItem& entry) {
    writeListValues(item, entry, ListColumns(item.entity().get()));
}

void QMDListingDataMapper::writeList(QMDEItem& item, ListingsResponseItem&& entry) {
    writeListValues(item, entry, ListColumns(item.entity().get()));
}

foundation::Result<QMDListingDataMapper::Items> QMDListingDataMapper::convert(
    const std::optional<ListingsResponse>& response, const std::optional<foundation::URL>& url) {
    if (!response || response->listings.empty()) return Items{};
    response_ = response;
    const ListingsResponseItem& entry = response->listings.front();
    if (!managedObjectContext_) return Items{};
    coredata::NSFetchRequest request{std::string(QMDEItem::entityName)};
    request.setPredicate(coredata::Key("advID") == foundation::Value(entry.advId));
    auto fetched = managedObjectContext_->executeFetchRequest(request);
    if (!fetched) {
        return foundation::ErrorPtr(ListingDetailParsingError::invalidResponse(
            listingParsingFailureMessage(url, fetched.error()->localizedDescription())));
    }
    std::shared_ptr<QMDEItem> item;
    for (const auto& object : fetched.value()) {
        if ((item = std::dynamic_pointer_cast<QMDEItem>(object))) break;
    }
    if (!item) item = insertNewObject<QMDEItem>(*managedObjectContext_);
    if (!item) return Items{};
    writeDetail(*item, entry);
    return Items{item};
}

std::shared_ptr<const coredata::NSEntityDescription> QMDListingDataMapper::itemEntity() const {
    if (!managedObjectContext_) return nullptr;
    return coredata::NSEntityDescription::entityForName(QMDEItem::entityName, *managedObjectContext_);
}

namespace {

// The entry's values in no context, in the storage of its spare when there is one: each index
// is written once, so writers of different indices touch different spares.
std::shared_ptr<QMDEItem> detachedValues(PreparedListItems& prepared, std::size_t index) {
    std::shared_ptr<QMDEItem> spare;
    if (index < prepared.spares.size()) spare = std::move(prepared.spares[index]);
    // The spare taken again is known to be a record: only a new object's class is asked.
    const coredata::NSManagedObject* const kept = spare.get();
    auto made = coredata::NSManagedObject::makeDetached(prepared.entity, std::move(spare));
    if (made && made.get() == kept) return std::static_pointer_cast<QMDEItem>(std::move(made));
    return std::dynamic_pointer_cast<QMDEItem>(std::move(made));
}

// A few pages' worth: more would only hold old values longer.
constexpr std::size_t kMaximumSpareValues = 256;

}  // namespace

std::vector<std::shared_ptr<QMDEItem>> QMDListingDataMapper::takeSpareValues() {
    std::lock_guard lock(spareValues_->mutex);
    return std::exchange(spareValues_->values, {});
}

ListingHitsObserver QMDListingDataMapper::listItemsWriter(PreparedListItems& prepared) {
    ListingHitsObserver writer;
    writer.start = [&prepared](std::size_t count) {
        prepared.entries.clear();
        prepared.entries.resize(count);
    };
    // The page's offer segments and its records' columns are looked up once, for all of its records.
    const auto segments = std::make_shared<const OfferSegments>();
    const auto columns = std::make_shared<const ListColumns>(prepared.entity.get());
    writer.hit = [&prepared, segments, columns](std::size_t index, const ListingsResponseItem& hit) {
        const OfferSegments* const outer = std::exchange(pageOfferSegments, segments.get());
        auto values = detachedValues(prepared, index);
        if (values) writeListValues(*values, hit, *columns);
        prepared.entries[index] = PreparedListItems::Entry{hit.advId, std::move(values)};
        pageOfferSegments = outer;
    };
    // A hit read for the records alone gives its texts to them, and holds only what they show.
    writer.listValuesOnly = true;
    writer.takeHit = [&prepared, segments, columns](std::size_t index, ListingsResponseItem&& hit) {
        const OfferSegments* const outer = std::exchange(pageOfferSegments, segments.get());
        auto values = detachedValues(prepared, index);
        if (values) writeListValues(*values, hit, *columns);
        prepared.entries[index] = PreparedListItems::Entry{std::move(hit.advId), std::move(values)};
        pageOfferSegments = outer;
    };
    return writer;
}

PreparedListItems QMDListingDataMapper::prepareListItems(const ListingsResponse& response,
                                                         std::shared_ptr<const coredata::NSEntityDescription> entity) {
    PreparedListItems prepared{std::move(entity), {}, {}};
    const auto writer = listItemsWriter(prepared);
    writer.start(response.listings.size());
    for (std::size_t i = 0; i < response.listings.size(); ++i) writer.hit(i, response.listings[i]);
    return prepared;
}

foundation::Result<QMDListingDataMapper::Items> QMDListingDataMapper::convertItems(
    const ListingsResponse& response, const std::optional<foundation::URL>& url) {
    if (response.listings.empty() || !managedObjectContext_) return Items{};
    auto prepared = prepareListItems(response, itemEntity());
    return convertItems(prepared, url);
}

namespace {

using ItemsById = std::map<std::string, std::shared_ptr<QMDEItem>, std::less<>>;

// The id a record holds, read in place: the look-ups below compare it for every record of a
// page, and a copy by name would cost a search of the attribute names and an allocation.
class HeldIds {
public:
    const std::string* of(const QMDEItem& item) {
        const auto& entity = item.entity();
        if (!entity) return nullptr;
        if (entity.get() != entity_) {
            entity_ = entity.get();
            column_ = entity->attributeIndex("advID");
        }
        return column_ ? item.valueAtAttributeIndex(*column_).asString() : nullptr;
    }

private:
    const coredata::NSEntityDescription* entity_ = nullptr;
    std::optional<std::size_t> column_;
};

// The stored records of `ids` (texts; any other value matches none), the first of each id,
// found by their ids alone: of the records the context holds no column is read again. None
// at all when any record is of another kind.
foundation::Result<ItemsById> storedItems(coredata::NSManagedObjectContext& context,
                                          const std::vector<foundation::Value>& ids) {
    std::vector<std::string_view> texts;
    texts.reserve(ids.size());
    for (const auto& id : ids) {
        if (const std::string* text = id.asString()) texts.emplace_back(*text);
    }
    auto fetched = context.fetchObjectsWithTexts(QMDEItem::entityName, "advID", texts);
    if (!fetched) return fetched.error();
    ItemsById byId;
    for (const auto& object : fetched.value()) {
        if (!std::dynamic_pointer_cast<QMDEItem>(object)) return ItemsById{};
    }
    HeldIds held;
    for (auto& object : fetched.value()) {
        auto item = std::static_pointer_cast<QMDEItem>(std::move(object));
        if (const std::string* id = held.of(*item)) byId.try_emplace(*id, std::move(item));
    }
    return byId;
}

}  // namespace

StoredListItems::~StoredListItems() {
    if (!byId.empty() && context) context->perform([records = std::move(byId)] {});
}

void QMDListingDataMapper::fetchStoredItems(std::vector<foundation::Value> ids, StoredListItems& stored) const {
    stored.byId.clear();
    stored.fetched = false;
    stored.context = managedObjectContext_;
    if (!managedObjectContext_ || ids.empty()) return;
    auto found = storedItems(*managedObjectContext_, ids);
    if (!found) return;
    stored.byId = std::move(found.value());
    stored.fetched = true;
}

foundation::Result<QMDListingDataMapper::Items> QMDListingDataMapper::convertItems(
    PreparedListItems& prepared, const std::optional<foundation::URL>& url) {
    return convertPrepared(prepared, nullptr, url);
}

foundation::Result<QMDListingDataMapper::Items> QMDListingDataMapper::convertItems(
    PreparedListItems& prepared, StoredListItems& stored, const std::optional<foundation::URL>& url) {
    return convertPrepared(prepared, &stored, url);
}

foundation::Result<QMDListingDataMapper::Items> QMDListingDataMapper::convertPrepared(
    PreparedListItems& prepared, StoredListItems* stored, const std::optional<foundation::URL>& url) {
    if (prepared.entries.empty()) return Items{};
    if (!managedObjectContext_) return Items{};
    const auto entity = itemEntity();
    if (prepared.entity && entity && !entity->hasAttributesOf(*prepared.entity)) {
        return foundation::ErrorPtr(ListingDetailParsingError::invalidResponse(
            listingParsingFailureMessage(url, "the listings were prepared for records of other attributes")));
    }
    // The records fetched ahead still count when they are still stored under their id; the
    // other ids are looked up now. The first stored record of each id is taken; records
    // inserted below join it, so a repeated id fills one record.
    ItemsById byId;
    std::vector<foundation::Value> lookups;
    lookups.reserve(prepared.entries.size());
    if (stored && stored->fetched) {
        byId = std::exchange(stored->byId, {});
        stored->fetched = false;
        HeldIds held;
        for (const auto& entry : prepared.entries) {
            auto it = byId.find(entry.advId);
            if (it != byId.end() && !it->second->isDeleted() &&
                it->second->managedObjectContext() == managedObjectContext_) {
                const std::string* id = held.of(*it->second);
                if (id && *id == entry.advId) continue;
            }
            if (it != byId.end()) byId.erase(it);
            lookups.emplace_back(entry.advId);
        }
    } else {
        for (const auto& entry : prepared.entries) lookups.emplace_back(entry.advId);
    }
    if (!lookups.empty()) {
        auto found = storedItems(*managedObjectContext_, lookups);
        if (!found) {
            return foundation::ErrorPtr(ListingDetailParsingError::invalidResponse(
                listingParsingFailureMessage(url, found.error()->localizedDescription())));
        }
        byId.merge(found.value());
    }
    Items items;
    items.reserve(prepared.entries.size());
    std::vector<std::shared_ptr<QMDEItem>> spent;
    spent.reserve(prepared.entries.size());
    for (auto& entry : prepared.entries) {
        if (!entry.values) continue;
        auto& item = byId[entry.advId];
        if (!item) item = insertNewObject<QMDEItem>(*managedObjectContext_);
        if (item) {
            item->takeValues(*entry.values);
            items.push_back(item);
        }
        // What the record held before: objects (pictures, addresses, places) go now, as they
        // are replaced; texts and data are freed by the next page's writes, on the thread that
        // made them, which writes into their storage: freed here, on another thread, they
        // would leave that thread's allocator cache empty for every page.
        entry.values->releaseObjectValues();
        spent.push_back(std::move(entry.values));
    }
    {
        std::lock_guard lock(spareValues_->mutex);
        auto& spares = spareValues_->values;
        const std::size_t kept = std::min(spent.size(), kMaximumSpareValues - std::min(kMaximumSpareValues, spares.size()));
        std::move(spent.begin(), spent.begin() + static_cast<std::ptrdiff_t>(kept), std::back_inserter(spares));
        spent.erase(spent.begin(), spent.begin() + static_cast<std::ptrdiff_t>(kept));
    }
    return items;
}

foundation::Result<std::shared_ptr<QMDEItem>> QMDListingDataMapper::convertFrom(
    const foundation::Data& body, const std::optional<foundation::URL>& url) {
    auto decoded = foundation::JSONDecoder().decode<ListingsResponse>(body);
    if (!decoded) {
        return foundation::ErrorPtr(ListingDetailParsingError::invalidResponse(
            listingParsingFailureMessage(url, decoded.error()->localizedDescription())));
    }
    response_ = decoded.value();
    auto items = convert(response_, url);
    if (!items) return items.error();
    if (items.value().empty()) return std::shared_ptr<QMDEItem>();
    return items.value().front();
}

ListingDataMapperObjc::ListingDataMapperObjc()
    : ListingDataMapperObjc([] {
          auto service = QMDServiceFactory::objectService();
          return service ? service->managedObjectContext() : nullptr;
      }()) {}

std::shared_ptr<QMDEItem> ListingDataMapperObjc::convertFrom(const foundation::Data& body,
                                                             const std::optional<foundation::URL>& url) {
    auto item = mapper_->convertFrom(body, url);
    if (item) return item.value();
    if (auto parsing = std::dynamic_pointer_cast<const ListingDetailParsingError>(item.error())) {
        if (auto tracking = QMDTracking::shared())
            tracking->logNonFatalToCrashlyticsQmError(ListingDetailParsingError::invalidResponse(parsing->message()));
    }
    return nullptr;
}

}  // namespace quelmodal

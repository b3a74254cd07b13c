/*
 * Maps named attributes of a managed record to C++ types. The plain accessors pass a fixed key to
 * the attributes helpers, which read or write the record; the typed views sit on top, turning a
 * stored text, number or list into enumerations and typed lists. Writes to "contactedTypeRaw" and
 * "isFavourited" also change other attributes, so a caller that wants its own contactedTime must
 * write it after the contact type.
 */
#pragma once
// The stored form of one listing (entity "Item"): what the application shows of
// it offline, and the user's own state for it (watchlist, contact, seen).
//
// Enumerations keep a plain stored form (a text or a number) and are read
// through typed views; an absent or unknown stored value reads as the view's
// default. Writing the contact type or the watchlist flag runs the bookkeeping
// of didChangeValueForKey, on every write, also of an unchanged value; its
// dates come from the process clock.
//
// Used on the queue of the context that owns the record.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/CoreData/NSFetchRequest.hpp"
#include "Platform/CoreData/NSManagedObject.hpp"
#include "Platform/CoreData/NSValueTransformer.hpp"
#include "Platform/CoreLocation/CLLocation.hpp"
#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/URL.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEAttachment.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEListingFeature.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEListingPicture.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObject+Attributes.hpp"

namespace quelmodal {

// A forward declaration is enough because the class appears below just as the target of
// shared_ptr. Code that casts to it or calls its members must include its own header, as
// QMDEItem.cpp does.
class QMDESNSSubscription;

/// Stored as "RENT" or "BUY".
enum class ListingOfferType : std::int64_t { rent = 0, buy = 1 };
/// Stored as the number contactedTypeRaw.
enum class ListingContactedType : std::int64_t { none = 0, call = 1, mail = 2 };
/// Stored as the number interestedFormType; the contact-form sizes of the listing document.
enum class QMDEContactFormType : std::int64_t { flowFact = 0, mini = 1, noAddress = 2, withAddress = 3, maxi = 4 };
/// Stored as "STANDARD", "BASIC", "TOP" or "PREMIUM".
enum class QMDETopListingType : std::int64_t { standard = 0, basic = 1, top = 2, premium = 3 };

// The view points at a string literal, so it stays valid for the whole run. The setters still copy
// it into a std::string, because the stored attribute takes an owned text.
std::string_view rawValue(ListingOfferType type);
// Overloaded by enumeration type. The contact type and the contact form have no such overload
// here: their setters cast the enumerator to its number, so renumbering those two enumerations
// would change what saved records mean.
std::string_view rawValue(QMDETopListingType type);

// Adds no data members: the state lives in the record under the string keys used below, and each
// getter call reads it again. A key has to be spelled alike in the getter and the setter, and
// didChangeValueForKey compares two of them as literal text, so renaming one means changing it in
// all those places.
class QMDEItem : public coredata::NSManagedObject {
public:
    // fetchRequest builds its request from this name, so it has to match the entity's name in the
    // object model.
    static constexpr std::string_view entityName = "Item";

    /// A request for every "Item"; no predicate, no sort order.
    static coredata::NSFetchRequest fetchRequest();

    // ---- stored attributes ----
    std::optional<std::string> advID() const { return attributes::text(*this, "advID"); }
    // Text setters take their argument by value and move it on, so a caller that is done with its
    // string can move it in and save a copy. None and an empty string are passed on as two
    // different arguments.
    void setAdvID(std::optional<std::string> value) { attributes::setText(*this, "advID", std::move(value)); }
    std::optional<std::string> adDescription() const { return attributes::text(*this, "adDescription"); }
    void setAdDescription(std::optional<std::string> value) {
        attributes::setText(*this, "adDescription", std::move(value));
    }
    std::optional<std::string> adUrl() const { return attributes::text(*this, "adUrl"); }
    void setAdUrl(std::optional<std::string> value) { attributes::setText(*this, "adUrl", std::move(value)); }
    std::optional<std::string> adUrlTitle() const { return attributes::text(*this, "adUrlTitle"); }
    void setAdUrlTitle(std::optional<std::string> value) { attributes::setText(*this, "adUrlTitle", std::move(value)); }
    std::optional<std::string> agencyCityname() const { return attributes::text(*this, "agencyCityname"); }
    void setAgencyCityname(std::optional<std::string> value) {
        attributes::setText(*this, "agencyCityname", std::move(value));
    }
    std::optional<std::string> agencyLegalName() const { return attributes::text(*this, "agencyLegalName"); }
    void setAgencyLegalName(std::optional<std::string> value) {
        attributes::setText(*this, "agencyLegalName", std::move(value));
    }
    std::optional<foundation::URL> agencyLogoUrl() const { return attributes::url(*this, "agencyLogoUrl"); }
    // URL setters take a reference and hand it on, unlike the text setters, so moving the argument
    // in gains nothing here.
    void setAgencyLogoUrl(const std::optional<foundation::URL>& value) {
        attributes::setURL(*this, "agencyLogoUrl", value);
    }
    std::optional<std::string> agencyMobile() const { return attributes::text(*this, "agencyMobile"); }
    void setAgencyMobile(std::optional<std::string> value) {
        attributes::setText(*this, "agencyMobile", std::move(value));
    }
    std::optional<std::string> agencyName() const { return attributes::text(*this, "agencyName"); }
    void setAgencyName(std::optional<std::string> value) { attributes::setText(*this, "agencyName", std::move(value)); }
    std::optional<std::string> agencyPhoneDay() const { return attributes::text(*this, "agencyPhoneDay"); }
    void setAgencyPhoneDay(std::optional<std::string> value) {
        attributes::setText(*this, "agencyPhoneDay", std::move(value));
    }
    std::optional<std::string> agencyStreet() const { return attributes::text(*this, "agencyStreet"); }
    void setAgencyStreet(std::optional<std::string> value) {
        attributes::setText(*this, "agencyStreet", std::move(value));
    }
    std::optional<std::string> agencyZip() const { return attributes::text(*this, "agencyZip"); }
    void setAgencyZip(std::optional<std::string> value) { attributes::setText(*this, "agencyZip", std::move(value)); }
    std::optional<std::string> agencyID() const { return attributes::text(*this, "agencyID"); }
    void setAgencyID(std::optional<std::string> value) { attributes::setText(*this, "agencyID", std::move(value)); }
    // The flag getters return a plain bool, so a caller cannot tell a flag that was never written
    // from one stored as false. Where that difference matters, the attribute has to be read by its
    // key.
    bool isQualityPartner() const { return attributes::flag(*this, "isQualityPartner"); }
    void setIsQualityPartner(bool value) { attributes::setFlag(*this, "isQualityPartner", value); }
    std::optional<foundation::Date> availableFrom() const { return attributes::date(*this, "availableFrom"); }
    void setAvailableFrom(std::optional<foundation::Date> value) { attributes::setDate(*this, "availableFrom", value); }
    // The presence of this date is what isOffline tests; its value is not compared with the clock,
    // so a date in the future counts as offline too. Writing none brings the listing back online.
    std::optional<foundation::Date> removedAt() const { return attributes::date(*this, "removedAt"); }
    void setRemovedAt(std::optional<foundation::Date> value) { attributes::setDate(*this, "removedAt", value); }
    std::optional<double> craneCapacity() const { return attributes::decimal(*this, "craneCapacity"); }
    void setCraneCapacity(std::optional<double> value) { attributes::setDecimal(*this, "craneCapacity", value); }
    std::optional<std::int64_t> cubage() const { return attributes::whole(*this, "cubage"); }
    // Whole-number attributes take std::int64_t, and a double given here converts without an error
    // and loses its fraction: 120.5 is stored as 120. The attributes declared with double, such as
    // lotSize, keep it.
    void setCubage(std::optional<std::int64_t> value) { attributes::setWhole(*this, "cubage", value); }
    std::optional<std::string> city() const { return attributes::text(*this, "city"); }
    void setCity(std::optional<std::string> value) { attributes::setText(*this, "city", std::move(value)); }
    std::optional<std::string> contactPerson() const { return attributes::text(*this, "contactPerson"); }
    void setContactPerson(std::optional<std::string> value) {
        attributes::setText(*this, "contactPerson", std::move(value));
    }
    std::optional<std::string> contactPhone() const { return attributes::text(*this, "contactPhone"); }
    void setContactPhone(std::optional<std::string> value) {
        attributes::setText(*this, "contactPhone", std::move(value));
    }
    std::optional<std::string> country() const { return attributes::text(*this, "country"); }
    void setCountry(std::optional<std::string> value) { attributes::setText(*this, "country", std::move(value)); }
    std::optional<std::string> currency() const { return attributes::text(*this, "currency"); }
    void setCurrency(std::optional<std::string> value) { attributes::setText(*this, "currency", std::move(value)); }
    std::optional<double> elevatorCapacity() const { return attributes::decimal(*this, "elevatorCapacity"); }
    void setElevatorCapacity(std::optional<double> value) { attributes::setDecimal(*this, "elevatorCapacity", value); }
    // Zero is a value of its own, apart from none, so test has_value() and not the number. Inside
    // this class an unqualified floor(x) finds this member instead of the maths function; write
    // std::floor there.
    std::optional<std::int64_t> floor() const { return attributes::whole(*this, "floor"); }
    void setFloor(std::optional<std::int64_t> value) { attributes::setWhole(*this, "floor", value); }
    std::optional<double> floorLoad() const { return attributes::decimal(*this, "floorLoad"); }
    void setFloorLoad(std::optional<double> value) { attributes::setDecimal(*this, "floorLoad", value); }
    // Held as text, unlike rentNet or sellingPrice, so it cannot be compared or added up without
    // parsing it first.
    std::optional<std::string> grossPremium() const { return attributes::text(*this, "grossPremium"); }
    void setGrossPremium(std::optional<std::string> value) {
        attributes::setText(*this, "grossPremium", std::move(value));
    }
    std::optional<double> hallHeight() const { return attributes::decimal(*this, "hallHeight"); }
    void setHallHeight(std::optional<double> value) { attributes::setDecimal(*this, "hallHeight", value); }
    std::optional<double> lotSize() const { return attributes::decimal(*this, "lotSize"); }
    void setLotSize(std::optional<double> value) { attributes::setDecimal(*this, "lotSize", value); }
    // The numberOf... counts are optional so that a stored 0 stays apart from a count that is
    // absent; value_or(0) would merge the two.
    std::optional<std::int64_t> numberOfApartments() const { return attributes::whole(*this, "numberOfApartments"); }
    void setNumberOfApartments(std::optional<std::int64_t> value) {
        attributes::setWhole(*this, "numberOfApartments", value);
    }
    std::optional<std::int64_t> numberOfBathrooms() const { return attributes::whole(*this, "numberOfBathrooms"); }
    void setNumberOfBathrooms(std::optional<std::int64_t> value) {
        attributes::setWhole(*this, "numberOfBathrooms", value);
    }
    std::optional<std::int64_t> numberOfFloors() const { return attributes::whole(*this, "numberOfFloors"); }
    void setNumberOfFloors(std::optional<std::int64_t> value) { attributes::setWhole(*this, "numberOfFloors", value); }
    std::optional<std::int64_t> numberOfGuestToilets() const {
        return attributes::whole(*this, "numberOfGuestToilets");
    }
    void setNumberOfGuestToilets(std::optional<std::int64_t> value) {
        attributes::setWhole(*this, "numberOfGuestToilets", value);
    }
    std::optional<std::int64_t> numberOfShowers() const { return attributes::whole(*this, "numberOfShowers"); }
    void setNumberOfShowers(std::optional<std::int64_t> value) {
        attributes::setWhole(*this, "numberOfShowers", value);
    }
    std::optional<std::int64_t> numberOfToilets() const { return attributes::whole(*this, "numberOfToilets"); }
    void setNumberOfToilets(std::optional<std::int64_t> value) {
        attributes::setWhole(*this, "numberOfToilets", value);
    }
    std::optional<double> roomHeight() const { return attributes::decimal(*this, "roomHeight"); }
    void setRoomHeight(std::optional<double> value) { attributes::setDecimal(*this, "roomHeight", value); }
    std::optional<double> singleFloorSpace() const { return attributes::decimal(*this, "singleFloorSpace"); }
    void setSingleFloorSpace(std::optional<double> value) { attributes::setDecimal(*this, "singleFloorSpace", value); }
    std::optional<double> totalFloorSpace() const { return attributes::decimal(*this, "totalFloorSpace"); }
    void setTotalFloorSpace(std::optional<double> value) { attributes::setDecimal(*this, "totalFloorSpace", value); }
    // The raw number behind contactFormType(). It is returned unchecked: a stored 7 comes back as
    // 7 here, while the view reads it as flowFact. Use the view to choose a form, and this
    // accessor to see whether anything is stored.
    std::optional<std::int64_t> interestedFormType() const { return attributes::whole(*this, "interestedFormType"); }
    void setInterestedFormType(std::optional<std::int64_t> value) {
        attributes::setWhole(*this, "interestedFormType", value);
    }
    // The raw text behind topListingType(). It is kept in whatever spelling was written, so "top"
    // comes back as "top" here while the view reads it as the enumerator; comparing this text
    // directly would miss such variants.
    std::optional<std::string> listingType() const { return attributes::text(*this, "listingType"); }
    void setListingType(std::optional<std::string> value) {
        attributes::setText(*this, "listingType", std::move(value));
    }
    // A decimal, unlike the numberOf... counts, so half rooms such as 3.5 survive storing and
    // reading.
    std::optional<double> numberRooms() const { return attributes::decimal(*this, "numberRooms"); }
    void setNumberRooms(std::optional<double> value) { attributes::setDecimal(*this, "numberRooms", value); }
    std::optional<std::string> objectCategory() const { return attributes::text(*this, "objectCategory"); }
    void setObjectCategory(std::optional<std::string> value) {
        attributes::setText(*this, "objectCategory", std::move(value));
    }
    std::optional<std::string> secondaryObjectCategory() const {
        return attributes::text(*this, "secondaryObjectCategory");
    }
    void setSecondaryObjectCategory(std::optional<std::string> value) {
        attributes::setText(*this, "secondaryObjectCategory", std::move(value));
    }
    std::optional<std::string> objectReferenceDisplay() const {
        return attributes::text(*this, "objectReferenceDisplay");
    }
    void setObjectReferenceDisplay(std::optional<std::string> value) {
        attributes::setText(*this, "objectReferenceDisplay", std::move(value));
    }
    std::optional<foundation::URL> objectURL() const { return attributes::url(*this, "objectURL"); }
    void setObjectURL(const std::optional<foundation::URL>& value) { attributes::setURL(*this, "objectURL", value); }
    bool offersRemoteViewing() const { return attributes::flag(*this, "offersRemoteViewing"); }
    void setOffersRemoteViewing(bool value) { attributes::setFlag(*this, "offersRemoteViewing", value); }
    // The raw text behind offerType(). Since the view reads everything but "RENT" as buy, this
    // accessor is the way to tell a stored "BUY" from an absent or unknown text.
    std::optional<std::string> offerTypeValue() const { return attributes::text(*this, "offerTypeValue"); }
    void setOfferTypeValue(std::optional<std::string> value) {
        attributes::setText(*this, "offerTypeValue", std::move(value));
    }
    bool paused() const { return attributes::flag(*this, "paused"); }
    void setPaused(bool value) { attributes::setFlag(*this, "paused", value); }
    std::optional<std::string> priceUnit() const { return attributes::text(*this, "priceUnit"); }
    void setPriceUnit(std::optional<std::string> value) { attributes::setText(*this, "priceUnit", std::move(value)); }
    // The property..., agency... and unprefixed address attributes are stored under separate keys.
    // Writing propertyCityname leaves city and agencyCityname as they were, so code that changes
    // an address has to write each one it means to change.
    std::optional<std::string> propertyCityname() const { return attributes::text(*this, "propertyCityname"); }
    void setPropertyCityname(std::optional<std::string> value) {
        attributes::setText(*this, "propertyCityname", std::move(value));
    }
    std::optional<std::string> propertyStreet() const { return attributes::text(*this, "propertyStreet"); }
    void setPropertyStreet(std::optional<std::string> value) {
        attributes::setText(*this, "propertyStreet", std::move(value));
    }
    std::optional<std::string> propertyZIP() const { return attributes::text(*this, "propertyZIP"); }
    void setPropertyZIP(std::optional<std::string> value) {
        attributes::setText(*this, "propertyZIP", std::move(value));
    }
    std::optional<std::int64_t> rentExtra() const { return attributes::whole(*this, "rentExtra"); }
    void setRentExtra(std::optional<std::int64_t> value) { attributes::setWhole(*this, "rentExtra", value); }
    // A bare whole number. The class does not combine it with rentExtra, nor tie it to currency or
    // priceUnit, which are stored apart; a caller that changes one has to keep the others in step.
    std::optional<std::int64_t> rentNet() const { return attributes::whole(*this, "rentNet"); }
    void setRentNet(std::optional<std::int64_t> value) { attributes::setWhole(*this, "rentNet", value); }
    std::optional<foundation::Date> receivedAsNotificationAt() const {
        return attributes::date(*this, "receivedAsNotificationAt");
    }
    void setReceivedAsNotificationAt(std::optional<foundation::Date> value) {
        attributes::setDate(*this, "receivedAsNotificationAt", value);
    }
    std::optional<double> score() const { return attributes::decimal(*this, "score"); }
    void setScore(std::optional<double> value) { attributes::setDecimal(*this, "score", value); }
    std::optional<std::int64_t> sellingPrice() const { return attributes::whole(*this, "sellingPrice"); }
    void setSellingPrice(std::optional<std::int64_t> value) { attributes::setWhole(*this, "sellingPrice", value); }
    std::optional<std::string> street() const { return attributes::text(*this, "street"); }
    void setStreet(std::optional<std::string> value) { attributes::setText(*this, "street", std::move(value)); }
    std::optional<double> surfaceLiving() const { return attributes::decimal(*this, "surfaceLiving"); }
    void setSurfaceLiving(std::optional<double> value) { attributes::setDecimal(*this, "surfaceLiving", value); }
    std::optional<std::string> title() const { return attributes::text(*this, "title"); }
    void setTitle(std::optional<std::string> value) { attributes::setText(*this, "title", std::move(value)); }
    std::optional<std::string> viewingNote() const { return attributes::text(*this, "viewingNote"); }
    void setViewingNote(std::optional<std::string> value) {
        attributes::setText(*this, "viewingNote", std::move(value));
    }
    std::optional<std::string> viewingPerson() const { return attributes::text(*this, "viewingPerson"); }
    void setViewingPerson(std::optional<std::string> value) {
        attributes::setText(*this, "viewingPerson", std::move(value));
    }
    std::optional<std::string> viewingPhone() const { return attributes::text(*this, "viewingPhone"); }
    void setViewingPhone(std::optional<std::string> value) {
        attributes::setText(*this, "viewingPhone", std::move(value));
    }
    std::optional<std::int64_t> yearBuilt() const { return attributes::whole(*this, "yearBuilt"); }
    void setYearBuilt(std::optional<std::int64_t> value) { attributes::setWhole(*this, "yearBuilt", value); }
    std::optional<std::int64_t> yearRenovated() const { return attributes::whole(*this, "yearRenovated"); }
    void setYearRenovated(std::optional<std::int64_t> value) { attributes::setWhole(*this, "yearRenovated", value); }
    std::optional<foundation::URL> youtubeUrl() const { return attributes::url(*this, "youtubeUrl"); }
    void setYoutubeUrl(const std::optional<foundation::URL>& value) { attributes::setURL(*this, "youtubeUrl", value); }
    std::optional<std::string> zip() const { return attributes::text(*this, "zip"); }
    void setZip(std::optional<std::string> value) { attributes::setText(*this, "zip", std::move(value)); }
    bool isFavourited() const { return attributes::flag(*this, "isFavourited"); }
    // Writing true stamps favouritedDate when there is none and keeps an existing date; writing
    // false clears it. Taking a listing off the watchlist and putting it back therefore gives it a
    // new date, while writing true twice does not.
    void setIsFavourited(bool value) { attributes::setFlag(*this, "isFavourited", value); }
    bool isContacted() const { return attributes::flag(*this, "isContacted"); }
    // Normally written by the bookkeeping for the contact type. A direct write leaves
    // contactedTypeRaw as it is, moves the listing to the other watchlist section, and lasts until
    // the contact type is next written.
    void setIsContacted(bool value) { attributes::setFlag(*this, "isContacted", value); }
    bool isContactedMultipleTimes() const { return attributes::flag(*this, "isContactedMultipleTimes"); }
    // Also derived: each write of the contact type sets it to whether contactedTime was present
    // before that write, so a value set by hand is replaced then.
    void setIsContactedMultipleTimes(bool value) { attributes::setFlag(*this, "isContactedMultipleTimes", value); }
    std::optional<foundation::Date> contactedTime() const { return attributes::date(*this, "contactedTime"); }
    // The next write of the contact type replaces this date with the current time. To restore a
    // saved contact, write the type first and the date after it. Clearing the date makes the
    // following contact count as the first again.
    void setContactedTime(std::optional<foundation::Date> value) { attributes::setDate(*this, "contactedTime", value); }
    std::optional<foundation::Date> favouritedDate() const { return attributes::date(*this, "favouritedDate"); }
    // A date written before isFavourited is set to true is kept, and one written afterwards
    // replaces the stamped date, so either order restores a saved watchlist entry. Writing
    // isFavourited as false removes the date.
    void setFavouritedDate(std::optional<foundation::Date> value) {
        attributes::setDate(*this, "favouritedDate", value);
    }
    bool hasSeen() const { return attributes::flag(*this, "hasSeen"); }
    // Has no bookkeeping behind it: seeing a listing changes neither the watchlist nor the contact
    // state.
    void setHasSeen(bool value) { attributes::setFlag(*this, "hasSeen", value); }
    /// When the listing data was written; the reference date when it never was.
    foundation::Date timestamp() const;
    // Takes a plain Date, so this setter cannot clear the attribute once it is written.
    void setTimestamp(foundation::Date value) { attributes::setDate(*this, "timestamp", value); }
    // An absent number reads as 0, which is also the number of none, so the two look alike here.
    // Other numbers come back unchecked; contactedType() does the range check.
    std::int64_t contactedTypeRaw() const { return attributes::whole(*this, "contactedTypeRaw").value_or(0); }
    // Runs the same bookkeeping as setContactedType, but accepts numbers outside the enumeration.
    // A 7 is stored as 7, yet contactedType() reads it as none, so isContacted becomes false.
    void setContactedTypeRaw(std::int64_t value) { attributes::setWhole(*this, "contactedTypeRaw", value); }
    /// The stored feature texts; none when never written.
    std::optional<std::vector<std::string>> featuresLabel() const;
    // None stores a null and an empty vector stores an empty list, and featuresLabel() gives the
    // same difference back.
    void setFeaturesLabel(const std::optional<std::vector<std::string>>& value);
    /// None when never written or unreadable.
    std::optional<std::vector<std::shared_ptr<const QMDEAttachment>>> attachmentsArray() const;
    // Taken by value and moved into the stored list, so a caller can move its vector in. Null
    // pointers in it are left out, which can make the stored list shorter than the one given.
    void setAttachmentsArray(std::optional<std::vector<std::shared_ptr<const QMDEAttachment>>> value);
    // Follows the rules of attachmentsArray(): none when no list can be read, and elements that
    // are not pictures are skipped. images() turns none into an empty list.
    std::optional<std::vector<std::shared_ptr<const QMDEListingPicture>>> imagesArray() const;
    void setImagesArray(std::optional<std::vector<std::shared_ptr<const QMDEListingPicture>>> value);
    std::shared_ptr<const corelocation::CLLocation> geoCLLocation() const;
    // The location is shared as const, so a position is changed by setting a new object and not by
    // editing the one read. A null pointer stores a null.
    void setGeoCLLocation(const std::shared_ptr<const corelocation::CLLocation>& value);
    /// The stored alerts whose results hold this listing (in no defined order).
    std::vector<std::shared_ptr<QMDESNSSubscription>> subscription() const;

    // ---- typed views ----
    /// "RENT" in any case is rent; anything else, absent included, is buy.
    ListingOfferType offerType() const;
    // Stores the upper-case text whatever spelling was there before, so a record holding "rent"
    // holds "RENT" after the same type is written back.
    void setOfferType(ListingOfferType type);
    /// 0 to 2 as stored; anything else reads as none. Writing runs the bookkeeping.
    ListingContactedType contactedType() const;
    // Call it once per actual contact, not to refresh the state. With no contactedTime stored, the
    // first mail sets isContacted and leaves isContactedMultipleTimes false; a second call, even
    // with the same type, sets it to true and moves contactedTime on.
    void setContactedType(ListingContactedType type);
    /// The stored texts that name a feature exactly, in order, repeats kept.
    std::vector<QMDEListingFeature> features() const;
    // Replaces the whole stored list, including texts that features() skipped as unknown. To keep
    // those, edit featuresLabel instead.
    void setFeatures(const std::vector<QMDEListingFeature>& features);
    /// The first attachment of kind movie, document; none when there is none.
    std::shared_ptr<const QMDEAttachment> movieAttachment() const;
    // Reads and converts the attachment list on each call, as movieAttachment does; a caller that
    // needs several kinds can fetch attachments() once. Check the pointer before use.
    std::shared_ptr<const QMDEAttachment> documentAttachment() const;
    /// removedAt is present.
    bool isOffline() const;
    /// An empty list when none is stored.
    std::vector<std::shared_ptr<const QMDEAttachment>> attachments() const;
    // Always stores a list, even for an empty vector, so attachmentsArray() then returns an empty
    // list and not none. Use setAttachmentsArray to store none.
    void setAttachments(const std::vector<std::shared_ptr<const QMDEAttachment>>& attachments);
    /// The URL of the first virtual-tour attachment (later ones are not consulted).
    std::optional<foundation::URL> virtualTourUrl() const;
    /// Empty when linked to no alert.
    std::vector<std::shared_ptr<QMDESNSSubscription>> subscriptions() const;
    // Replaces the links and does not add to them: to add one alert, pass the present
    // subscriptions() together with the new one. The order given is not kept.
    void setSubscriptions(const std::vector<std::shared_ptr<QMDESNSSubscription>>& subscriptions);
    std::vector<std::shared_ptr<const QMDEListingPicture>> images() const;
    // Copies the vector's pointers, not the pictures. setImagesArray can take a moved list and
    // spares that copy.
    void setImages(const std::vector<std::shared_ptr<const QMDEListingPicture>>& images);
    /// Below 5 as stored; absent or anything else reads as flowFact.
    QMDEContactFormType contactFormType() const;
    // Stores the enumerator's number, 0 to 4, so after writing flowFact interestedFormType() is 0
    // and no longer none.
    void setContactFormType(QMDEContactFormType type);
    /// "TOP", "PREMIUM", "BASIC" in any case; anything else reads as standard.
    QMDETopListingType topListingType() const;
    // Writing standard stores the text "STANDARD" and does not clear the attribute, though
    // topListingType() gives the same answer for both.
    void setTopListingType(QMDETopListingType type);
    /// The watchlist section title: "watchlist.sectionHeader.contacted" or
    /// "watchlist.sectionHeader.notContacted", localised.
    std::string contactedSectionName() const;

    /// After every write: the contact and watchlist bookkeeping for "contactedTypeRaw" and
    /// "isFavourited".
    void didChangeValueForKey(const std::string& key) override;
};

/// Stores the listing's CLLocation; the object model names it by this class name.
class CLLocationValueTransformer : public coredata::NSSecureUnarchiveFromDataTransformer {
public:
    /// Registers CLLocation with the keyed archiver.
    CLLocationValueTransformer();
    /// Exactly CLLocation.
    std::vector<foundation::ArchiveClass> allowedTopLevelClasses() const override;
};

}  // namespace quelmodal

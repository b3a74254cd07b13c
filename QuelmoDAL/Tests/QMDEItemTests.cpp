/*
 * Checks the listing record: typed properties over raw stored values, shortcuts into its
 * attachments, the bookkeeping that runs when it changes, and what survives a store file. The
 * first test writes raw values and reads them through the typed side, then goes the other way. The
 * bookkeeping test depends on the manual clock, because the record stamps its dates itself. Each
 * test opens its own store, and objects reached after a reopen come from the new one.
 */
#include <gtest/gtest.h>

#include "Platform/CoreLocation/CLLocation.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESNSSubscription.hpp"
#include "QuelmoDAL/Tests/EntityTestSupport.hpp"
#include "TestSupport/Harness.hpp"

namespace {

using namespace entitytest;
using foundation::Date;
using foundation::Value;
using quelmodal::ListingContactedType;
using quelmodal::ListingOfferType;
using quelmodal::QMDEAttachment;
using quelmodal::QMDEContactFormType;
using quelmodal::QMDEItem;
using quelmodal::QMDEListingFeature;
using quelmodal::QMDETopListingType;
using Kind = QMDEAttachment::AttachmentType;

// Reading is tolerant and falls back to a default for unknown or absent values, while writing uses
// one fixed form. A setter can therefore change the spelling of a stored value without changing
// its meaning.
TEST(QMDEItem, TypedViewsReadTheirStoredFormsWithDefaults) {
    auto store = openStore();
    auto item = insert<QMDEItem>(*store);

    // Only "rent", in any letter case, means rent; everything else, including an absent value,
    // means buy. Spaces are not trimmed, so "RENT " counts as buy.
    const std::vector<std::pair<std::optional<std::string>, ListingOfferType>> offers = {
        {"rent", ListingOfferType::rent},     {"RENT", ListingOfferType::rent}, {"Rent", ListingOfferType::rent},
        {"RENT ", ListingOfferType::buy},     {"SALE", ListingOfferType::buy},  {"BUY", ListingOfferType::buy},
        {std::nullopt, ListingOfferType::buy}};
    for (const auto& [stored, expected] : offers) {
        item->setOfferTypeValue(stored);
        EXPECT_EQ(item->offerType(), expected) << stored.value_or("<absent>");
    }
    item->setOfferType(ListingOfferType::rent);
    EXPECT_EQ(item->offerTypeValue(), "RENT");
    item->setOfferType(ListingOfferType::buy);
    EXPECT_EQ(item->offerTypeValue(), "BUY");

    // Letter case is ignored here too, and an unknown level such as "gold" falls back to standard.
    const std::vector<std::pair<std::optional<std::string>, QMDETopListingType>> levels = {
        {"premium", QMDETopListingType::premium}, {"TOP", QMDETopListingType::top},
        {"Basic", QMDETopListingType::basic},     {"STANDARD", QMDETopListingType::standard},
        {"gold", QMDETopListingType::standard},   {std::nullopt, QMDETopListingType::standard},
        // Beyond ASCII the comparison still folds case as Unicode does (the long s folds to "s").
        {"BA\u017FIC", QMDETopListingType::basic}};
    for (const auto& [stored, expected] : levels) {
        item->setListingType(stored);
        EXPECT_EQ(item->topListingType(), expected) << stored.value_or("<absent>");
    }
    item->setTopListingType(QMDETopListingType::standard);
    EXPECT_EQ(item->listingType(), "STANDARD");
    item->setTopListingType(QMDETopListingType::premium);
    EXPECT_EQ(item->listingType(), "PREMIUM");

    // 3 and -1 lie outside the known values and read as none.
    const std::vector<std::pair<std::int64_t, ListingContactedType>> contacts = {{0, ListingContactedType::none},
                                                                                 {1, ListingContactedType::call},
                                                                                 {2, ListingContactedType::mail},
                                                                                 {3, ListingContactedType::none},
                                                                                 {-1, ListingContactedType::none}};
    for (const auto& [stored, expected] : contacts) {
        item->setContactedTypeRaw(stored);
        EXPECT_EQ(item->contactedType(), expected) << stored;
    }

    // Absent, negative and too large values all read as flowFact, the kind stored as 0.
    const std::vector<std::pair<std::optional<std::int64_t>, QMDEContactFormType>> forms = {
        {std::nullopt, QMDEContactFormType::flowFact}, {5, QMDEContactFormType::flowFact},
        {-2, QMDEContactFormType::flowFact},           {0, QMDEContactFormType::flowFact},
        {2, QMDEContactFormType::noAddress},           {4, QMDEContactFormType::maxi}};
    for (const auto& [stored, expected] : forms) {
        // The 99 in the message below only marks the absent case and is never stored.
        item->setInterestedFormType(stored);
        EXPECT_EQ(item->contactFormType(), expected) << stored.value_or(99);
    }
    item->setContactFormType(QMDEContactFormType::withAddress);
    EXPECT_EQ(item->interestedFormType(), 3);

    EXPECT_TRUE(item->features().empty()) << "never written";
    // Four labels give three features: the unknown "sauna" is dropped, while the repeated
    // "balcony" and the order are kept.
    item->setFeaturesLabel(std::vector<std::string>{"balcony", "sauna", "balcony", "lakeView"});
    EXPECT_EQ(item->features(),
              (std::vector{QMDEListingFeature::balcony, QMDEListingFeature::balcony, QMDEListingFeature::lakeView}));
    item->setFeaturesLabel(std::vector<std::string>{"Elevator", "Balcony"});
    EXPECT_TRUE(item->features().empty()) << "matching is case-sensitive";
    item->setFeatures({QMDEListingFeature::petsAllowed, QMDEListingFeature::underRoof});
    EXPECT_EQ(item->featuresLabel(), (std::vector<std::string>{"petsAllowed", "underRoof"}));
    item->setFeatures({});
    EXPECT_EQ(item->featuresLabel(), std::vector<std::string>{}) << "an empty list is stored, not absent";

    // Being offline is derived from the removal date: any date set means offline, whatever its
    // value.
    EXPECT_FALSE(item->isOffline());
    item->setRemovedAt(Date(100));
    EXPECT_TRUE(item->isOffline());
    EXPECT_TRUE(item->subscriptions().empty());
    EXPECT_TRUE(item->images().empty());
    EXPECT_EQ(item->timestamp(), Date()) << "a record the mapper has not filled";
}

TEST(QMDEItem, AttachmentShortcutsTakeTheFirstOfTheirKind) {
    auto store = openStore();
    auto item = insert<QMDEItem>(*store);
    // An absent address becomes an attachment without URL, which the tour check below needs.
    auto make = [](std::optional<std::string> address, const char* title, Kind kind) {
        return std::make_shared<const QMDEAttachment>(address ? std::optional(url(*address)) : std::nullopt,
                                                      std::string(title), kind);
    };
    item->setAttachments({make("https://m.example.test/1", "movie 1", Kind::movie),
                          make("https://d.example.test/", "document", Kind::document),
                          make("https://m.example.test/2", "movie 2", Kind::movie),
                          make(std::nullopt, "tour without address", Kind::virtualTour),
                          make("https://t.example.test/", "second tour", Kind::virtualTour)});
    ASSERT_TRUE(item->movieAttachment());
    EXPECT_EQ(item->movieAttachment()->title(), "movie 1");
    EXPECT_EQ(item->documentAttachment()->title(), "document");
    // The first tour is chosen by kind alone, before its address is looked at. Since that one has
    // none, the result is empty although a later tour has an address.
    EXPECT_EQ(item->virtualTourUrl(), std::nullopt) << "later tours are not consulted";

    // Replacing the list also changes the shortcuts: movie and document are gone, so nothing from
    // the former list is kept.
    item->setAttachments({make("https://t.example.test/", "tour", Kind::virtualTour)});
    EXPECT_EQ(item->virtualTourUrl()->absoluteString(), "https://t.example.test/");
    EXPECT_FALSE(item->movieAttachment());
    EXPECT_FALSE(item->documentAttachment());
}

// Setting the contact type puts the record on the watchlist, stamps the contact time and updates
// the contact flags. Setting the watchlist flag keeps its date in step. The clock moves between
// steps, so each expected date points to one particular change.
TEST(QMDEItem, ChangeHookKeepsWatchlistAndContactBookkeepingOnTheClock) {
    // Installed before the first date is taken, so the test and the record read the same clock.
    auto& clock = quelmo::test::useManualClock();
    auto store = openStore();
    auto offList = insert<QMDEItem>(*store);
    const Date first = Date::now();

    // One assignment on a fresh record sets the watchlist flag, its date, the contact time and the
    // contacted flag. There was no earlier contact, so the flag for multiple contacts stays off.
    offList->setContactedType(ListingContactedType::mail);
    EXPECT_TRUE(offList->isFavourited());
    EXPECT_EQ(offList->favouritedDate(), first);
    EXPECT_EQ(offList->contactedTime(), first);
    EXPECT_TRUE(offList->isContacted());
    EXPECT_FALSE(offList->isContactedMultipleTimes());

    clock.advance(60);
    offList->setContactedType(ListingContactedType::mail);  // the same value counts as another contact
    // The record was already contacted when the type was set again, and that is what turns this
    // flag on.
    EXPECT_TRUE(offList->isContactedMultipleTimes());
    EXPECT_EQ(offList->contactedTime(), first.addingTimeInterval(60));
    EXPECT_EQ(offList->favouritedDate(), first) << "the watchlist date stays";

    auto onList = insert<QMDEItem>(*store);
    onList->setIsFavourited(true);
    const Date listed = Date::now();
    clock.advance(30);
    // The record has been on the watchlist for 30 s, so only the contact time takes the present
    // moment; the watchlist date stays at the earlier one.
    onList->setContactedType(ListingContactedType::call);
    EXPECT_TRUE(onList->isFavourited());
    EXPECT_EQ(onList->favouritedDate(), listed);
    EXPECT_TRUE(onList->isContacted());
    EXPECT_EQ(onList->contactedTime(), Date::now());

    // Clearing the contact type keeps the watchlist flag but counts the earlier contact.
    onList->setContactedType(ListingContactedType::none);
    EXPECT_TRUE(onList->isFavourited());
    EXPECT_FALSE(onList->isContacted());
    EXPECT_TRUE(onList->isContactedMultipleTimes());

    auto favourite = insert<QMDEItem>(*store);
    favourite->setIsFavourited(true);
    const Date put = Date::now();
    clock.advance(10);
    // Setting true again 10 s later does not renew the date. Only taking the record off the list
    // clears it, and the next true then stamps a new one.
    favourite->setIsFavourited(true);
    EXPECT_EQ(favourite->favouritedDate(), put) << "an existing date is kept";
    favourite->setIsFavourited(false);
    EXPECT_EQ(favourite->favouritedDate(), std::nullopt);
    clock.advance(10);
    favourite->setIsFavourited(true);
    EXPECT_EQ(favourite->favouritedDate(), Date::now());

    // Cleared on a record off the watchlist: false is written again, which clears the date.
    auto cleared = insert<QMDEItem>(*store);
    // The primitive setter bypasses the change hook. This gives a record off the watchlist a date,
    // a state that the ordinary setter would not leave behind.
    cleared->setPrimitiveValueForKey(Value(Date(5)), "favouritedDate");
    cleared->setContactedType(ListingContactedType::none);
    EXPECT_FALSE(cleared->isFavourited());
    EXPECT_EQ(cleared->favouritedDate(), std::nullopt);
    EXPECT_FALSE(cleared->isContactedMultipleTimes());
    // The contact time is stamped even when the type is set to none.
    EXPECT_EQ(cleared->contactedTime(), Date::now());

    // Other attributes run nothing.
    auto other = insert<QMDEItem>(*store);
    other->setHasSeen(true);
    EXPECT_EQ(other->contactedTime(), std::nullopt);
    EXPECT_FALSE(other->isFavourited());
}

// Saves a listing with a full location and a linked alert, then follows the link from both ends in
// the reopened store. The location is archived through a value transformer, so its single fields
// are compared.
TEST(QMDEItem, LocationAndAlertLinksSurviveTheStoreFile) {
    auto store = openStore();
    auto item = insert<QMDEItem>(*store);
    item->setAdvID("42");
    item->setSellingPrice(2500);
    item->setNumberRooms(3.5);
    item->setObjectURL(url("https://www.example.test/42"));
    item->setGeoCLLocation(
        std::make_shared<corelocation::CLLocation>(corelocation::CLLocationCoordinate2DMake(47.3769, 8.5417), 408, 5, 3,
                                                   90, 1.5, Date(1000), corelocation::CLFloor{2}));
    auto alert = insert<quelmodal::QMDESNSSubscription>(*store);
    alert->setName("Zurich flats");
    // Only the listing's side of the link is set. The alert's own list of items is checked after
    // reopening, which shows that the store maintains the other side.
    item->setSubscriptions({alert});

    store = saveAndReopen(store);
    auto record = onlyOf<QMDEItem>(*store);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->sellingPrice(), 2500);
    EXPECT_EQ(record->numberRooms(), 3.5);
    EXPECT_EQ(record->objectURL()->absoluteString(), "https://www.example.test/42");
    auto location = record->geoCLLocation();
    ASSERT_TRUE(location);
    EXPECT_EQ(location->coordinate().latitude, 47.3769);
    EXPECT_EQ(location->coordinate().longitude, 8.5417);
    EXPECT_EQ(location->altitude(), 408);
    EXPECT_EQ(location->timestamp(), Date(1000));
    EXPECT_EQ(location->floor(), corelocation::CLFloor{2});
    ASSERT_EQ(record->subscriptions().size(), 1u);
    EXPECT_EQ(record->subscriptions().front()->name(), "Zurich flats");
    ASSERT_EQ(record->subscriptions().front()->itemsArray().size(), 1u);
    // Compares the pointers, so the alert has to lead back to the same object in memory and not to
    // a second copy of the listing.
    EXPECT_EQ(record->subscriptions().front()->itemsArray().front(), record);

    record->setSubscriptions({});
    EXPECT_TRUE(record->subscriptions().empty());

    // The location transformer reads back exactly a CLLocation.
    quelmodal::CLLocationValueTransformer transformer;
    // A text that looks like coordinates is not converted into a location; it ends as null after
    // both directions.
    EXPECT_TRUE(transformer.reverseTransformedValue(transformer.transformedValue(Value("47.1,8.2"))).isNull());
    // Valid archived data that holds a location. The picture transformer must reject it for its
    // content, not because the bytes cannot be read.
    auto stored = transformer.transformedValue(record->valueForKey("geoCLLocation"));
    ASSERT_TRUE(stored.isData());
    quelmodal::QMDEListingPictureValueTransformer pictures;
    EXPECT_TRUE(pictures.reverseTransformedValue(stored).isNull()) << "a location is no picture list";
}

// The title is worked out on each read and not stored: after the language changes, the same
// untouched record answers in German.
TEST(QMDEItem, WatchlistSectionTitleFollowsTheContactFlagAndLanguage) {
    foundation::Locale::setPreferredLanguages(std::vector<std::string>{"en"});
    auto store = openStore();
    auto item = insert<QMDEItem>(*store);
    EXPECT_EQ(item->contactedSectionName(), "Not contacted yet");
    item->setIsContacted(true);
    EXPECT_EQ(item->contactedSectionName(), "Contacted");
    foundation::Locale::setPreferredLanguages(std::vector<std::string>{"de-CH"});
    EXPECT_EQ(item->contactedSectionName(), "Kontaktiert");
}

}  // namespace

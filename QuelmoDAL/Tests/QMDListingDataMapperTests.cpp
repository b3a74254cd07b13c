/*
 * Runs listing documents through the mapper and checks the records that come out. Documents are
 * built as JSON, decoded into a response and then converted, either as a list page or as a detail
 * that uses the first entry. Records are matched by listing id, so many tests convert the same id
 * repeatedly to see which columns are overwritten, cleared or kept. List pages can also be
 * prepared on another thread, without a context, and moved into records later on the thread that
 * owns them. The last tests cover tiers, phones and failed decoding.
 */
#include <gtest/gtest.h>

#include <thread>

#include "QuelmoDAL/Classes/Entities/QMDListingDataMapper.hpp"
#include "QuelmoDAL/Tests/EntityTestSupport.hpp"
#include "QuelmoDAL/Tests/ListingDocumentTestSupport.hpp"

namespace {

using namespace entitytest;
using namespace listingdocumenttest;
using quelmodal::QMDEItem;
using quelmodal::QMDListingDataMapper;
using quelmodal::QMDTCharacteristics;
using Kind = quelmodal::QMDEAttachment::AttachmentType;

// A document that does not decode marks the test as failed but still returns an empty response, so
// the calling code goes on without reading a missing value.
quelmodal::ListingsResponse document(std::initializer_list<json> entries) {
    auto decoded = decodeDocument(documentOf(entries));
    EXPECT_TRUE(decoded.ok()) << (decoded ? "" : decoded.error()->localizedDescription());
    return decoded ? decoded.value() : quelmodal::ListingsResponse{};
}

// Keeps the order that features() returns, so comparing these texts also checks the order.
std::vector<std::string> featureTexts(const std::optional<QMDTCharacteristics>& characteristics) {
    std::vector<std::string> texts;
    for (auto feature : QMDListingDataMapper::features(characteristics))
        texts.emplace_back(quelmodal::rawValue(feature));
    return texts;
}

TEST(ListingFeatureMapping, FlagsGiveTheirFeaturesInDeclarationOrder) {
    // Absent characteristics and characteristics without any flag both give an empty list.
    EXPECT_TRUE(featureTexts(std::nullopt).empty());
    EXPECT_TRUE(featureTexts(QMDTCharacteristics{}).empty());

    json all = json::object();
    for (const char* flag : {"arePetsAllowed",
                             "hasBalcony",
                             "hasGardenShed",
                             "hasCellar",
                             "hasAttic",
                             "hasStoreRoom",
                             "hasDishwasher",
                             "hasSteamer",
                             "hasWashingMachine",
                             "hasTumbleDryer",
                             "hasCableTv",
                             "hasFireplace",
                             "hasNiceView",
                             "hasLakeView",
                             "hasMountainView",
                             "onHillsideSouth",
                             "isSmokingAllowed",
                             "isWheelchairAccessible",
                             "isQuiet",
                             "isChildFriendly",
                             "hasPlayground",
                             "hasParking",
                             "hasGarage",
                             "hasDoubleGarage",
                             "hasGarageUnderground",
                             "hasChargingStation",
                             "hasElevator",
                             "hasSwimmingPool",
                             "hasBuildingLawRestrictions",
                             "hasConnectedBuildingLand",
                             "isNewBuilding",
                             "isRefurbished",
                             "isPartiallyRefurbished",
                             "isOldBuilding",
                             "isMinergieGeneral",
                             "hasTiledStove",
                             "isCornerHouse",
                             "isMiddleHouse",
                             "hasFlatSharingCommunity",
                             "isGroundFloorRaised",
                             "hasPowerSupply",
                             "hasWaterSupply",
                             "hasGasSupply",
                             "hasSewageSupply",
                             "hasRamp",
                             "hasLiftingPlatform",
                             "isUnderRoof"})
        all[flag] = true;
    auto every = decodeJSON<QMDTCharacteristics>(all);
    ASSERT_TRUE(every.ok());
    std::vector<std::string> expected;
    // The expectation follows the library's own feature list, so a reordering there is followed
    // here. minergieCertified is left out because none of the flags yields it, not even with all
    // of them set; the 47 flags above give 47 features.
    for (auto feature : quelmodal::allListingFeatures()) {
        if (feature != quelmodal::QMDEListingFeature::minergieCertified)
            expected.emplace_back(quelmodal::rawValue(feature));
    }
    EXPECT_EQ(featureTexts(every.value()), expected);
    EXPECT_EQ(expected.size(), 47u);

    // A false flag gives nothing, and neither do plain numbers such as livingSpace. The raw texts
    // are not the flag names: hasGarageUnderground gives undergroundGarage. In the third row
    // elevator stands first in the JSON, yet balcony comes first in the result, as in the
    // declaration.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {R"({"isMinergieGeneral": true})", {"minergieGeneral"}},
        {R"({"hasDishwasher": true, "hasGarageUnderground": true, "hasCellar": false})",
         {"diswasher", "undergroundGarage"}},
        {R"({"hasElevator": true, "hasBalcony": true})", {"balcony", "elevator"}},
        {R"({"livingSpace": 80, "numberOfRooms": 3.5, "yearBuilt": 1990})", {}},
    };
    for (const auto& [text, features] : cases) {
        auto characteristics = decodeJSON<QMDTCharacteristics>(text);
        ASSERT_TRUE(characteristics.ok()) << text;
        EXPECT_EQ(featureTexts(characteristics.value()), features) << text;
    }
}

TEST(ListingDataMapper, FindsOrInsertsOneRecordPerListingId) {
    auto store = openStore();
    QMDListingDataMapper mapper(store->managedObjectContext());

    // An empty document and no document at all both succeed with an empty result and insert
    // nothing.
    auto empty = mapper.convertItems(document({}), std::nullopt);
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty.value().empty());
    auto none = mapper.convert(std::nullopt, std::nullopt);
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none.value().empty());
    EXPECT_TRUE(fetchAllOf<QMDEItem>(*store).empty());

    const auto twoListings = document({entryOf(soundListing("1")), entryOf(soundListing("2"))});
    auto first = mapper.convertItems(twoListings, std::nullopt);
    ASSERT_TRUE(first.ok());
    ASSERT_EQ(first.value().size(), 2u);
    // These two flags are not part of the listing document. A second conversion must leave them
    // alone, or a refresh would wipe the user's marks.
    first.value()[0]->setIsFavourited(true);
    first.value()[1]->setIsContacted(true);
    // Once saved, the second conversion has to find the records in the store and not just among
    // fresh inserts.
    store->saveData();
    auto second = mapper.convertItems(twoListings, std::nullopt);
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second.value(), first.value()) << "matched by advID, not inserted again";
    EXPECT_TRUE(second.value()[0]->isFavourited());
    EXPECT_TRUE(second.value()[1]->isContacted());

    // A repeated, not yet stored id fills one record; the later entry wins.
    json later = soundListing("7");
    later["localization"]["de"]["text"]["title"] = "Later";
    auto repeated = mapper.convertItems(document({entryOf(soundListing("7")), entryOf(later)}), std::nullopt);
    ASSERT_TRUE(repeated.ok());
    // The result has one element per entry, so the same record appears twice; callers cannot take
    // the number of results for the number of records.
    ASSERT_EQ(repeated.value().size(), 2u);
    EXPECT_EQ(repeated.value()[0], repeated.value()[1]);
    EXPECT_EQ(repeated.value()[0]->title(), "Later");

    // The detail conversion takes the first entry only, and finds the listed record.
    auto detail = mapper.convert(document({entryOf(soundListing("2")), entryOf(soundListing("9"))}), std::nullopt);
    ASSERT_TRUE(detail.ok());
    ASSERT_EQ(detail.value().size(), 1u);
    // Listing 2 is found again, and 9 is neither returned nor inserted because it is the second
    // entry.
    EXPECT_EQ(detail.value()[0], first.value()[1]);
    EXPECT_TRUE(mapper.response().has_value());
    // The three records are 1, 2 and 7.
    EXPECT_EQ(fetchAllOf<QMDEItem>(*store).size(), 3u);
}

TEST(ListingDataMapper, ListWritesPreparedOnAnotherThreadMoveIntoTheRecords) {
    auto store = openStore();
    QMDListingDataMapper mapper(store->managedObjectContext());
    json old = soundListing("1");
    old["localization"]["de"]["text"]["title"] = "Old";
    auto stored = mapper.convertItems(document({entryOf(old)}), std::nullopt);
    ASSERT_TRUE(stored.ok() && stored.value().size() == 1);
    store->saveData();
    // Taking the spares here empties the mapper, so the count further down covers the next
    // conversion alone.
    EXPECT_EQ(mapper.takeSpareValues().size(), 1u) << "every conversion leaves its values";

    json renamed = soundListing("1");
    renamed["localization"]["de"]["text"]["title"] = "New";
    const auto page = document({entryOf(renamed), entryOf(soundListing("2"))});
    quelmodal::PreparedListItems prepared;
    // The entity is read on this thread while the lambda is built, so the worker sees just the
    // page and the entity, never the mapper or its context. The join must come before `prepared`
    // is read, since nothing else synchronises the two threads.
    std::thread([&, entity = mapper.itemEntity()] { prepared = QMDListingDataMapper::prepareListItems(page, entity); })
        .join();
    ASSERT_EQ(prepared.entries.size(), 2u);
    EXPECT_FALSE(prepared.entries[0].values->managedObjectContext()) << "written in no context";
    EXPECT_TRUE(fetchAllOf<QMDEItem>(*store).size() == 1) << "preparing touches no record";

    // The values move out of `prepared` into the records, which is why its entries are empty
    // afterwards and the page cannot be mapped a second time.
    auto items = mapper.convertItems(prepared, std::nullopt);
    ASSERT_TRUE(items.ok());
    ASSERT_EQ(items.value().size(), 2u);
    // The stored record 1 is updated in place, while 2 becomes a new record.
    EXPECT_EQ(items.value()[0], stored.value()[0]);
    EXPECT_EQ(items.value()[0]->title(), "New");
    EXPECT_EQ(items.value()[1]->advID(), "2");
    EXPECT_FALSE(prepared.entries[0].values) << "the replaced values left the page";

    // They wait, with the values the records held, for the next writes to use their storage;
    // a hit written into a spare gives the record what a new object would, nothing of the old.
    auto spares = mapper.takeSpareValues();
    // Each of the two entries swapped its prepared values for those its record held. The first
    // spare therefore still carries the title Old.
    ASSERT_EQ(spares.size(), 2u);
    EXPECT_EQ(spares[0]->title(), "Old");
    EXPECT_TRUE(mapper.takeSpareValues().empty()) << "taken once";
    json untitled = soundListing("1");
    // Without a text block the hit has no title. A spare reused for it must lose its Old title,
    // since a leftover value would end up in the record.
    untitled["localization"]["de"].erase("text");
    const auto next = document({entryOf(untitled)});
    // The old values go in as the third member, from which the writer can take objects to reuse in
    // place of creating new ones.
    quelmodal::PreparedListItems reused{mapper.itemEntity(), {}, std::move(spares)};
    std::thread([&] {
        const auto writer = QMDListingDataMapper::listItemsWriter(reused);
        // start() gets the number of hits before any hit() call, so that the entry at each index
        // exists when it is written.
        writer.start(next.listings.size());
        writer.hit(0, next.listings[0]);
    }).join();
    // The same page prepared without spares is the reference for what a reused object must
    // contain.
    const auto fresh = QMDListingDataMapper::prepareListItems(next, mapper.itemEntity());
    ASSERT_TRUE(reused.entries.at(0).values && fresh.entries.at(0).values);
    EXPECT_FALSE(reused.entries[0].values->title());
    // Goes through all attributes of the entity, so a column added later is compared without
    // changing this test.
    for (const auto& attribute : mapper.itemEntity()->attributes()) {
        const auto written = reused.entries[0].values->valueForKey(attribute.name);
        const auto expected = fresh.entries[0].values->valueForKey(attribute.name);
        // Objects (pictures, places) are equal as the same object only: their presence and
        // number are compared.
        if (expected.kind() == foundation::Value::Kind::object)
            EXPECT_EQ(written.kind(), expected.kind()) << attribute.name;
        else if (const auto* list = expected.asArray())
            EXPECT_TRUE(written.asArray() && written.asArray()->size() == list->size()) << attribute.name;
        else
            EXPECT_EQ(written, expected) << attribute.name;
    }

    // A page prepared for records of other attributes is refused before any record changes.
    std::vector<coredata::NSAttributeDescription> attributes(1);
    // The entity is also called Item but has the one attribute advID, so a matching name is not
    // enough to accept a page.
    attributes[0].name = "advID";
    quelmodal::PreparedListItems foreign = QMDListingDataMapper::prepareListItems(
        page, std::make_shared<const coredata::NSEntityDescription>("Item", "", attributes,
                                                                   std::vector<coredata::NSRelationshipDescription>{}));
    // The refusal comes back as a parsing error in the result and not as an exception.
    auto refused = mapper.convertItems(foreign, std::nullopt);
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(std::dynamic_pointer_cast<const quelmodal::ListingDetailParsingError>(refused.error()));
    EXPECT_EQ(items.value()[0]->title(), "New");
}

// Records fetched ahead while a page is read stand only if they are still stored under
// their id when the page is mapped; the rest are looked up again, so no id gets a second
// record and no deleted record comes back.
TEST(ListingDataMapper, RecordsFetchedAheadAreCheckedAgainWhenThePageIsMapped) {
    auto store = openStore();
    QMDListingDataMapper mapper(store->managedObjectContext());
    auto saved = mapper.convertItems(
        document({entryOf(soundListing("1")), entryOf(soundListing("2")), entryOf(soundListing("3"))}), std::nullopt);
    ASSERT_TRUE(saved.ok() && saved.value().size() == 3);
    store->saveData();

    const auto page = document(
        {entryOf(soundListing("1")), entryOf(soundListing("2")), entryOf(soundListing("3")), entryOf(soundListing("4"))});
    // Both the written values and the looked-up records are taken before the changes below, which
    // makes them out of date by the time the page is mapped.
    auto prepared = QMDListingDataMapper::prepareListItems(page, mapper.itemEntity());
    quelmodal::StoredListItems stored;
    // Four ids are asked for and three are found. The `fetched` flag says that the lookup ran,
    // which the number of hits alone could not tell.
    mapper.fetchStoredItems({"1", "2", "3", "4"}, stored);
    ASSERT_TRUE(stored.fetched);
    EXPECT_EQ(stored.byId.size(), 3u);

    // Meanwhile: "2" is deleted, "3" takes another id and another page inserts "4".
    store->managedObjectContext()->deleteObject(saved.value()[1]);
    // The fetched map still leads from 3 to this record, although its id is now 30. Trusting the
    // map would overwrite listing 30 with the data of 3.
    saved.value()[2]->setAdvID("30");
    // This insert of 4 is not saved, so the repeated lookup must also see pending records;
    // otherwise 4 would get a second one.
    auto other = mapper.convertItems(document({entryOf(soundListing("4"))}), std::nullopt);
    ASSERT_TRUE(other.ok() && other.value().size() == 1);

    auto items = mapper.convertItems(prepared, stored, std::nullopt);
    ASSERT_TRUE(items.ok());
    ASSERT_EQ(items.value().size(), 4u);
    // Record 1 is unchanged and stays in use, while 2 and 3 get new records because the fetched
    // ones are deleted or renamed. For 4 the other page's record is found.
    EXPECT_EQ(items.value()[0], saved.value()[0]);
    EXPECT_NE(items.value()[1], saved.value()[1]);
    EXPECT_FALSE(items.value()[1]->isDeleted());
    EXPECT_NE(items.value()[2], saved.value()[2]);
    EXPECT_EQ(saved.value()[2]->advID(), "30");
    EXPECT_EQ(items.value()[3], other.value()[0]);
    // The results follow the order of the page, whether a record was fetched ahead, looked up
    // again or inserted.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(items.value()[i]->advID(), std::to_string(i + 1));
    store->saveData();
    EXPECT_EQ(fetchAllOf<QMDEItem>(*store).size(), 5u) << "1, 2 again, 3 again, 30 and 4";
}

// A rent block as JSON text with the columns it must produce; an absent value means that the
// column has to be empty.
struct RentCase {
    std::string rent;
    std::optional<std::int64_t> selling, net, extra;
    std::optional<std::string> unit;
};

TEST(ListingDataMapper, PricesAndPriceUnits) {
    auto store = openStore();
    QMDListingDataMapper mapper(store->managedObjectContext());
    // A missing part is worked out from the other two: 1200 + 300 gives the gross 1500, and 1500 -
    // 300 gives the net 1200. Gross alone is also the net, and extra alone gives neither. The unit
    // is area followed by interval, as in M2YEAR. A month without an area or with ALL has no unit,
    // DAY stands alone, and ONETIME or a missing interval gives none even with an area.
    const std::vector<RentCase> rents = {
        {R"({"gross": 1500, "net": 1200, "extra": 300})", 1500, 1200, 300, std::nullopt},
        {R"({"net": 1200, "extra": 300})", 1500, 1200, 300, std::nullopt},
        {R"({"gross": 1500, "extra": 300})", 1500, 1200, 300, std::nullopt},
        {R"({"extra": 300})", std::nullopt, std::nullopt, 300, std::nullopt},
        {R"({"gross": 10, "interval": "MONTH", "area": "ALL"})", 10, 10, std::nullopt, std::nullopt},
        {R"({"gross": 10, "interval": "MONTH"})", 10, 10, std::nullopt, std::nullopt},
        {R"({"gross": 10, "interval": "YEAR", "area": "M2"})", 10, 10, std::nullopt, "M2YEAR"},
        {R"({"gross": 10, "interval": "MONTH", "area": "KM2"})", 10, 10, std::nullopt, "KM2MONTH"},
        {R"({"gross": 10, "interval": "DAY"})", 10, 10, std::nullopt, "DAY"},
        {R"({"gross": 10, "interval": "WEEK", "area": "M2"})", 10, 10, std::nullopt, "M2WEEK"},
        {R"({"gross": 10, "interval": "ONETIME", "area": "M2"})", 10, 10, std::nullopt, std::nullopt},
        {R"({"gross": 10, "area": "M2"})", 10, 10, std::nullopt, std::nullopt},
    };
    // All rows write to the same listing id, so an expected empty column also proves that the
    // value of the row before was cleared. The row with extra alone follows one that had set 1500
    // and 1200.
    for (const auto& c : rents) {
        json listing = soundListing("r");
        listing["prices"]["rent"] = json::parse(c.rent);
        auto items = mapper.convert(document({entryOf(listing)}), std::nullopt);
        ASSERT_TRUE(items.ok() && items.value().size() == 1) << c.rent;
        const auto& item = *items.value()[0];
        EXPECT_EQ(item.sellingPrice(), c.selling) << c.rent;
        EXPECT_EQ(item.rentNet(), c.net) << c.rent;
        EXPECT_EQ(item.rentExtra(), c.extra) << c.rent;
        EXPECT_EQ(item.priceUnit(), c.unit) << c.rent;
    }

    json noRent = soundListing("r");
    // Without a rent block all four columns must be cleared, including the 10 left by the last
    // row.
    noRent["prices"].erase("rent");
    auto item = mapper.convertItems(document({entryOf(noRent)}), std::nullopt).value().at(0);
    EXPECT_FALSE(item->priceUnit() || item->sellingPrice() || item->rentNet() || item->rentExtra());

    json buy = soundListing("b");
    buy["offerType"] = "BUY";
    // For a purchase the price and the extra are added, 900000 + 100000 = 1000000, and the area
    // alone is the unit because there is no interval.
    buy["prices"] = json::parse(R"({"currency": "CHF", "buy": {"price": 900000, "extra": 100000, "area": "M2"}})");
    item = mapper.convertItems(document({entryOf(buy)}), std::nullopt).value().at(0);
    EXPECT_EQ(item->sellingPrice(), 1000000);
    EXPECT_EQ(item->priceUnit(), "M2");
    EXPECT_EQ(item->offerTypeValue(), "BUY");
    // A price of 0 counts like a missing one. The selling price stays at 1000000, whereas the unit
    // is written anew and becomes empty.
    for (const char* kept : {R"({"price": 0, "area": "ALL"})", R"({"extra": 5})"}) {
        buy["prices"]["buy"] = json::parse(kept);
        item = mapper.convert(document({entryOf(buy)}), std::nullopt).value().at(0);
        EXPECT_EQ(item->sellingPrice(), 1000000) << kept << ": no price keeps the previous one";
        EXPECT_FALSE(item->priceUnit()) << kept;
    }
}

TEST(ListingDataMapper, MediaSplitLinksAndTextCleanUp) {
    auto store = openStore();
    QMDListingDataMapper mapper(store->managedObjectContext());
    json listing = soundListing("m");
    // In this raw string the doubled backslash is a JSON escape, so the description holds a
    // backslash followed by the letter n, two characters that the clean-up must turn into a line
    // break.
    listing["localization"]["de"] = json::parse(R"({
        "text": {"title": "T", "description": "Wort\\nZweites<ul><li>Eins</li><LI>Zwei</Li></ul><B>fett</b>"},
        "attachments": [
            {"type": "IMAGE", "url": "http://localhost/a.jpg", "title": "A"},
            {"type": "PLAN", "url": "http://localhost/p.pdf", "title": "P"},
            {"type": "IMAGE", "url": "http://localhost/b.jpg"}],
        "urls": [
            {"type": "VIRTUAL_TOUR", "value": "http://localhost/tour", "title": "T"},
            {"type": "LINK", "value": "http://localhost/more", "title": "More"},
            {"type": "YOUTUBE", "value": "http://localhost/video"}]
    })");
    auto items = mapper.convert(document({entryOf(listing)}), std::nullopt);
    ASSERT_TRUE(items.ok());
    const auto& item = *items.value().at(0);
    const auto images = item.images();
    // Entries are sorted by type: pictures go to images(), the plan and the virtual tour to
    // attachments(), the link to the ad address and the video to its own column. The order within
    // each list is kept.
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0]->url().absoluteString(), "http://localhost/a.jpg");
    EXPECT_EQ(images[0]->title(), "A");
    // A picture without a title gets an empty text, not a missing one.
    EXPECT_EQ(images[1]->title(), "");
    const auto attachments = item.attachments();
    // The attachments come from two source lists: the plan from the document's attachments, then
    // the tour from its urls.
    ASSERT_EQ(attachments.size(), 2u);
    EXPECT_EQ(attachments[0]->type(), Kind::plan);
    EXPECT_EQ(attachments[0]->title(), "P");
    EXPECT_EQ(attachments[1]->type(), Kind::virtualTour);
    EXPECT_EQ(attachments[1]->url()->absoluteString(), "http://localhost/tour");
    EXPECT_EQ(item.adUrl(), "http://localhost/more");
    EXPECT_EQ(item.adUrlTitle(), "More");
    EXPECT_EQ(item.youtubeUrl()->absoluteString(), "http://localhost/video");
    // The start of the list becomes a line break, each item a bullet and a line break at its end,
    // and the end of the list one more break; that is why two breaks stand before the last word.
    // Tag names count in any case, and the bold tags vanish without a trace.
    EXPECT_EQ(item.adDescription(), "Wort\nZweites\n\u2022 Eins\n\u2022 Zwei\n\nfett");

    // Nothing is trimmed at the end: the break of the last item and the break of the closed list
    // both remain.
    EXPECT_EQ(quelmodal::descriptionFormatted("word\\nsecond<ul><li>one</li><li>two</li></ul>"),
              "word\nsecond\n\u2022 one\n\u2022 two\n\n");
    // Empty angle brackets and a lone less-than sign are ordinary text and must survive the
    // removal of tags.
    EXPECT_EQ(quelmodal::descriptionFormatted("a <> b < c"), "a <> b < c") << "no tag without a name";
}

TEST(ListingDataMapper, DetailAndListColumnsWithoutListerAndCharacteristics) {
    auto store = openStore();
    QMDListingDataMapper mapper(store->managedObjectContext());
    json full = soundListing("d");
    // The lister's phone is deliberately empty here, as is the viewing phone, because different
    // columns treat an empty phone differently.
    full["lister"] = json::parse(R"({"name": "Agency", "phone": "", "logoUrl": "http://localhost/logo.png",
        "address": {"locality": "Town", "postalCode": "1000", "street": "Road 1"},
        "contacts": {"inquiry": {"givenName": "Ana", "familyName": "Muster", "phone": "044"},
                     "viewing": {"familyName": "Viewer", "phone": "", "mobile": "079", "note": "<b>Ring</b> twice"}}})");
    full["characteristics"] = json::parse(R"({"livingSpace": 80, "yearBuilt": 1990, "hasBalcony": true})");
    auto item = mapper.convert(document({entryOf(full)}), std::nullopt).value().at(0);
    EXPECT_EQ(item->agencyName(), "Agency");
    // The same empty phone is read by two rules: the agency column turns it into no value, while
    // the contact column keeps it and does not fall back to the inquiry phone 044. The two columns
    // cannot share one rule.
    EXPECT_EQ(item->agencyPhoneDay(), std::nullopt) << "an empty phone is no phone";
    EXPECT_EQ(item->contactPhone(), "") << "the lister's phone wins even when empty";
    // Given and family name are joined by a blank; a family name alone, as for the viewing, gets
    // none in front.
    EXPECT_EQ(item->contactPerson(), "Ana Muster");
    EXPECT_EQ(item->viewingPerson(), "Viewer");
    // The empty viewing phone is passed over and the mobile is used.
    EXPECT_EQ(item->viewingPhone(), "079");
    EXPECT_EQ(item->viewingNote(), "Ring twice");
    EXPECT_EQ(item->interestedFormType(), 3);
    EXPECT_EQ(item->objectCategory(), "APPT");
    EXPECT_EQ(item->secondaryObjectCategory(), "ATTIC_FLAT");
    EXPECT_EQ(item->yearBuilt(), 1990);
    EXPECT_EQ(item->featuresLabel(), std::vector<std::string>{"balcony"});
    EXPECT_EQ(item->objectReferenceDisplay(), "A-12");
    ASSERT_TRUE(item->objectURL());
    EXPECT_NE(item->objectURL()->absoluteString().find("/d"), std::string::npos);

    // The same id is converted again without these blocks, so each check below shows whether an
    // absent block clears its columns or leaves them.
    json bare = soundListing("d");
    bare.erase("lister");
    bare.erase("characteristics");
    bare.erase("contactForm");
    // A missing lister leaves the agency and viewing columns as they were. Missing characteristics
    // clear theirs: the living space of 80 and the year 1990 go, and the features become an empty
    // list, not an absent one. Without the contact form the form type drops from 3 to 2.
    item = mapper.convert(document({entryOf(bare)}), std::nullopt).value().at(0);
    EXPECT_EQ(item->agencyName(), "Agency") << "without a lister the detail keeps the agency";
    EXPECT_EQ(item->viewingNote(), "Ring twice");
    EXPECT_EQ(item->surfaceLiving(), std::nullopt);
    EXPECT_EQ(item->yearBuilt(), std::nullopt);
    EXPECT_EQ(item->featuresLabel(), std::vector<std::string>{});
    EXPECT_EQ(item->interestedFormType(), 2);

    // The list conversion treats the same missing lister differently: it empties logo, contact
    // person and contact phone, which it writes itself, and leaves the agency name untouched.
    item = mapper.convertItems(document({entryOf(bare, "STANDARD")}), std::nullopt).value().at(0);
    EXPECT_EQ(item->agencyLogoUrl(), std::nullopt);
    EXPECT_EQ(item->contactPerson(), std::nullopt);
    EXPECT_EQ(item->contactPhone(), std::nullopt);
    EXPECT_EQ(item->agencyName(), "Agency") << "not a list column";
    EXPECT_EQ(item->listingType(), "STANDARD");
    EXPECT_EQ(item->city(), "Lindmatt");
    EXPECT_EQ(item->agencyID(), "A-12");
    ASSERT_TRUE(item->geoCLLocation());
    EXPECT_DOUBLE_EQ(item->geoCLLocation()->coordinate().latitude, 44.8);
    // The column is read by its key, and the check is that it holds a date, whichever one it is.
    EXPECT_TRUE(item->valueForKey("timestamp").asDate().has_value());
}

TEST(ListingDataMapper, AListRecordKeepsItsHitsTier) {
    auto store = openStore();
    QMDListingDataMapper mapper(store->managedObjectContext());
    // The tier is given with the entry and not inside the listing. All passes use one id, so each
    // tier must replace the one before on the same record.
    for (const std::string stored : {"TOP", "PREMIUM", "BASIC", "STANDARD"}) {
        const std::string& tier = stored;
        auto items = mapper.convertItems(document({entryOf(soundListing("t"), tier)}), std::nullopt);
        ASSERT_TRUE(items.ok()) << tier;
        ASSERT_EQ(items.value().size(), 1u) << tier;
        EXPECT_EQ(items.value().at(0)->listingType(), stored) << tier;
    }
}

TEST(ListingDataMapper, TheViewingPhoneIsThePhoneBeforeTheMobile) {
    auto store = openStore();
    QMDListingDataMapper mapper(store->managedObjectContext());
    struct Case {
        const char* viewing;
        std::optional<std::string> expected;
    };
    // An empty text counts as missing for both numbers, so an empty phone lets the mobile through,
    // and two empty ones give no value in place of an empty text.
    const std::vector<Case> cases = {
        {R"({"phone": "044", "mobile": "079"})", "044"},
        {R"({"phone": "", "mobile": "079"})", "079"},
        {R"({"mobile": "079"})", "079"},
        {R"({"phone": "044"})", "044"},
        {R"({"phone": "", "mobile": ""})", std::nullopt},
        {R"({"familyName": "Viewer"})", std::nullopt},
    };
    // One record is rewritten by every row. The row with two empty numbers follows one that stored
    // 044, so it also shows that the old phone is removed.
    for (const auto& c : cases) {
        json listing = soundListing("v");
        // The contacts start out empty, so the viewing entry added next is the single contact and
        // no other phone can slip in.
        listing["lister"] = json::parse(R"({"name": "Agency", "contacts": {}})");
        listing["lister"]["contacts"]["viewing"] = json::parse(c.viewing);
        auto items = mapper.convert(document({entryOf(listing)}), std::nullopt);
        ASSERT_TRUE(items.ok()) << c.viewing;
        EXPECT_EQ(items.value().at(0)->viewingPhone(), c.expected) << c.viewing;
    }
}

TEST(ListingDataMapper, UndecodableBodyIsAParsingErrorAndTheBridgeGivesNone) {
    auto store = openStore();
    QMDListingDataMapper mapper(store->managedObjectContext());
    const auto url = entitytest::url("http://localhost/listings/listings?ids=1");
    // The body is valid JSON, but listings is a number where a list is needed, so the failure
    // comes from decoding the structure.
    auto failed = mapper.convertFrom(foundation::Data(std::string_view("{\"listings\": 3}")), url);
    ASSERT_FALSE(failed.ok());
    // The plain pointer refers to the error held by `failed`, so it may be used as long as that
    // result lives.
    auto* parsing = dynamic_cast<const quelmodal::ListingDetailParsingError*>(failed.error().get());
    ASSERT_TRUE(parsing);
    EXPECT_EQ(parsing->category(), "ListingDataMapper");
    EXPECT_EQ(parsing->code(), -1002);
    // rfind with position 0 yields 0 just when the message begins with this text. What follows is
    // the decoder's own wording and is left unchecked.
    EXPECT_EQ(parsing->message().rfind("Parsing failed for response: http://localhost/listings/listings?ids=1 with "
                                       "error: ",
                                       0),
              0u);
    // A failed conversion leaves no response behind in the mapper.
    EXPECT_FALSE(mapper.response().has_value());

    // The bridge has no way to report an error: undecodable data gives a null pointer, and so
    // callers have to test the result before using it. The address may be left out.
    quelmodal::ListingDataMapperObjc bridge(store->managedObjectContext());
    EXPECT_EQ(bridge.convertFrom(foundation::Data(std::string_view("not json")), std::nullopt), nullptr);
    auto item = bridge.convertFrom(foundation::Data(documentOf({entryOf(soundListing("5"))}).dump()), std::nullopt);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->advID(), "5");
}

}  // namespace

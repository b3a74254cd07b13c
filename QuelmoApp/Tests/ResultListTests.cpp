// The result list's parts without the listing service: the listing row's
// texts and favourite toggle, where banners go between the listings, the
// banners' ad units and key-values, the order header, the sort sheet, and the
// listing cell's picture strip.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Locale.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UIDevice.hpp"
#include "Platform/UIKit/UIPresentationController.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QuelmoApp/Classes/Analytics/AnalyticsEvent.hpp"
#include "QuelmoApp/Classes/Analytics/QMAnalytics+ResultsList.hpp"
#include "QuelmoApp/Classes/Presentation/SearchResultPage/SearchResultPageBannerCellViewModel.hpp"
#include "QuelmoApp/Classes/Presentation/SearchResultPage/SearchResultPageCellViewModel.hpp"
#include "QuelmoApp/Classes/Presentation/SearchResultPage/SearchResultPageOrderHeaderView.hpp"
#include "QuelmoApp/Classes/Presentation/SearchResultPage/SearchResultPageTableViewCell.hpp"
#include "QuelmoApp/Classes/Presentation/SearchResultPage/SearchResultsDiffableDataSource.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/QMAResultSorting.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/QMDObjectDataContextHandler.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESNSSubscription.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObjectContext+Additions.hpp"
#include "QuelmoDAL/Classes/Services/QMDEGeoArea.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/Screen/PhoneScreen.hpp"

namespace {

using quelmoapp::AnalyticsEvent;
using quelmoapp::QMAResultSorting;
using quelmodal::QMDEItem;

// Each test gets its own store, a search parameter set to "rent" and a recording sink that
// receives the analytics events. Listings are inserted into the store's context, wrapped in row
// view models and handed on to banner placement, the data source, the sorter or the listing cell.
// What those produce is then read back from a snapshot, a label, a recording delegate or the sink.
// ResultCellTest builds on this fixture with a phone screen, a real cell and image downloads that
// the test completes by hand.
class ResultListPartsTest : public ::testing::Test {
protected:
    void SetUp() override {
        quelmoapptest::useApplicationMainBundle();
        quelmo::test::useManualClock();
        AnalyticsEvent::setSink(sink);
        store = quelmodal::QMDObjectDataContextHandler::create();
        ASSERT_TRUE(store);
        parameter = quelmodal::insertNewObject<quelmodal::QMDESearchParameter>(*store->managedObjectContext());
        parameter->setOffertype("rent");
    }
    // The sink is set on the class, not on an instance, so it would otherwise stay installed after
    // this test has ended.
    void TearDown() override { AnalyticsEvent::setSink(nullptr); }

    // An index past the recorded events gives "" instead of reading out of range, so a missing
    // event shows up as a failed comparison.
    std::string goal(std::size_t event) const {
        return event < sink->events().size() ? sink->events()[event].metadata()["interaction_goal"].stringOr("") : "";
    }

    // The listing is inserted but not saved, so the context has pending changes until a test saves
    // it. Two calls without an argument give two listings with the same advID.
    std::shared_ptr<QMDEItem> listing(const std::string& id = "3000000001") {
        auto item = quelmodal::insertNewObject<QMDEItem>(*store->managedObjectContext());
        item->setAdvID(id);
        return item;
    }
    // Ids count up from 3000000001 + first, so listings(50, 50) covers 3000000051 to 3000000100.
    // Pass the number already made as first to keep the ids of later pages distinct.
    std::vector<std::shared_ptr<QMDEItem>> listings(int count, int first = 0) {
        std::vector<std::shared_ptr<QMDEItem>> made;
        for (int i = 0; i < count; ++i) made.push_back(listing(std::to_string(3000000001 + first + i)));
        return made;
    }

    std::shared_ptr<quelmoapp::RecordingAnalyticsSink> sink = std::make_shared<quelmoapp::RecordingAnalyticsSink>();
    std::shared_ptr<quelmodal::QMDObjectDataContextHandler> store;
    std::shared_ptr<quelmodal::QMDESearchParameter> parameter;
};

// ---- the listing row's texts ----

TEST_F(ResultListPartsTest, ThePriceLineShowsTheCurrencyOnlyForAPriceOfOneOrMore) {
    struct Case {
        std::optional<std::int64_t> price;
        std::optional<std::string> currency;
        std::string expected;
    };
    // A missing price and a price of 0 both give the request text, although a currency is set.
    // With a real price, a missing currency falls back to CHF.
    for (const auto& c : std::vector<Case>{{std::nullopt, "EUR", "Price on request"},
                                           {0, "EUR", "Price on request"},
                                           {1250, std::nullopt, "CHF 1'250.-"},
                                           {1250, "EUR", "EUR 1'250.-"}}) {
        auto item = listing();
        item->setSellingPrice(c.price);
        item->setCurrency(c.currency);
        EXPECT_EQ(quelmoapp::SearchResultPageCellViewModel(item, false).priceText().string(), c.expected)
            << "price " << c.price.value_or(-1);
    }
}

TEST_F(ResultListPartsTest, RoomsAndFloorSpaceAreTwoStyledPairsAndCommercialListingsShowTheirFloorSpace) {
    auto flat = listing();
    flat->setNumberRooms(4.5);
    flat->setSurfaceLiving(120);
    auto line = quelmoapp::SearchResultPageCellViewModel(flat, false).roomsAndLivingSpaceAttributedString();
    ASSERT_TRUE(line);
    // Number and word are separate runs because they carry different fonts, two pairs making four
    // runs. The spaces between the parts belong to the runs' texts, so a changed space breaks
    // these comparisons.
    ASSERT_EQ(line->runs().size(), 4u);
    EXPECT_EQ(line->runs()[0].text, "4.5 ");
    EXPECT_EQ(line->runs()[1].text, "rooms  ");
    EXPECT_EQ(line->runs()[2].text, "120 m\u00B2 ");
    EXPECT_EQ(line->runs()[3].text, "Living space");
    // Attributes are stored type-erased. A run without a font makes at() throw, and a font stored
    // as another type makes any_cast throw, so either fails the test.
    const auto fontOf = [&line](std::size_t run) {
        return std::any_cast<uikit::UIFontPtr>(line->runs()[run].attributes.at(std::string(uikit::NSFontAttributeName)));
    };
    EXPECT_EQ(fontOf(0)->pointSize(), fontOf(2)->pointSize()) << "the numbers share the title 3 style";
    EXPECT_GT(fontOf(0)->pointSize(), fontOf(1)->pointSize()) << "the words are in the smaller body style";

    // Both areas are set on purpose: for the category INDUS the total floor space of 300 has to
    // win over the living space of 80. No rooms are set, so a single pair remains.
    auto hall = listing();
    hall->setObjectCategory("INDUS");
    hall->setSurfaceLiving(80);
    hall->setTotalFloorSpace(300);
    EXPECT_EQ(quelmoapp::SearchResultPageCellViewModel(hall, false).roomsAndLivingSpaceAttributedString()->string(),
              "300 m\u00B2 Usable area");
    // Zero rooms and an area of 0.5 count as not given, like a price below one. With neither pair
    // left the result is no string at all, not an empty one.
    auto empty = listing();
    empty->setNumberRooms(0);
    empty->setSurfaceLiving(0.5);
    EXPECT_FALSE(quelmoapp::SearchResultPageCellViewModel(empty, false).roomsAndLivingSpaceAttributedString());
}

TEST_F(ResultListPartsTest, TheAddressJoinsStreetAndPlaceAndFallsBackToTheCountry) {
    struct Case {
        std::optional<std::string> street, zip, city, country;
        std::optional<std::string> expected;
    };
    // Zip and city are joined by a space, and the street goes before them with a comma. The
    // country steps in when street, zip and city are all missing, which is why "Seeweg 4" stands
    // without "XM". With nothing set the result is nullopt, so a caller can tell it from an empty
    // text.
    for (const auto& c : std::vector<Case>{{"Seeweg 4", "8000", "Lisora", "XM", "Seeweg 4, 8000 Lisora"},
                                           {"Seeweg 4", std::nullopt, std::nullopt, "XM", "Seeweg 4"},
                                           {std::nullopt, "8000", std::nullopt, "XM", "8000"},
                                           {std::nullopt, std::nullopt, "Lisora", "XM", "Lisora"},
                                           {std::nullopt, std::nullopt, std::nullopt, "XM", "XM"},
                                           {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}) {
        auto item = listing();
        item->setStreet(c.street);
        item->setZip(c.zip);
        item->setCity(c.city);
        item->setCountry(c.country);
        EXPECT_EQ(quelmoapp::SearchResultPageCellViewModel(item, false).addressString(), c.expected)
            << c.expected.value_or("<none>");
    }
}

TEST_F(ResultListPartsTest, TheSeenIndicatorShowsOnlyForAnUnseenListingOfASavedSearchWhereItIsEnabled) {
    auto alert = quelmodal::insertNewObject<quelmodal::QMDESNSSubscription>(*store->managedObjectContext());
    auto item = listing();
    // Three conditions have to hold before the indicator shows: a subscription on the listing, the
    // flag passed to the view model, and a listing not yet seen. The checks below break one of
    // them at a time.
    EXPECT_TRUE(quelmoapp::SearchResultPageCellViewModel(item, true).isSeenIndicatorHidden()) << "no saved search";
    item->setSubscriptions({alert});
    EXPECT_FALSE(quelmoapp::SearchResultPageCellViewModel(item, true).isSeenIndicatorHidden());
    EXPECT_TRUE(quelmoapp::SearchResultPageCellViewModel(item, false).isSeenIndicatorHidden()) << "not enabled";
    item->setHasSeen(true);
    EXPECT_TRUE(quelmoapp::SearchResultPageCellViewModel(item, true).isSeenIndicatorHidden()) << "seen";

    // The premium type alone does not bring up the agency picture, as this listing has no logo
    // address.
    item->setTopListingType(quelmodal::QMDETopListingType::premium);
    EXPECT_FALSE(quelmoapp::SearchResultPageCellViewModel(item, false).shouldShowAgencyImage()) << "no logo address";
}

TEST_F(ResultListPartsTest, TogglingTheFavouriteTwiceSendsBothEventsAndSavesTheFlagBack) {
    auto item = listing();
    // Saving first leaves the context without changes, so the hasChanges check below speaks for
    // the toggle alone and not for the insertion.
    quelmodal::saveContext(store->managedObjectContext());
    auto model = std::make_shared<quelmoapp::SearchResultPageCellViewModel>(item, false);
    EXPECT_EQ(model->favouriteButtonAccessibilityLabel(), "Add to watchlist");
    model->favouriteTapped();
    EXPECT_TRUE(item->isFavourited());
    EXPECT_FALSE(store->managedObjectContext()->hasChanges()) << "the change is saved";
    EXPECT_EQ(model->favouriteButtonAccessibilityLabel(), "Remove from watchlist");
    model->favouriteTapped();
    EXPECT_FALSE(item->isFavourited());
    // The count is asserted before the goals are read: two taps give exactly two events, in the
    // order of the taps.
    ASSERT_EQ(sink->events().size(), 2u);
    EXPECT_EQ(goal(0), "addToFavourites");
    EXPECT_EQ(goal(1), "removeFromFavourites");
}

// ---- banner placement ----

struct PlacementCase {
    // The total is what the search reports as matches, while pages holds the sizes of the pages
    // appended one after another. Banner positions are row indices that count the banners
    // themselves, and items is the number of listings and banners together.
    long total;
    std::vector<int> pages;
    std::vector<long> bannerPositions;
    long items;
};

// With 12 listings, rows 0 to 4 hold five of them, row 5 the banner and rows 6 to 12 the other
// seven, 13 items in all. For a first page of 50 out of 120, 50 listings and five banners fill
// rows 0 to 54, and a sixth banner closes the page at row 55 because the total promises more. A
// total of 9 gets no banner, though it has a fifth listing.
TEST_F(ResultListPartsTest, BannersStandBehindTheFifthListingAndEveryTenthRowByTheTotal) {
    for (const auto& c : std::vector<PlacementCase>{
             {9, {9}, {}, 9},
             {12, {12}, {5}, 13},
             {12, {3, 9}, {5}, 13},
             {12, {5}, {5}, 6},
             {20, {20}, {5, 15}, 22},
             {120, {50}, {5, 15, 25, 35, 45, 55}, 56},
             {120, {50, 50}, {5, 15, 25, 35, 45, 55, 65, 75, 85, 95, 105}, 111}}) {
        // One snapshot is carried through all pages of a case, so positions go on from the rows it
        // already holds. That is how pages of 3 and 9 get their banner at row 5, inside the second
        // page. The section has to exist before items can be appended to it.
        foundation::NSDiffableDataSourceSnapshot snapshot;
        snapshot.appendSections({foundation::AnyHashable(0L)});
        int made = 0;
        for (int page : c.pages) {
            std::vector<quelmoapp::SearchResultPageCellViewModelPtr> items;
            for (const auto& item : listings(page, made))
                items.push_back(std::make_shared<quelmoapp::SearchResultPageCellViewModel>(item, false));
            // Moves the id offset on, so the next page does not repeat listings of this one.
            made += page;
            quelmoapp::appendWithAdPlacement(items, c.total, snapshot, parameter, false);
        }
        std::vector<long> positions;
        // The banner index runs on across page borders. It counts banners from 0 and is separate
        // from the row position.
        long index = 0;
        const auto all = snapshot.itemIdentifiers();
        for (long at = 0; at < static_cast<long>(all.size()); ++at) {
            if (const auto* banner = all[at].as<quelmoapp::SearchResultPageBannerCellViewModel>()) {
                positions.push_back(at);
                EXPECT_EQ(banner->banner().index, index++) << "banner indices run in order";
            }
        }
        EXPECT_EQ(positions, c.bannerPositions) << "total " << c.total << ", " << c.pages.size() << " pages";
        EXPECT_EQ(snapshot.numberOfItems(), c.items) << "total " << c.total;
    }

    // Seven listings already shown of twelve: the fifth position is gone, no banner comes.
    foundation::NSDiffableDataSourceSnapshot shown;
    // The seven listings fill rows 0 to 6 and the five new ones rows 7 to 11. Row 5 is taken and
    // row 15 is not reached, so the count stays at 12. Rows already shown are not moved to make
    // room for a banner.
    shown.appendSections({foundation::AnyHashable(0L)});
    std::vector<foundation::AnyHashable> plain;
    for (const auto& item : listings(7)) plain.emplace_back(std::make_shared<quelmoapp::SearchResultPageCellViewModel>(item, false));
    shown.appendItems(plain);
    std::vector<quelmoapp::SearchResultPageCellViewModelPtr> rest;
    for (const auto& item : listings(5, 7)) rest.push_back(std::make_shared<quelmoapp::SearchResultPageCellViewModel>(item, false));
    quelmoapp::appendWithAdPlacement(rest, 12, shown, parameter, false);
    EXPECT_EQ(shown.numberOfItems(), 12);
}

TEST_F(ResultListPartsTest, ReplaceStartsAfreshAppendKeepsTheRowsAndNoAdsMeansNoBanners) {
    // No table is attached: snapshots can be built, applied and read back without one.
    auto source = std::make_shared<quelmoapp::SearchResultsDiffableDataSource>(nullptr, nullptr);
    const quelmoapp::AdsConfig ads{parameter, false};
    using Generation = quelmoapp::SearchResultsDiffableDataSource::GenerationType;
    source->apply(source->snapshot(Generation::replace, listings(50), 120, ads), false);
    const auto firstRow = source->snapshot().itemIdentifiers().front();
    // Append builds on the snapshot the source holds now, so the first page must have been applied
    // before this one is generated. 100 listings and the banners at 5, 15 and so on to 105 make
    // 111 items.
    source->apply(source->snapshot(Generation::append, listings(50, 50), 120, ads), false);
    EXPECT_EQ(source->snapshot().numberOfItems(), 111);
    EXPECT_EQ(source->snapshot().itemIdentifiers().front(), firstRow) << "append keeps the rows shown";

    // Twelve listings start again at row 0 and pass one banner position, row 5, which gives 13
    // items. Row 15 lies beyond them, although the total is still 120.
    source->apply(source->snapshot(Generation::replace, listings(12, 100), 120, ads), false);
    EXPECT_EQ(source->snapshot().numberOfItems(), 13) << "replace counts its banners from position 0";
    EXPECT_EQ(source->bannerCount(), 1);
    // Passing nullopt for the ads configuration turns placement off, so the 50 listings stand
    // alone.
    source->apply(source->snapshot(Generation::replace, listings(50, 200), 120, std::nullopt), false);
    EXPECT_EQ(source->bannerCount(), 0);
    EXPECT_EQ(source->listingItems().size(), 50u);
}

// ---- banners ----

TEST_F(ResultListPartsTest, TheUnitPathNamesPositionLanguageAndOfferInLowerCase) {
    // Network and site are read from the application's own functions, so the expected paths follow
    // when those values change.
    const std::string network(quelmoapp::adNetworkCode());
    const std::string site(quelmoapp::adSiteName());
    struct Case {
        long index;
        std::optional<std::string> offerType;
        std::string publisher;
        std::string expected;
    };
    // Even indices give pos1 and odd ones pos2: index 2 is pos1 again and index 3 is pos2. The
    // offer is compared as written, so "RENT" and a missing offer type both end up as buy. The
    // page type "SRP" comes out in lower case.
    for (const auto& c : std::vector<Case>{
             {0, "rent", "de", "/" + network + "/de-" + site + "/inside-full-pos1/rent/srp"},
             {3, "buy", "en", "/" + network + "/en-" + site + "/inside-full-pos2/buy/srp"},
             {2, "RENT", "fr", "/" + network + "/fr-" + site + "/inside-full-pos1/buy/srp"},
             {1, std::nullopt, "it", "/" + network + "/it-" + site + "/inside-full-pos2/buy/srp"}}) {
        quelmoapp::Banner banner{c.index, c.offerType, c.publisher, "SRP"};
        EXPECT_EQ(banner.unitPath(), c.expected);
    }
    // The two items differ in search parameter and consent and are still equal. A diffable
    // snapshot identifies its items by equality, so the banner's own values have to tell two
    // banners apart.
    EXPECT_EQ((quelmoapp::SearchResultPageBannerCellViewModel({1, "rent", "de", "srp"}, parameter, true)),
              (quelmoapp::SearchResultPageBannerCellViewModel({1, "rent", "de", "srp"}, nullptr, false)))
        << "banner items are equal by their banner alone";
}

TEST_F(ResultListPartsTest, TargetingCarriesTheSearchCriteriaAndNothingWithoutConsent) {
    parameter->setChoosetype("rentflat");
    parameter->setNumberRoomsFrom(3.5);
    parameter->setNumberRoomsTo(4.5);
    parameter->setPriceTo(2500);
    parameter->setGeoLocationAreas(std::vector<std::shared_ptr<const quelmodal::QMDEGeoArea>>{
        std::make_shared<quelmodal::QMDEGeoArea>("Lisora", "Lisora", "geo-city-lisora", quelmodal::GeoAreaType::place),
        std::make_shared<quelmodal::QMDEGeoArea>("8000", "8000", "geo-zip-8000", quelmodal::GeoAreaType::place)});
    auto targeting = quelmoapp::SearchResultPageBannerCellViewModel({0, "rent", "en", "srp"}, parameter, true).customTargeting();
    ASSERT_TRUE(targeting);
    const auto& keys = targeting.value();
    EXPECT_EQ(keys.at("cl_kvpagetype"), "srp");
    EXPECT_EQ(keys.at("cl_kvchoosetype"), "rentflat");
    EXPECT_EQ(keys.at("cl_kvoffer_type"), "rent");
    // Room bounds lose their fraction, so 3.5 to 4.5 becomes "3 - 4". A bound that is not set is
    // written as "/": the price has just an upper one and gives "/ - 2500", the year of building
    // has neither and gives "/ - /".
    EXPECT_EQ(keys.at("cl_kvroom_ran"), "3 - 4");
    EXPECT_EQ(keys.at("cl_kvprice"), "/ - 2500");
    EXPECT_EQ(keys.at("cl_kvyearbuilt_ran"), "/ - /");
    EXPECT_EQ(keys.at("cl_kvgeo_term"), "geo-city-lisora,geo-zip-8000");
    EXPECT_EQ(keys.at("geosearch"), keys.at("cl_kvgeo_term"));
    // One of the areas is a zip code, yet it travels in the geo term with the others and gets no
    // key of its own.
    EXPECT_FALSE(keys.contains("cl_kvzip"));
    // The value depends on how the application was built, so either is accepted.
    EXPECT_TRUE(keys.at("cl_kvenv") == "prod" || keys.at("cl_kvenv") == "debug");

    // An empty list and no list are different cases: the empty list keeps the key with an empty
    // text, while nullopt leaves the key out.
    parameter->setGeoLocationAreas(std::vector<std::shared_ptr<const quelmodal::QMDEGeoArea>>{});
    auto emptyAreas = quelmoapp::customTargetingValues(*parameter, "srp");
    ASSERT_TRUE(emptyAreas);
    EXPECT_EQ(emptyAreas.value().at("cl_kvgeo_term"), "") << "an empty list gives an empty text";
    parameter->setGeoLocationAreas(std::nullopt);
    EXPECT_FALSE(quelmoapp::customTargetingValues(*parameter, "srp").value().contains("cl_kvgeo_term"));

    // Without consent the call still succeeds and returns an empty map. Callers must not take an
    // empty result for a failure.
    auto withheld = quelmoapp::SearchResultPageBannerCellViewModel({0, "rent", "en", "srp"}, parameter, false).customTargeting();
    ASSERT_TRUE(withheld);
    EXPECT_TRUE(withheld.value().empty());
}

// ---- the order header ----

TEST_F(ResultListPartsTest, TheHeaderCountsUpTo1000InItsLanguagesPluralAndKeepsItsTitleForOrdersTheSheetDoesNotOffer) {
    // 1000 is the last count shown exactly; from 1001 on the text stays "1000+".
    for (const auto& [count, text] : std::vector<std::pair<std::int64_t, std::string>>{
             {0, "0"}, {1000, "1000"}, {1001, "1000+"}, {250000, "1000+"}})
        EXPECT_EQ(quelmoapp::resultCountText(count), text);

    quelmoapp::registerSearchResultPageOrderHeaderViewNib();
    auto objects = uikit::UINib::nibWithName("SearchResultPageOrderHeaderView", nullptr)->instantiateWithOwner(nullptr);
    auto header = std::dynamic_pointer_cast<quelmoapp::SearchResultPageOrderHeaderView>(objects.front());
    ASSERT_TRUE(header);
    // The singular is chosen for 1, while 0 and 2 take the plural. The capped text takes the
    // plural as well.
    for (const auto& [count, text] : std::vector<std::pair<std::int64_t, std::string>>{
             {0, "0 results"}, {1, "1 result"}, {2, "2 results"}, {1001, "1000+ results"}}) {
        header->configureHeader(count, QMAResultSorting::latest);
        EXPECT_EQ(header->orderLabel.lock()->attributedText()->string(), text);
    }
    struct Language {
        std::string name, one, two;
    };
    for (const auto& language : std::vector<Language>{{"de", "1 Ergebnis", "2 Ergebnisse"},
                                                      {"fr", "1 résultat", "2 résultats"},
                                                      {"it", "1 risultato", "2 risultati"}}) {
        SCOPED_TRACE(language.name);
        // The preferred languages are set for the whole process, and the same header picks them up
        // at the next configureHeader call without being built again.
        foundation::Locale::setPreferredLanguages(std::vector<std::string>{language.name});
        header->configureHeader(1, QMAResultSorting::latest);
        EXPECT_EQ(header->orderLabel.lock()->attributedText()->string(), language.one);
        header->configureHeader(2, QMAResultSorting::latest);
        EXPECT_EQ(header->orderLabel.lock()->attributedText()->string(), language.two);
    }
    // English has to be restored here, because the titles checked next are English and the setting
    // would otherwise remain Italian.
    foundation::Locale::setPreferredLanguages(std::vector<std::string>{"en"});
    header->configureHeader(120, QMAResultSorting::latest);
    EXPECT_EQ(header->orderLabel.lock()->attributedText()->string(), "120 results");
    EXPECT_EQ(header->orderButton.lock()->titleForState(uikit::UIControlStateNormal), "Latest");
    // The cancel value is not an order the sheet offers, so the button keeps the title of the last
    // real order.
    header->configureHeader(120, QMAResultSorting::cancel);
    EXPECT_EQ(header->orderButton.lock()->titleForState(uikit::UIControlStateNormal), "Latest");
    header->sortButtonTapped();  // no delegate: nothing happens
}

// ---- sorting ----

class SorterDelegate final : public quelmoapp::QMAResultSorterDelegate {
public:
    void resultSorterDidStartSorting(quelmoapp::QMAResultSorter&, bool cancelled) override { started.push_back(cancelled); }
    void resultSorterDidFinishSorting(quelmoapp::QMAResultSorter&,
                                      const std::vector<std::shared_ptr<QMDEItem>>& results) override {
        finished.push_back(results);
    }
    // One entry is added for each call, so tests can check how often the sorter called as well as
    // what it passed.
    std::vector<bool> started;
    std::vector<std::vector<std::shared_ptr<QMDEItem>>> finished;
};

TEST_F(ResultListPartsTest, TheSheetOffersTheObjectTypesOptionsWithTheShownOneChecked) {
    auto sorter = std::make_shared<quelmoapp::QMAResultSorter>();
    auto delegate = std::make_shared<SorterDelegate>();
    sorter->setDelegate(delegate);
    // An action without a title becomes "" and keeps its place, so the positions in the list match
    // those in actions().
    const auto titles = [](const std::shared_ptr<uikit::UIAlertController>& sheet) {
        std::vector<std::string> names;
        for (const auto& action : sheet->actions()) names.push_back(action->title().value_or(""));
        return names;
    };
    parameter->setChoosetype("rentgarage");
    EXPECT_EQ(titles(sorter->sortingController(nullptr, nullptr, parameter)),
              (std::vector<std::string>{"Top offers", "Latest", "Price (low to high)", "Price (high to low)", "Cancel"}));
    // A flat gets two actions more than a garage, with a rooms option at index 4 and the cancel
    // action moved to index 6. The size is asserted first because the checks below index into the
    // actions.
    parameter->setChoosetype("rentflat");
    auto sheet = sorter->sortingController(nullptr, nullptr, parameter);
    ASSERT_EQ(sheet->actions().size(), 7u);
    EXPECT_EQ(titles(sheet)[4], "Rooms (fewest first)");
    EXPECT_TRUE(sheet->actions()[0]->isChecked()) << "top offers is shown at creation";
    EXPECT_FALSE(sheet->actions()[1]->isChecked());
    EXPECT_EQ(sheet->actions()[1]->style(), uikit::UIAlertActionStyle::destructive);
    EXPECT_EQ(sheet->actions()[6]->style(), uikit::UIAlertActionStyle::cancel);

    parameter->setChoosetype("somethingelse");
    EXPECT_EQ(titles(sorter->sortingController(nullptr, nullptr, parameter)), (std::vector<std::string>{"Cancel"}))
        << "a code in neither list can still be dismissed";
    // The object type is still the unknown one, so the action at index 0 of this new sheet is
    // Cancel. Calling its handler stands for the tap: the delegate hears of a cancelled start, and
    // the sorter takes over the cancel label.
    sorter->sortingController(nullptr, nullptr, parameter)->actions()[0]->handler()(*sheet->actions()[0]);
    EXPECT_EQ(delegate->started, (std::vector<bool>{true}));
    EXPECT_EQ(sorter->trackingLabel(), "cancel");
    EXPECT_TRUE(sorter->isAscending());
}

TEST_F(ResultListPartsTest, OnAPadTheSheetIsAPopoverAtTheCentreOfTheTopScreenWithoutAnArrow) {
    quelmo::test::PhoneScreen screen;
    ASSERT_TRUE(screen.start());
    // The idiom has to be set before the sheet is created, since the popover is configured while
    // sortingController runs. Settling the screen beforehand gives the top view its final bounds.
    uikit::UIDevice::currentDevice().setUserInterfaceIdiom(uikit::UIUserInterfaceIdiom::pad);
    auto top = std::make_shared<uikit::UIViewController>();
    screen.window()->setRootViewController(top);
    ASSERT_TRUE(screen.settle());
    parameter->setChoosetype("rentflat");
    auto sheet = std::make_shared<quelmoapp::QMAResultSorter>()->sortingController(nullptr, nullptr, parameter);
    auto popover = sheet->popoverPresentationController();
    ASSERT_TRUE(popover);
    EXPECT_EQ(popover->sourceView(), top->view());
    const auto bounds = top->view()->bounds();
    // The anchor is a point, a rectangle of zero size at the middle of the view. Together with no
    // permitted arrow direction this centres the sheet.
    EXPECT_EQ(popover->sourceRect(), (uikit::CGRect{bounds.midX(), bounds.midY(), 0, 0}));
    EXPECT_EQ(popover->permittedArrowDirections(), 0u);
}

TEST_F(ResultListPartsTest, PickingTheShownOrderHandsTheSameListingsBackAtOnce) {
    auto sorter = std::make_shared<quelmoapp::QMAResultSorter>();
    auto delegate = std::make_shared<SorterDelegate>();
    sorter->setDelegate(delegate);
    const auto shown = listings(3);
    // The request is refused twice, first before any sheet was made for a search and then before
    // an option was picked. Top offers counts as the shown order from the start, so picking it
    // reports the same listings to the delegate within the call, without waiting for a search.
    EXPECT_FALSE(sorter->requestSortedItems(shown, 3)) << "no search offered yet";
    parameter->setChoosetype("rentflat");
    sorter->sortingController(nullptr, nullptr, parameter);
    EXPECT_FALSE(sorter->requestSortedItems(shown, 3)) << "no option picked yet";
    sorter->setResultSorting(QMAResultSorting::topOffers);
    EXPECT_TRUE(sorter->requestSortedItems(shown, 3));
    ASSERT_EQ(delegate->finished.size(), 1u);
    EXPECT_EQ(delegate->finished[0], shown);
}

TEST_F(ResultListPartsTest, SortOptionsMapToTheSearchOrderByOfferType) {
    using quelmodal::SortType;
    // Both price directions map to the same search order, because the direction is kept apart from
    // the sort type. Rent is recognised in either case here, and another offer type uses the
    // purchase price.
    EXPECT_EQ(quelmoapp::sortType(QMAResultSorting::priceAscending, "RENT"), SortType::monthlyRent);
    EXPECT_EQ(quelmoapp::sortType(QMAResultSorting::priceDescending, "rent"), SortType::monthlyRent);
    EXPECT_EQ(quelmoapp::sortType(QMAResultSorting::priceAscending, "buy"), SortType::purchasePrice);
    EXPECT_EQ(quelmoapp::sortType(QMAResultSorting::latest, "buy"), SortType::dateCreated);
    EXPECT_EQ(quelmoapp::sortType(QMAResultSorting::roomsDescending, "buy"), SortType::numberOfRooms);
    // Distance has no search order of its own and falls back to the listing type.
    EXPECT_EQ(quelmoapp::sortType(QMAResultSorting::distance, "buy"), SortType::listingType);
    EXPECT_EQ(quelmoapp::resultSortingFromValue(100), std::nullopt);
    EXPECT_EQ(quelmoapp::allResultSortings().size(), 11u);
    EXPECT_EQ(quelmoapp::trackingLabel(QMAResultSorting::roomsAscending), "sortSize");
}

// ---- the listing cell ----

// Downloads that complete when the test says so.
class HeldDownloads final : public quelmoapp::ImageDownloader {
public:
    struct Request {
        std::string url;
        Priority priority;
        Completion completion;
    };
    // Nothing is answered here: the request is kept with its completion until a test calls it,
    // which lets a test choose the order in which pictures arrive. The requested output size is
    // not recorded.
    void downloadImage(const foundation::URL& url, std::optional<quelmoapp::ImageServiceOutputSize>, Priority priority,
                       Completion completion) override {
        requests.push_back({url.absoluteString(), priority, std::move(completion)});
    }
    void deleteCachedImages() override {}
    std::vector<Request> requests;
};

class ResultCellTest : public ResultListPartsTest {
protected:
    // The base fixture comes first, as model() inserts its listings into the store. No table lays
    // the cell out here, so it gets its frame by hand and goes straight into the window.
    void SetUp() override {
        ResultListPartsTest::SetUp();
        ASSERT_TRUE(phone.start());
        quelmoapp::registerSearchResultPageTableViewCellNibs();
        auto objects = uikit::UINib::nibWithName("SearchResultPageTableViewCell", nullptr)->instantiateWithOwner(nullptr);
        cell = std::dynamic_pointer_cast<quelmoapp::SearchResultPageTableViewCell>(objects.front());
        ASSERT_TRUE(cell);
        cell->setFrame({0, 0, 390, 338});
        phone.window()->addSubview(cell);
    }
    // Pending screen work runs to its end while the sink is still installed; the base fixture
    // removes it afterwards.
    void TearDown() override {
        EXPECT_TRUE(phone.settle());
        ResultListPartsTest::TearDown();
    }
    // The listing id and the picture's index are both part of the address, so a test can tell from
    // a request which row and which picture it belongs to. The view model gets the held
    // downloader, so its pictures wait for the test.
    quelmoapp::SearchResultPageCellViewModelPtr model(int pictures, const std::string& id) {
        auto item = listing(id);
        std::vector<std::shared_ptr<const quelmodal::QMDEListingPicture>> images;
        for (int i = 0; i < pictures; ++i)
            images.push_back(std::make_shared<quelmodal::QMDEListingPicture>(
                *foundation::URL::create("http://127.0.0.1:9/image/upload/listing/" + id + "/" + std::to_string(i) + ".jpg"), ""));
        item->setImages(images);
        return std::make_shared<quelmoapp::SearchResultPageCellViewModel>(item, false, downloads);
    }
    // Goes through the steps a table takes for a row: configure, announce the display, then lay
    // out. The strip is laid out separately because its picture cells exist only after its own
    // layout, and firstPicture() needs them.
    void show(const quelmoapp::SearchResultPageCellViewModelPtr& shown, long row) {
        auto table = uikit::UITableView::create({0, 0, 390, 844});
        cell->configure(shown, delegate, {0, row}, *table);
        cell->willDisplayCell({0, row});
        cell->layoutIfNeeded();
        cell->imageCollectionView.lock()->layoutIfNeeded();
    }
    // Returns null when the strip has no cell for its first picture, for example before layout, so
    // tests check the result before using it.
    std::shared_ptr<uikit::UIImageView> firstPicture() {
        auto strip = cell->imageCollectionView.lock();
        auto shown = std::dynamic_pointer_cast<quelmoapp::SearchResultPageImageCollectionViewCell>(
            strip->cellForItemAtIndexPath({0, 0}));
        return shown ? shown->listingImageView.lock() : nullptr;
    }

    class SwipeDelegate final : public quelmoapp::SearchResultPageTableViewCellDelegate {
    public:
        void didSwipeOnListingImage(const quelmoapp::SearchResultPageCellViewModelPtr&,
                                    quelmoapp::SearchResultPageTableViewCell&) override {
            ++swipes;
        }
        int swipes = 0;
    };

    quelmo::test::PhoneScreen phone;
    std::shared_ptr<HeldDownloads> downloads = std::make_shared<HeldDownloads>();
    std::shared_ptr<SwipeDelegate> delegate = std::make_shared<SwipeDelegate>();
    std::shared_ptr<quelmoapp::SearchResultPageTableViewCell> cell;
};

TEST_F(ResultCellTest, APictureThatArrivesAfterTheCellMovedToAnotherRowIsDropped) {
    show(model(3, "3000000001"), 0);
    ASSERT_FALSE(downloads->requests.empty());
    EXPECT_EQ(downloads->requests[0].priority, quelmoapp::ImageDownloader::Priority::veryHigh);
    // The completion is moved out before the list is cleared, since clearing would destroy it
    // along with its request. It then stands for a download that outlives the row it was started
    // for.
    auto late = std::move(downloads->requests[0].completion);
    downloads->requests.clear();

    show(model(2, "3000000002"), 7);
    ASSERT_FALSE(downloads->requests.empty());
    EXPECT_NE(downloads->requests[0].url.find("3000000002"), std::string::npos);
    late(uikit::UIImage::named("NoImageSmall"));
    ASSERT_TRUE(firstPicture());
    EXPECT_EQ(firstPicture()->image(), nullptr) << "the first row's picture does not show in the seventh";

    // The counter-check: the current row's own completion does set the picture. Without it, a cell
    // that dropped every picture would pass as well.
    downloads->requests[0].completion(uikit::UIImage::named("NoImageSmall"));
    EXPECT_NE(firstPicture()->image(), nullptr) << "the row's own picture shows";
}

TEST_F(ResultCellTest, SwipesSendOneEventPerPageAndAlwaysTellTheDelegate) {
    show(model(4, "3000000001"), 0);
    auto strip = cell->imageCollectionView.lock();
    // A plain cell is enough here, as the page comes from the index path and not from the cell.
    uikit::UICollectionViewCell any;
    // Announcing item 2 tells the cell which page is coming, and the end of the scrolling makes it
    // current. Going from page 0 to page 2 sends one event for each page passed, so two.
    cell->collectionViewWillDisplayCell(*strip, any, {0, 2});
    cell->scrollViewDidEndDecelerating(*strip);
    ASSERT_EQ(sink->events().size(), 2u) << "two pages forward";
    EXPECT_EQ(goal(0), "openNextImage");
    EXPECT_EQ(goal(1), "openNextImage");
    EXPECT_EQ(cell->imagePageControl.lock()->currentPage(), 2);
    cell->scrollViewDidEndDecelerating(*strip);
    EXPECT_EQ(sink->events().size(), 2u) << "a swipe back to the same page sends nothing";
    // The delegate is told at each end of scrolling, including the one that stayed on page 2, so
    // it counts two swipes while the second sent no event.
    EXPECT_EQ(delegate->swipes, 2);

    cell->collectionViewWillDisplayCell(*strip, any, {0, 1});
    cell->scrollViewDidEndDecelerating(*strip);
    ASSERT_EQ(sink->events().size(), 3u);
    EXPECT_EQ(goal(2), "openPreviousImage");
}

TEST_F(ResultCellTest, PrefetchingInsideTheStripSkipsTheSecondPicture) {
    show(model(4, "3000000001"), 0);
    auto strip = cell->imageCollectionView.lock();
    // Showing the row has already started downloads, and these must not be counted below.
    downloads->requests.clear();
    // Both items are asked for at once and nothing is requested, not even for item 2. The same
    // item asked for alone, just below, does start a download at the lowest priority.
    cell->collectionViewPrefetchItemsAtIndexPaths(*strip, {{0, 1}, {0, 2}});
    EXPECT_TRUE(downloads->requests.empty()) << "the second picture comes with prefetchSecondImage";
    cell->collectionViewPrefetchItemsAtIndexPaths(*strip, {{0, 2}});
    ASSERT_EQ(downloads->requests.size(), 1u);
    EXPECT_EQ(downloads->requests[0].priority, quelmoapp::ImageDownloader::Priority::veryLow);
    cell->prefetchSecondImage();
    ASSERT_EQ(downloads->requests.size(), 2u);
    // Pictures count from 0, so the second one ends in "/1.jpg".
    EXPECT_NE(downloads->requests[1].url.find("/1.jpg"), std::string::npos);
}

}  // namespace

// The listing detail page's sections without the network: their order, the
// texts of the price, map and key-facts sections, and the picture carousel.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "Platform/CoreLocation/CLLocation.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Foundation/TimeZone.hpp"
#include "Platform/UIKit/NSAttributedString+UIKit.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UIFont.hpp"
#include "QuelmoApp/Tests/DetailPageTestSupport.hpp"
#include "QuelmoApp/Classes/Analytics/AnalyticsEvent.hpp"
#include "QuelmoApp/Classes/Core/Fonts/ScaledFont.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageDataSource.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageSectionCells.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/ImageSection/DetailPageImageTableViewCell.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/MainInformationSection/DetailPageMainInformationTableViewCell.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/Map/DetailPageMapTableViewCell.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/PriceAndContactedState/DetailPageContactedTableViewCell.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/PriceAndContactedState/DetailPageContactedViewModel.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/DetailPage/DetailPageViewController.hpp"
#include "QuelmoApp/Tests/AnalyticsTestSupport.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "QuelmoApp/Tests/TrackingTestSupport.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEAttachment.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObjectContext+Additions.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"
#include "TestSupport/Harness.hpp"

namespace {

using namespace quelmoapp;
using quelmodal::QMDEItem;

// Checks the detail page's sections as plain objects: a listing is filled field by field and
// wrapped in a view model, and the test reads the model's texts or a cell configured with it.
// Where a model needs a remote flag, a link opener or an image loader, it is handed a recording
// fake, so the test sees what was asked for and decides the answer. The fixture registers the nibs
// and sets the locale and the event sink before any cell is loaded. The picture tests build on the
// same fixture and add a downloader whose requests stay open until a test completes them.
class DetailPageSections : public ::testing::Test {
protected:
    void SetUp() override {
        quelmoapptest::useApplicationMainBundle();
        // The expected English texts, and dates written like 11/9/23, rest on this locale and
        // language.
        foundation::Locale::setCurrent(foundation::Locale("en_US"));
        foundation::Locale::setPreferredLanguages(std::vector<std::string>{"en"});
        quelmoapptest::useRecordingVelmarSDK();
        // Has to come before a test loads a cell, since loadFromNib takes its cells from the
        // registered nibs.
        registerDetailPageNibs();
        AnalyticsEvent::setSink(events);
    }
    // The sink is shared by the process; clearing it keeps later tests from writing into this
    // fixture's recorder.
    void TearDown() override { AnalyticsEvent::setSink(nullptr); }

    // The default id serves tests that need one listing; a test that needs a second one, or that
    // checks the id in a log line, passes its own.
    std::shared_ptr<QMDEItem> newListing(const std::string& id = "3000000042") {
        return quelmoapptest::newStoredListing(id);
    }
    std::vector<std::string> eventNames() const { return quelmoapptest::eventNamesOf(*events); }

    std::shared_ptr<RecordingAnalyticsSink> events = std::make_shared<RecordingAnalyticsSink>();
};

// The runs of an attributed text as (text, point size of its font).
std::vector<std::pair<std::string, double>> runsWithFontSizes(const foundation::NSAttributedString& text) {
    std::vector<std::pair<std::string, double>> runs;
    for (const auto& run : text.runs()) {
        // Stays 0 for a run without a font, so a missing font shows up as a difference in size. An
        // attribute of another type would make the cast throw and fail the test.
        double size = 0;
        if (auto found = run.attributes.find(std::string(uikit::NSFontAttributeName)); found != run.attributes.end())
            if (auto font = std::any_cast<uikit::UIFontPtr>(found->second)) size = font->pointSize();
        runs.emplace_back(run.text, size);
    }
    return runs;
}

double brandFontSize(uikit::UIFontTextStyle style) {
    auto font = ScaledFont::defaultQMFont()->font(style);
    // The -1 for a missing font equals neither a real size nor the 0 that runsWithFontSizes gives,
    // so two missing fonts cannot match each other.
    return font ? font->pointSize() : -1;
}

// MARK: Section order

TEST_F(DetailPageSections, PicturesComeAloneFirstThenTheOtherSectionsInTheirOrderForAnyListing) {
    struct Case {
        const char* what;
        std::function<void(QMDEItem&)> fill;
    };
    // The two extremes, a listing with nothing set and one with nearly every special state, must
    // give the same rows in the same order. A row is therefore never left out for lack of data;
    // deciding what to hide is up to the cells.
    const Case cases[] = {
        {"a listing with no data", [](QMDEItem&) {}},
        {"an offline, paused, contacted listing with pictures and facts",
         [](QMDEItem& listing) {
             listing.setRemovedAt(foundation::Date());
             listing.setPaused(true);
             listing.setContactedType(quelmodal::ListingContactedType::mail);
             listing.setNumberRooms(3.5);
             listing.setImages({std::make_shared<quelmodal::QMDEListingPicture>(
                 *foundation::URL::create("http://127.0.0.1/image/upload/listing/1/1.jpg"), "Living room")});
         }},
    };
    for (const auto& c : cases) {
        auto listing = newListing();
        c.fill(*listing);
        const auto sections = DetailPageDataSource::buildSections(listing);
        ASSERT_EQ(sections.size(), 2u) << c.what;
        // The pictures have a section to themselves, which is what lets the page treat a tap on
        // section 0 as a tap on the carousel.
        ASSERT_EQ(sections[0].size(), 1u) << c.what;
        EXPECT_TRUE(std::dynamic_pointer_cast<DetailPageImageViewModel>(sections[0][0])) << c.what;
        std::vector<std::string> types;
        for (const auto& viewModel : sections[1]) {
            // Takes the class of the object itself and not of the pointer's declared type, so the
            // list shows which view model stands in each row.
            types.push_back(cellregistration::classNameOfType(typeid(*viewModel)));
            // The rows share the very listing that was passed in, not copies, so a change to it
            // reaches them all.
            EXPECT_EQ(viewModel->listing(), listing) << c.what;
        }
        EXPECT_EQ(types, (std::vector<std::string>{"DetailPageContactedViewModel", "DetailPageMapViewModel",
                                                   "DetailPageMainInformationViewModel", "DetailPageSpotlightViewModel",
                                                   "DetailPageTipsAndToolsViewModel", "DetailPagePPAViewModel",
                                                   "DetailPageObjectRefViewModel"}))
            << c.what;
        EXPECT_NE(DetailPageDataSource::buildSections(listing)[1][0], sections[1][0])
            << "each publication makes new view models";
    }
}

TEST_F(DetailPageSections, EachViewModelDequeuesItsOwnCellAndACellRefusesAnotherSectionsViewModel) {
    // In this style gtest starts the test program anew for each death check and runs this test up
    // to that point, instead of forking a process that may already have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto listing = newListing();
    auto table = uikit::UITableView::create({0, 0, 375, 800});
    // Four cells are registered one by one and the rest by the shared helper; a view model can
    // dequeue its cell only if that cell is registered with the table.
    cellregistration::registerCell<DetailPageImageTableViewCell>(*table);
    cellregistration::registerCell<DetailPageContactedTableViewCell>(*table);
    cellregistration::registerCell<DetailPageMapTableViewCell>(*table);
    cellregistration::registerCell<DetailPageMainInformationTableViewCell>(*table);
    registerDetailPageSectionCells(*table);
    const auto sections = DetailPageDataSource::buildSections(listing);
    // Puts the picture model in front of the seven others, in the same order as the class names
    // below, so that one index serves both lists.
    std::vector<DetailPageViewModelPtr> all{sections[0][0]};
    all.insert(all.end(), sections[1].begin(), sections[1].end());
    const std::vector<std::string> cells{"DetailPageImageTableViewCell", "DetailPageContactedTableViewCell",
                                         "DetailPageMapTableViewCell", "DetailPageMainInformationTableViewCell",
                                         "DetailPageSpotlightTableViewCell", "DetailPageTipsAndToolsTableViewCell", "DetailPagePPATableViewCell",
                                         "DetailPageObjectRefTableViewCell"};
    for (std::size_t i = 0; i < all.size(); ++i) {
        auto cell = all[i]->tableViewCellForRowAt(*table, uikit::IndexPath{0, 0});
        ASSERT_TRUE(cell);
        EXPECT_EQ(cellregistration::classNameOfType(typeid(*cell)), cells[i]);
        // The matching view model has to be accepted first; only then does the refusal of another
        // one say something about the type check.
        cell->configureCell(all[i]);
        // Pairs each cell with the next view model and the last cell with the first model: of
        // eight, index 7 takes index 0. A cell is thus never tested against its own kind.
        const auto& other = all[(i + 1) % all.size()];
        // The refusal ends a child process, so the cell in this process is unaffected and the loop
        // can go on.
        EXPECT_DEATH(cell->configureCell(other), "Incorrect detail page view model type") << cells[i];
    }
}

TEST_F(DetailPageSections, ThePictureRowIsThreeQuartersOfTheWidthOnAnUprightPhoneElseTwentyFirstsTimesNine) {
    using SizeClass = uikit::UIUserInterfaceSizeClass;
    struct Case {
        SizeClass horizontal, vertical;
        double height;
    };
    // Only compact width with regular height, an upright phone, gets three quarters of the width:
    // 375 × 3 / 4 = 281.25. Each of the other three combinations gets 375 / 21 × 9, about 160.71.
    const Case cases[] = {{SizeClass::compact, SizeClass::regular, 281.25},
                          {SizeClass::regular, SizeClass::regular, 375.0 / 21 * 9},
                          {SizeClass::compact, SizeClass::compact, 375.0 / 21 * 9},
                          {SizeClass::regular, SizeClass::compact, 375.0 / 21 * 9}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(DetailPageDataSource::imageRowHeight(375, c.horizontal, c.vertical), c.height);
    // Pins the height as a number, because the table above repeats the formula and would not show
    // a slip made in both places.
    EXPECT_NEAR(DetailPageDataSource::imageRowHeight(375, SizeClass::regular, SizeClass::compact), 160.71, 0.005);
}

// MARK: Price and contacted

TEST_F(DetailPageSections, TheTypeTextJoinsTheCategoryKeyAndTheOfferAndAnUnknownCategoryIsLogged) {
    struct Case {
        std::optional<std::string> category;
        std::optional<std::string> secondary;
        quelmodal::ListingOfferType offer;
        std::optional<std::string> expected;
    };
    // The text needs both a known category and a secondary category. An empty or missing secondary
    // gives no text, just as an unknown or missing main category does, but only the latter two are
    // logged.
    const Case cases[] = {
        {"APPT", "GARDEN_APARTMENT", quelmodal::ListingOfferType::rent, "Garden apartment for rent"},
        {"APPT", "GARDEN_APARTMENT", quelmodal::ListingOfferType::buy, "Garden apartment for sale"},
        {"SECONDARY", "HOBBY_ROOM", quelmodal::ListingOfferType::rent, "Hobby room for rent"},
        {"GASTRO", "HOTEL", quelmodal::ListingOfferType::buy, "Hotel for sale"},
        {"PARK", "SINGLE_GARAGE", quelmodal::ListingOfferType::rent, "Single garage for rent"},
        {"PROP", "BUILDING_LAND", quelmodal::ListingOfferType::buy, "Building land for sale"},
        {"APPT", "", quelmodal::ListingOfferType::rent, std::nullopt},
        {"APPT", std::nullopt, quelmodal::ListingOfferType::rent, std::nullopt},
        {"SPACESHIP", "FLAT", quelmodal::ListingOfferType::rent, std::nullopt},
        {std::nullopt, "FLAT", quelmodal::ListingOfferType::rent, std::nullopt},
    };
    for (const auto& c : cases) {
        // The short id turns up again in the log lines expected at the end of the test.
        auto listing = newListing("77");
        listing->setObjectCategory(c.category);
        listing->setSecondaryObjectCategory(c.secondary);
        listing->setOfferType(c.offer);
        // The text is read once for each case, so an odd category leaves one log line and the
        // expected list stays exact.
        EXPECT_EQ(DetailPageContactedViewModel(listing).listingType(), c.expected)
            << c.category.value_or("none") << " " << c.secondary.value_or("none");
    }
    std::vector<std::string> lines;
    // Collects the text lines the recording kit received, passing over records that carry no line.
    // Of the ten cases only two may log, the unknown category and the missing one, in the order in
    // which they ran.
    for (const auto& record : quelmoapptest::sdkRecords("crashreporting")) {
        if (auto line = record["line"].asString()) lines.push_back(*line);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"Listing with advID: 77 has the object category: SPACESHIP",
                                               "Listing with advID: 77 has no object category"}));
}

// The shapes are one run saying that the price is on request, a small currency followed by a large
// amount, and a single medium run for a price per square metre and year.
TEST_F(DetailPageSections, ThePriceHasThreeShapes) {
    using Style = uikit::UIFontTextStyle;
    struct Case {
        const char* what;
        std::optional<std::int64_t> price;
        std::optional<std::string> unit;
        std::optional<std::string> currency;
        std::vector<std::pair<std::string, double>> runs;
    };
    const auto onRequest = foundation::NSLocalizedString("detail.onRequest");
    // A price of 0 reads as no price at all, even with a currency set. MONTH, MONTHLY and no unit
    // share one shape, and a missing currency becomes CHF: 1250 gives a small "CHF" and then "
    // 1'250.-", with the space belonging to the large run.
    const std::vector<Case> cases = {
        {"no price", std::nullopt, "MONTH", "EUR", {{onRequest, brandFontSize(Style::title1)}}},
        {"price 0", 0, std::nullopt, "CHF", {{onRequest, brandFontSize(Style::title1)}}},
        {"a monthly rent without a currency",
         1250,
         "MONTH",
         std::nullopt,
         {{"CHF", brandFontSize(Style::caption1)}, {" 1'250.-", brandFontSize(Style::largeTitle)}}},
        {"MONTHLY",
         980,
         "MONTHLY",
         "EUR",
         {{"EUR", brandFontSize(Style::caption1)}, {" 980.-", brandFontSize(Style::largeTitle)}}},
        {"no unit",
         750000,
         std::nullopt,
         "CHF",
         {{"CHF", brandFontSize(Style::caption1)}, {" 750'000.-", brandFontSize(Style::largeTitle)}}},
        {"per square metre and year",
         250,
         "M2YEAR",
         "CHF",
         {{"CHF 250.-" + foundation::NSLocalizedString("detail.M2YEAR"), brandFontSize(Style::title1)}}},
    };
    for (const auto& c : cases) {
        auto listing = newListing();
        listing->setSellingPrice(c.price);
        listing->setPriceUnit(c.unit);
        listing->setCurrency(c.currency);
        // Compares texts and font sizes together, so an amount in the wrong size fails even when
        // the words are right.
        EXPECT_EQ(runsWithFontSizes(DetailPageContactedViewModel(listing).priceText()), c.runs) << c.what;
    }
}

TEST_F(DetailPageSections, TheStatusBoxShowsPausedOverRemoteViewingAndNoContactedLineWhenOffline) {
    struct Case {
        const char* what;
        bool paused, remote, offline;
        quelmodal::ListingContactedType contacted;
        bool pausedShown, contactedShown;
        const char* icon;
    };
    using Type = quelmodal::ListingContactedType;
    // Paused wins over remote viewing for the one icon, and it also hides the contacted line. An
    // offline listing shows no contacted line either, although it was contacted.
    const Case cases[] = {
        {"paused and contacted", true, true, false, Type::mail, true, false, "pausedInfoIcon"},
        {"remote viewing", false, true, false, Type::none, true, false, "remoteViewingIcon"},
        {"contacted by mail", false, false, false, Type::mail, false, true, nullptr},
        {"called", false, false, false, Type::call, false, true, nullptr},
        {"offline and contacted", false, false, true, Type::mail, false, false, nullptr},
        {"nothing to tell", false, false, false, Type::none, false, false, nullptr},
    };
    for (const auto& c : cases) {
        auto listing = newListing();
        listing->setPaused(c.paused);
        listing->setOffersRemoteViewing(c.remote);
        // Being offline is not a flag of its own; it follows from the listing having a removal
        // date.
        if (c.offline) listing->setRemovedAt(foundation::Date());
        listing->setContactedType(c.contacted);
        auto cell = cellregistration::loadFromNib<DetailPageContactedTableViewCell>();
        cell->configureCell(std::make_shared<DetailPageContactedViewModel>(listing));
        EXPECT_EQ(!cell->pausedStackView.lock()->isHidden(), c.pausedShown) << c.what;
        EXPECT_EQ(!cell->contactedStackView.lock()->isHidden(), c.contactedShown) << c.what;
        // The box behind the lines shows as soon as one of them does. The spacer has to follow it,
        // or an empty gap would stay where the box is hidden.
        const bool boxShown = c.pausedShown || c.contactedShown;
        EXPECT_EQ(!cell->contactedBackgroundView.lock()->isHidden(), boxShown) << c.what;
        EXPECT_EQ(!cell->infoStackViewSpacer.lock()->isHidden(), boxShown) << "the spacer follows the box: " << c.what;
        // The icon is compared only where the status line shows; in the other cases the line is
        // hidden and its image does not matter.
        if (c.icon) {
            EXPECT_EQ(cell->pausedImageView.lock()->image(), uikit::UIImage::named(c.icon)) << c.what;
        }
        if (c.contactedShown) {
            EXPECT_EQ(cell->contactedImageView.lock()->image(),
                      uikit::UIImage::named(c.contacted == Type::call ? "FavouritesContactedCall"
                                                                      : "FavouritesContactedMail"))
                << c.what;
        }
    }
}

TEST_F(DetailPageSections, TheContactedLineTellsWhenAndHowTheListingWasContacted) {
    // Now is the manual clock's 14 November 2023, 23:13 in Zurich.
    quelmo::test::useManualClock();
    // The day count depends on the time zone. The clock stands shortly before midnight in Zurich,
    // so in a zone two hours further east it would already be the 15th and "today" would name
    // another day.
    foundation::TimeZone::setCurrent(foundation::TimeZone::create("Europe/Zurich"));
    constexpr double day = 86400;
    using Type = quelmodal::ListingContactedType;
    struct Case {
        const char* what;
        Type type;
        std::optional<double> daysAgo;
        bool severalTimes;
        const char* line;
    };
    // Several contacts replace how and how long ago with a single last date, and without a date
    // only the bare word is left. Five days before 14 November is 9 November, written 11/9/23 in
    // this locale.
    const Case cases[] = {
        {"called today", Type::call, 0, false, "Called today"},
        {"written to yesterday", Type::mail, 1, false, "Message sent yesterday"},
        {"called five days ago", Type::call, 5, false, "Called 5 days ago, on 11/9/23"},
        {"written to several times", Type::mail, 5, true, "Last contacted on 11/9/23"},
        {"written to, no date kept", Type::mail, std::nullopt, false, "Contacted"},
    };
    for (const auto& c : cases) {
        auto listing = newListing();
        listing->setContactedType(c.type);
        listing->setIsContactedMultipleTimes(c.severalTimes);
        std::optional<foundation::Date> contacted;
        // Without a number of days the date stays empty and is still set on the listing, which
        // gives the case with no date kept.
        if (c.daysAgo) contacted = foundation::Date::now().addingTimeInterval(-*c.daysAgo * day);
        listing->setContactedTime(contacted);
        auto cell = cellregistration::loadFromNib<DetailPageContactedTableViewCell>();
        cell->configureCell(std::make_shared<DetailPageContactedViewModel>(listing));
        EXPECT_EQ(cell->contactedLabel.lock()->text(), c.line) << c.what;
        EXPECT_FALSE(cell->contactedStackView.lock()->isHidden()) << c.what;
    }
    // The same cell configured again for a call forgets the message and several-contacts flags.
    auto cell = cellregistration::loadFromNib<DetailPageContactedTableViewCell>();
    // The message sent several times comes first because it sets both flags; the single call after
    // it has to clear them, or the line would still speak of the last contact.
    auto several = newListing();
    several->setContactedType(Type::mail);
    several->setIsContactedMultipleTimes(true);
    several->setContactedTime(foundation::Date::now());
    cell->configureCell(std::make_shared<DetailPageContactedViewModel>(several));
    auto once = newListing("3000000043");
    once->setContactedType(Type::call);
    once->setContactedTime(foundation::Date::now());
    cell->configureCell(std::make_shared<DetailPageContactedViewModel>(once));
    EXPECT_EQ(cell->contactedLabel.lock()->text(), "Called today");
}

// MARK: Main information

TEST_F(DetailPageSections, TheFactRowsShowTheirValuesInTheirFormsAndHideWhatTheListingLacks) {
    auto listing = newListing();
    // Zero rooms counts as unknown and hides the row, while zero for the apartments and for the
    // floor are real values and show as "0".
    listing->setNumberRooms(0);
    listing->setNumberOfApartments(0);
    listing->setNumberOfToilets(2);
    listing->setFloor(0);
    // Areas are cut and not rounded, so 120.7 gives "120 ㎡". The lot size of 0.4 is cut to 0 and
    // its row disappears.
    listing->setSurfaceLiving(120.7);
    listing->setLotSize(0.4);
    listing->setCubage(850);
    listing->setRoomHeight(2.5);
    // Heights keep one decimal even for whole numbers, so 6 reads "6.0 m".
    listing->setHallHeight(6);
    listing->setFloorLoad(2.5);
    listing->setElevatorCapacity(1000);
    // This value is text already and goes through unchanged, sign included.
    listing->setGrossPremium("4.2 %");
    listing->setYearBuilt(1975);
    const DetailPageMainInformationViewModel model("㎡", "㎥", listing, nullptr);
    using Row = std::optional<std::string>;
    EXPECT_EQ(
        model.factRows(),
        (std::vector<Row>{std::nullopt, "0",      "2",          std::nullopt, std::nullopt, std::nullopt, "0",
                          std::nullopt, "120 ㎡", std::nullopt, std::nullopt, std::nullopt, "850 ㎥",     "2.5 m",
                          "6.0 m",      "2.5",    "1000",       std::nullopt, "4.2 %",      std::nullopt, "1975"}));
    // The model reads the listing at each call, so a change made after its creation shows. Room
    // counts have one decimal: 3 gives "3.0".
    listing->setNumberRooms(3);
    EXPECT_EQ(model.numberOfRooms(), Row("3.0"));
    listing->setNumberRooms(4.5);
    EXPECT_EQ(model.numberOfRooms(), Row("4.5"));
    // No date was set on the listing, so the text says that the date is on request.
    EXPECT_EQ(model.availableFrom(), foundation::NSLocalizedString("detail.availableOnRequest"));
}

TEST_F(DetailPageSections, TheMortgageLinkIsOfferedOnlyForSaleWhileTheFlagIsOnAndReadsTheFlagOnlyThen) {
    class CountingConfiguration final : public quelmodal::QMDFirebaseServiceInterface {
    public:
        bool enabled = false;
        // Mutable because the flag is read through a const method, which still has to count the
        // reading.
        mutable int reads = 0;
        // The remaining answers are fixed at zero, false or empty; only the advisory flag matters
        // to this test.
        std::uint64_t remoteConfigIntegerValue(const std::string&) override { return 0; }
        bool remoteConfigBoolValue(const std::string&) override { return false; }
        bool newStartScreenEnabled() const override { return false; }
        std::optional<std::string> HomefeedSpotlightItems() const override { return std::nullopt; }
        bool createAdsURLEnabled() const override { return false; }
        bool syncAlertsEnabled() const override { return false; }
        bool sneakyAlertsEnabled() const override { return false; }
        std::optional<std::string> companyName() const override { return std::nullopt; }
        std::optional<std::string> privacyPolicyUpdateNotice() const override { return std::nullopt; }
        bool sellerLeadEnabled() const override { return false; }
        bool financialAdvisoryEnabled() const override {
            ++reads;
            return enabled;
        }
    };
    auto configuration = std::make_shared<CountingConfiguration>();
    auto listing = newListing();
    // The model keeps the listing and the configuration and asks them at every call, which is why
    // one model can be taken through the combinations below.
    DetailPageMainInformationViewModel model("㎡", "㎥", listing, configuration);
    listing->setOfferType(quelmodal::ListingOfferType::rent);
    // The flag is on while the listing is a rental, so it is the offer type alone that hides the
    // link here.
    configuration->enabled = true;
    EXPECT_TRUE(model.shouldHideFinancialAdvisoryIntegration());
    // Proves the order of the two conditions: the offer type is looked at first, and the flag is
    // left unread when the answer is already settled.
    EXPECT_EQ(configuration->reads, 0) << "a rental never reads the flag";
    listing->setOfferType(quelmodal::ListingOfferType::buy);
    EXPECT_FALSE(model.shouldHideFinancialAdvisoryIntegration());
    // Now the listing is for sale and the flag alone hides the link.
    configuration->enabled = false;
    EXPECT_TRUE(model.shouldHideFinancialAdvisoryIntegration());

    // The cell shows and hides the link with it, and a reused cell follows its new listing.
    auto cell = cellregistration::loadFromNib<DetailPageMainInformationTableViewCell>();
    configuration->enabled = true;
    // Gives the first fact row a value, so that the rental configured later, which has no rooms,
    // can show the reused cell hiding that row again.
    listing->setNumberRooms(3.5);
    cell->configureCell(std::make_shared<DetailPageMainInformationViewModel>("㎡", "㎥", listing, configuration));
    EXPECT_FALSE(cell->moneyParkContainerView.lock()->isHidden());
    EXPECT_FALSE(cell->factStackViews[0].lock()->isHidden());
    EXPECT_EQ(cell->moneyParkTextView.lock()->attributedText().string(),
              foundation::NSLocalizedString("listing.detail.moneyPark.buttonTitle"));
    auto rental = newListing("9");
    rental->setOfferType(quelmodal::ListingOfferType::rent);
    // The flag is still on, so the link disappears because of the new listing and not because of
    // the configuration.
    cell->configureCell(std::make_shared<DetailPageMainInformationViewModel>("㎡", "㎥", rental, configuration));
    EXPECT_TRUE(cell->moneyParkContainerView.lock()->isHidden());
    EXPECT_TRUE(cell->factStackViews[0].lock()->isHidden());
    // The fact rows take the places 0 to 20; this one comes after them and has a text even without
    // a date.
    EXPECT_FALSE(cell->factStackViews[21].lock()->isHidden()) << "availability is always shown";
}

TEST_F(DetailPageSections, TheMortgageLinkPutsZipcodeBeforePriceThenTheCampaignItemsAsItsWholeQuery) {
    auto listing = newListing();
    const DetailPageMainInformationViewModel model("㎡", "㎥", listing, nullptr);
    const auto campaign = foundation::NSLocalizedString("detailpage.mainsection.moneypark.utmparams");
    const auto base = foundation::NSLocalizedString("detailpage.mainsection.moneypark.url");
    // The expected links below are put together by adding "?" to the base, which is right only if
    // the base has no query of its own.
    ASSERT_EQ(base.find('?'), std::string::npos);
    // Without a postal code or a price, their items are left out altogether instead of standing
    // there empty.
    EXPECT_EQ(model.moneyParkURL()->absoluteString(), base + "?" + campaign);
    // This is not the field behind the address in the map section, which the map tests fill
    // through setPropertyZIP.
    listing->setZip("8004");
    listing->setSellingPrice(1250000);
    // Order counts here: postal code, price, campaign. The price is written as plain digits,
    // 1250000, without the separators used on the page.
    EXPECT_EQ(model.moneyParkURL()->absoluteString(), base + "?zipcode=8004&price=1250000&" + campaign);
}

TEST_F(DetailPageSections, CampaignItemsSkipEmptyPiecesAndPiecesWithoutAValue) {
    using Items = std::vector<foundation::URLQueryItem>;
    struct Case {
        const char* source;
        Items items;
    };
    // Empty pieces are dropped both between "&" signs and around "=" signs, and what is left needs
    // a name and a value. So "a==1" gives a and 1, "a=1=2" keeps only the first two parts, and
    // "=1" or "b=" has one part left and is skipped.
    const Case cases[] = {
        {"utm_source=app&utm_medium=ios", {{"utm_source", "app"}, {"utm_medium", "ios"}}},
        {"&&a=1&&b=2&", {{"a", "1"}, {"b", "2"}}},
        {"alone&a=1", {{"a", "1"}}},
        {"a==1", {{"a", "1"}}},
        {"a=1=2&b=3", {{"a", "1"}, {"b", "3"}}},
        {"=1&b=", {}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DetailPageMainInformationViewModel::UtmParams(c.source).items, c.items) << c.source;
}

// MARK: Map

class RecordingOpener final : public URLOpener {
public:
    // Set by a test to make the second map application seem installed.
    bool secondMapsInstalled = false;
    std::vector<std::string> opened;
    // Says yes to every scheme except comgooglemaps, which depends on the switch above; the
    // system's own map link can therefore always be opened.
    bool canOpenURL(const foundation::URL& url) override {
        return url.scheme() != "comgooglemaps" || secondMapsInstalled;
    }
    // Only notes the link. The completion is dropped without being called, so nothing that waits
    // for a link to have opened would run with this opener.
    void open(const foundation::URL& url, foundation::Value::Dictionary,
              foundation::UniqueFunction<void(bool)>) override {
        opened.push_back(url.absoluteString());
    }
};

TEST_F(DetailPageSections, TheAddressAndThePlaceOfTheDirectionsFollowWhatTheListingHas) {
    struct Case {
        const char* what;
        std::optional<std::string> street, zip, city, country;
        bool located;
        std::optional<std::string> address;
        std::optional<std::string> place;
    };
    // The address shows what there is, and the country only when street, postal code and city are
    // all missing. The place for the directions is made from the street, with the postal code if
    // known, in percent-encoded form; without a street it falls back to the coordinates, and
    // without a location there is none.
    const Case cases[] = {
        {"street, postal code and city", "Lange Gasse 4", "8004", "Zürich", "XM", true, "Lange Gasse 4, 8004 Zürich",
         "Lange%20Gasse%204%208004"},
        {"street and city", "Lange Gasse 4", std::nullopt, "Zürich", "XM", true, "Lange Gasse 4, Zürich",
         "Lange%20Gasse%204"},
        {"postal code alone", std::nullopt, "8004", std::nullopt, "XM", true, "8004", "44.5,-30.25"},
        {"the country alone", std::nullopt, std::nullopt, std::nullopt, "XM", true, "XM", "44.5,-30.25"},
        {"nothing", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto listing = newListing();
        listing->setPropertyStreet(c.street);
        listing->setPropertyZIP(c.zip);
        listing->setPropertyCityname(c.city);
        listing->setCountry(c.country);
        // The last case leaves the location unset, which is different from a location at zero.
        if (c.located) listing->setGeoCLLocation(std::make_shared<corelocation::CLLocation>(44.5, -30.25));
        const DetailPageMapViewModel model(listing, std::make_shared<RecordingOpener>());
        const auto address = model.addressAttributedString();
        // Turns a missing text into an empty optional, so that "no address" is compared as such
        // and not as an empty string.
        EXPECT_EQ(address ? std::optional(address->string()) : std::nullopt, c.address) << c.what;
        EXPECT_EQ(model.mapDisplayName(), c.place) << c.what;
    }
}

TEST_F(DetailPageSections, RoomsAndLivingSpaceStandThreeSpacesApartWithTheirWords) {
    auto listing = newListing();
    const DetailPageMapViewModel model(listing, std::make_shared<RecordingOpener>());
    // With neither value there is no text at all, rather than an empty one.
    EXPECT_FALSE(model.roomsAndLivingSpaceAttributedString());
    listing->setNumberRooms(2.5);
    // The area is cut to whole metres, so 74.6 reads 74.
    listing->setSurfaceLiving(74.6);
    EXPECT_EQ(model.roomsAndLivingSpaceAttributedString()->string(), "2.5 rooms   74 m² Living space");
    // With the rooms gone, the three separating spaces have to go as well, so the text begins with
    // the area.
    listing->setNumberRooms(std::nullopt);
    EXPECT_EQ(model.roomsAndLivingSpaceAttributedString()->string(), "74 m² Living space");
}

TEST_F(DetailPageSections, DirectionsOpenTheSystemMapsOrOfferTheChoiceAndAreTrackedEitherWay) {
    class Presenter final : public DetailPageTableViewCellDelegate {
    public:
        // Height changes do not matter to this test; only what the cell wants to present is kept.
        void cellDidChangeHeight(DetailPageTableViewCell&) override {}
        void doPresent(const uikit::UIViewControllerPtr& controller, const uikit::UIViewPtr&) override {
            presented.push_back(controller);
        }
        std::vector<uikit::UIViewControllerPtr> presented;
    };
    auto presenter = std::make_shared<Presenter>();
    auto opener = std::make_shared<RecordingOpener>();
    auto listing = newListing();
    listing->setPropertyStreet("Lange Gasse 4");
    listing->setPropertyZIP("8004");
    listing->setGeoCLLocation(std::make_shared<corelocation::CLLocation>(44.5, -30.25));
    auto cell = cellregistration::loadFromNib<DetailPageMapTableViewCell>();
    cell->setDelegate(presenter);
    cell->configureCell(std::make_shared<DetailPageMapViewModel>(listing, opener));
    // Only the system's maps can open at this point, so the tap goes straight to the link and no
    // choice is presented.
    cell->showOnMapButtonTapped(nullptr);
    EXPECT_TRUE(presenter->presented.empty());
    EXPECT_EQ(
        opener->opened,
        (std::vector<std::string>{"http://maps.quelmo.example/?daddr=44.5,-30.25&address=Lange%20Gasse%204%208004"}));

    // With a second application available, the same tap has to present a sheet instead of opening
    // something itself.
    opener->secondMapsInstalled = true;
    cell->showOnMapButtonTapped(nullptr);
    ASSERT_EQ(presenter->presented.size(), 1u);
    auto sheet = std::dynamic_pointer_cast<uikit::UIAlertController>(presenter->presented[0]);
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->actions().size(), 3u);
    // Runs the handler of the second action as a tap on it would. Its link has the coordinates as
    // the centre and the encoded street and postal code as the search text.
    sheet->actions()[1]->handler()(*sheet->actions()[1]);
    EXPECT_EQ(opener->opened.back(), "comgooglemaps://?center=44.5,-30.25&views=traffic&q=Lange%20Gasse%204%208004");
    EXPECT_EQ(eventNames().size(), 2u) << "one showOnMap per tap, whatever is chosen later";

    // Without a location nothing opens and the system link's absence is recorded.
    auto nowhere = newListing("5");
    // The same cell takes a listing without a location, so the links opened earlier must not be
    // used again.
    cell->configureCell(std::make_shared<DetailPageMapViewModel>(nowhere, opener));
    const auto openedBefore = opener->opened.size();
    cell->showOnMapButtonTapped(nullptr);
    EXPECT_EQ(opener->opened.size(), openedBefore);
    // The tap is tracked even though nothing could be opened, which makes this the third event.
    EXPECT_EQ(eventNames().size(), 3u);
    bool recorded = false;
    // Goes through all the records, because the kit may have received others before this one; a
    // single match of domain and code is enough.
    for (const auto& record : quelmoapptest::sdkRecords("crashreporting"))
        recorded =
            recorded || (record["domain"].stringOr("") == "DetailPageMapViewModel" && record["code"].asInt64() == 75);
    EXPECT_TRUE(recorded);
}

// MARK: Pictures

class RecordingDownloader final : public ImageDownloader {
public:
    // Never answers by itself: it notes the request and keeps the completion, so pages stay in
    // their loading state until a test calls it. The three lists grow together, and one index
    // means the same request in each.
    void downloadImage(const foundation::URL& imageUrl, std::optional<ImageServiceOutputSize> size, Priority,
                       Completion completion) override {
        requested.push_back(imageUrl.absoluteString());
        sizes.push_back(size);
        pending.push_back(std::move(completion));
    }
    void deleteCachedImages() override {}
    std::vector<std::string> requested;
    std::vector<std::optional<ImageServiceOutputSize>> sizes;
    // A test ends a load by calling an entry, with an image for success or with null for failure.
    std::vector<Completion> pending;
};

class DetailPagePictures : public DetailPageSections {
protected:
    // Pictures are numbered from 1 in both link and title, so the entry at index 2 is 3.jpg,
    // "Picture 3". A count of 0 gives a listing with an empty picture list.
    std::shared_ptr<QMDEItem> listingWithPictures(int count) {
        auto listing = newListing();
        std::vector<std::shared_ptr<const quelmodal::QMDEListingPicture>> pictures;
        for (int i = 1; i <= count; ++i)
            pictures.push_back(std::make_shared<quelmodal::QMDEListingPicture>(
                *foundation::URL::create("http://127.0.0.1/image/upload/listing/1/" + std::to_string(i) + ".jpg"),
                "Picture " + std::to_string(i)));
        listing->setImages(pictures);
        return listing;
    }
    std::shared_ptr<DetailPageImageTableViewCell> configuredCell(const std::shared_ptr<QMDEItem>& listing) {
        auto cell = cellregistration::loadFromNib<DetailPageImageTableViewCell>();
        // The frame is set before configuring and the layout is done right after, since pages are
        // as wide as the gallery and scrolling by page needs a real width.
        cell->setFrame({0, 0, 375, 281.25});
        cell->configureCell(std::make_shared<DetailPageImageViewModel>(listing, downloader));
        cell->layoutIfNeeded();
        return cell;
    }
    // Takes fractions too: at a width of 375 points, page 1.9 is an offset of 712.5. The cell's
    // scroll handler is called directly, so the test does not depend on the scroll view reporting
    // the new offset.
    void scrollToPage(DetailPageImageTableViewCell& cell, double page) {
        auto gallery = cell.gallery.lock();
        gallery->setContentOffset({page * gallery->frame().width(), 0});
        cell.scrollViewDidScroll(*gallery);
    }
    std::shared_ptr<RecordingDownloader> downloader = std::make_shared<RecordingDownloader>();
};

// Follows the loading one step ahead: the start asks for pictures 1 and 2, page 1 adds the third
// and page 2 the fourth. Going back and forth afterwards asks for nothing new, so four requests
// are all there are.
TEST_F(DetailPagePictures, TwelvePicturesCountFromOneAndLoadTheFirstTwoThenOneAheadEachOnce) {
    auto cell = configuredCell(listingWithPictures(12));
    EXPECT_EQ(cell->pageViewLabel.lock()->text(), std::optional<std::string>("1/12"));
    EXPECT_FALSE(cell->pageView.lock()->isHidden());
    EXPECT_TRUE(cell->noImageLabel.lock()->isHidden());
    ASSERT_EQ(cell->imageViews().size(), 12u);
    EXPECT_EQ(cell->imageViews()[2]->accessibilityLabel(), std::optional<std::string>("Picture 3"));
    EXPECT_EQ(downloader->requested.size(), 2u);
    EXPECT_EQ(downloader->sizes[0], ImageServiceOutputSize::small);
    // No completion has been called yet, so the first page is still loading and shows its activity
    // indicator.
    EXPECT_TRUE(cell->imageViews()[0]->imageType()->isLoading());
    EXPECT_TRUE(cell->imageViews()[0]->viewWithTag(DetailPageImageView::activityIndicatorTag));

    scrollToPage(*cell, 1);
    EXPECT_EQ(cell->pageViewLabel.lock()->text(), std::optional<std::string>("2/12"));
    scrollToPage(*cell, 2);
    // Page 1.9 already counts as page 1, because the fraction is cut off. That gives a step back
    // to 2 of 12 and, with the next line, another step forward to 3 of 12.
    scrollToPage(*cell, 1.9);  // dragged back a few points
    scrollToPage(*cell, 2);
    EXPECT_EQ(downloader->requested,
              (std::vector<std::string>{
                  "http://127.0.0.1/image/upload/listing/1/1.jpg", "http://127.0.0.1/image/upload/listing/1/2.jpg",
                  "http://127.0.0.1/image/upload/listing/1/3.jpg", "http://127.0.0.1/image/upload/listing/1/4.jpg"}));
    std::vector<std::string> details;
    for (const auto& event : events->events()) {
        auto texts = test::eventTexts(event);
        details.push_back(texts["interaction_goal"] + " " + texts["interaction_detail"]);
    }
    // Turns are tracked each time, even to a picture seen before, while downloads are not
    // repeated. The numbers count from one, like the counter on the page.
    EXPECT_EQ(details, (std::vector<std::string>{"openNextImage 2_12", "openNextImage 3_12", "openPreviousImage 2_12",
                                                 "openNextImage 3_12"}));
    // The model's index counts from zero, so 2 here is the third picture, the one the counter
    // calls 3/12.
    EXPECT_EQ(cell->model()->currentIndex(), 2);

    // A picture arrives, another fails: each page shows its own outcome.
    auto image = uikit::UIImage::create(2, 2, std::vector<std::uint8_t>(16, 255));
    // The answers are given for the first two requests, which belong to the first two pages; one
    // succeeds and the other fails, and neither may change the other's page.
    downloader->pending[0](image);
    downloader->pending[1](nullptr);
    EXPECT_EQ(*cell->imageViews()[0]->imageType(), DetailPageImageView::DetailPageImageViewType::loaded(image));
    EXPECT_TRUE(cell->imageViews()[1]->imageType()->isNoImage());
    // The indicator has to be taken away once the picture is there, or it would go on turning
    // above it.
    EXPECT_FALSE(cell->imageViews()[0]->viewWithTag(DetailPageImageView::activityIndicatorTag));

    // A later publication leaves the carousel as it is.
    const auto views = cell->imageViews();
    // The new listing has only 3 pictures, so a rebuilt carousel would show at once in the views
    // and the counter. Keeping the old one spares a person who is looking at picture 3 from being
    // thrown back to the start.
    cell->configureCell(std::make_shared<DetailPageImageViewModel>(listingWithPictures(3), downloader));
    EXPECT_EQ(cell->imageViews(), views);
    EXPECT_EQ(cell->pageViewLabel.lock()->text(), std::optional<std::string>("3/12"));
}

TEST_F(DetailPagePictures, NoPicturesShowThePlaceholderPageWithoutCounterOrScrollingAndOnePictureNoCounter) {
    auto cell = configuredCell(listingWithPictures(0));
    // One page is made even without pictures, to carry the placeholder image.
    ASSERT_EQ(cell->imageViews().size(), 1u);
    EXPECT_TRUE(cell->imageViews()[0]->imageType()->isNoImage());
    EXPECT_EQ(cell->imageViews()[0]->image(), uikit::UIImage::named("NoImage"));
    EXPECT_FALSE(cell->noImageLabel.lock()->isHidden());
    EXPECT_TRUE(cell->pageView.lock()->isHidden());
    EXPECT_FALSE(cell->gallery.lock()->isScrollEnabled());
    // The placeholder comes with the application, so nothing is asked of the downloader.
    EXPECT_TRUE(downloader->requested.empty());

    auto single = configuredCell(listingWithPictures(1));
    EXPECT_TRUE(single->pageView.lock()->isHidden());
    EXPECT_FALSE(single->gallery.lock()->isScrollEnabled());
    // Both cells share the downloader and the empty one asked for nothing, so this single request
    // is for the one picture; there is no second to load ahead.
    EXPECT_EQ(downloader->requested.size(), 1u);
}

TEST_F(DetailPagePictures, TheVirtualTourOpensOnlyAWebLinkAndIsTrackedOnceOpened) {
    struct Case {
        const char* link;
        bool offered;
    };
    // Only web links are offered, and the scheme is compared without regard to case, so "HTTP"
    // passes as well.
    const Case cases[] = {{"https://127.0.0.1/web/tour/1", true},
                          {"HTTP://127.0.0.1/web/tour/2", true},
                          {"javascript:alert(1)", false},
                          {"file:///etc/passwd", false},
                          {"tel:+41000000", false}};
    // The shared application keeps its list of opened links from case to case, so each case
    // compares with the count just before its tap.
    auto application = uikit::UIApplication::sharedApplication();
    for (const auto& c : cases) {
        auto listing = listingWithPictures(2);
        listing->setAttachments({std::make_shared<quelmodal::QMDEAttachment>(
            foundation::URL::create(c.link), "Tour", quelmodal::QMDEAttachment::AttachmentType::virtualTour)});
        auto cell = configuredCell(listing);
        EXPECT_EQ(!cell->virtualTourView.lock()->isHidden(), c.offered) << c.link;
        const auto opensBefore = application->openRequests().size();
        const auto eventsBefore = events->events().size();
        // The handler is called even where the badge is hidden, so it has to refuse such a link by
        // itself and not rely on the badge being out of reach.
        cell->clickVirtualTour(nullptr);
        EXPECT_EQ(application->openRequests().size(), opensBefore + (c.offered ? 1 : 0)) << c.link;
        if (c.offered)
            EXPECT_TRUE(foundation::RunLoop::main().runUntil([&] {
                return events->events().size() == eventsBefore + 1;
            })) << "tracked once the link opened: "
                << c.link;
        else
            EXPECT_EQ(events->events().size(), eventsBefore) << c.link;
    }
}

TEST_F(DetailPagePictures, TheSmallVirtualTourBadgeTakesTapsWithinAFingersReachOfIt) {
    auto listing = listingWithPictures(2);
    listing->setAttachments({std::make_shared<quelmodal::QMDEAttachment>(
        foundation::URL::create("https://127.0.0.1/web/tour/1"), "Tour",
        quelmodal::QMDEAttachment::AttachmentType::virtualTour)});
    auto cell = configuredCell(listing);
    auto badge = cell->virtualTourView.lock();
    // Converted to the cell's coordinates, because the points given to the cell's hitTest are in
    // that space.
    const auto drawn = badge->convertRectToView(badge->bounds(), cell);
    ASSERT_LT(drawn.height(), 44) << "the badge is drawn as a small pill";
    // The height missing to 44 points is shared between top and bottom. A badge 24 points high,
    // for example, would reach (44 − 24) / 2 = 10 points beyond each edge.
    const auto reach = (44 - drawn.height()) / 2;
    // One point inside the limit above and below, where the badge must still take the tap although
    // nothing of it is drawn there.
    for (const auto point : {uikit::CGPoint{drawn.midX(), drawn.minY() - reach + 1},
                             uikit::CGPoint{drawn.midX(), drawn.maxY() + reach - 1}})
        EXPECT_EQ(cell->hitTest(point), badge) << point.y;
    // Beyond the 44 pt box the carousel takes the tap, as it selects the row.
    EXPECT_NE(cell->hitTest({drawn.midX(), drawn.minY() - reach - 2}), badge);
}

}  // namespace

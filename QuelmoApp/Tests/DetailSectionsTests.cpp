// The detail page's text, link and promotion sections without the network:
// when each is present, the addresses they open (compared as parsed
// components), what their buttons track and open, and their cells on screen.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Foundation/URLComponents.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Platform/SDKs/Translation/Translator.hpp"
#include "Platform/SafariServices/SFSafariViewController.hpp"
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UICollectionViewFlowLayout.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIScreenAudit.hpp"
#include "QuelmoApp/Classes/Analytics/AnalyticsEvent.hpp"
#include "QuelmoApp/Classes/Core/RemoteConfig/QMAFirebase.hpp"
#include "QuelmoApp/Classes/Core/RemoteConfig/QMARemoteConfigClient.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/AdNumberAndObjectRef/DetailPageObjectRefTableViewCell.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/AdNumberAndObjectRef/DetailPageObjectRefViewModel.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/Advertiser/DetailPageAdvertiserTableViewCell.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/Attachments/DetailPageAttachmentsTableViewCell.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/Costs/DetailPageCostsTableViewCell.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/Costs/DetailPageCostsViewModel.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DescriptionSection/DetailPageDescriptionTableViewCell.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageDataSource.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/DetailPageSectionCells.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/FeaturesAndFurnishing/DetailPageFeaturesAndFurnishingTableViewCell.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/FraudDetection/DetailPageFraudDetectionTableViewCell.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/PPA/DetailPagePPATableViewCell.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/Spotlight/DetailPageSpotlightTableViewCell.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/Survey/DetailPageSurveyTableViewCell.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/TipsAndTools/DetailPageTipsAndToolsTableViewCell.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/DetailPage/DetailPageViewController.hpp"
#include "QuelmoApp/Tests/AnalyticsTestSupport.hpp"
#include "QuelmoApp/Tests/DetailPageTestSupport.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "QuelmoApp/Tests/TrackingTestSupport.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEAttachment.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObjectContext+Additions.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"
#include "TestSupport/Screen/PhoneScreen.hpp"

namespace {

using namespace quelmoapp;
using quelmodal::QMDEItem;
using Items = std::vector<std::pair<std::string, std::string>>;

// An address as its parts: scheme, host, path and the query items in order.
struct UrlParts {
    // The query stays a vector of pairs instead of a map, because the defaulted comparison then
    // checks the order of the items and keeps duplicate names apart. Two addresses that differ
    // only in the order of their query items are unequal here.
    std::string scheme, host, path;
    Items query;
    bool operator==(const UrlParts&) const = default;
};

std::ostream& operator<<(std::ostream& out, const UrlParts& parts) {
    out << parts.scheme << "://" << parts.host << parts.path;
    for (const auto& [name, value] : parts.query) out << " [" << name << "=" << value << "]";
    return out;
}

// A missing address becomes the scheme "none" with the other parts empty. A comparison against an
// expected address then fails with a readable difference, and the test does not dereference an
// empty optional.
UrlParts partsOf(const std::optional<foundation::URL>& url) {
    if (!url) return {"none", "", "", {}};
    const auto components = foundation::URLComponents::create(*url, false);
    UrlParts parts{components.scheme().value_or(""), components.host().value_or(""), components.path(), {}};
    for (const auto& item : components.queryItems().value_or(std::vector<foundation::URLQueryItem>{}))
        parts.query.emplace_back(item.name, item.value.value_or("<none>"));
    return parts;
}

// A remote configuration answering the scripted values, as fetched ones.
class ScriptedRemoteConfig final : public QMARemoteConfigClient {
public:
    // Public and mutable, so a test can change an answer after the client has been handed over;
    // the next lookup sees the new value.
    std::map<std::string, std::string> values;
    void configureCore(int) override {}
    void setDefaults(const foundation::Value::Dictionary&) override {}
    // A listed key is reported with the source remote, which tells it apart from a built-in
    // default. An unlisted key gets a default-constructed value, so an empty map behaves like a
    // configuration that delivered nothing.
    remoteconfig::RemoteConfigValue configValueForKey(const std::string& key) const override {
        if (auto found = values.find(key); found != values.end())
            return {found->second, remoteconfig::RemoteConfigSource::remote};
        return {};
    }
    std::optional<foundation::Date> lastFetchTime() const override { return std::nullopt; }
    // The three calls from here on drop their completion without calling it. Code that waits for a
    // fetch or an activation to finish would wait forever with this client, so tests have to read
    // the values directly.
    void fetchWithExpirationDuration(double, remoteconfig::RemoteConfig::FetchCompletion) override {}
    void fetch(remoteconfig::RemoteConfig::FetchCompletion) override {}
    void activate(remoteconfig::RemoteConfig::ActivateCompletion) override {}
};

// Takes the place of the page behind a cell and records what the cell asks of it. It leaves
// advertiserCell to the delegate's own default, so a test about dialling needs a delegate that
// overrides that method too.
class RecordingSectionsPage final : public DetailPageTableViewCellDelegate {
public:
    void cellDidChangeHeight(DetailPageTableViewCell&) override { ++heightChanges; }
    void doPresent(const uikit::UIViewControllerPtr& controller, const uikit::UIViewPtr&) override {
        presented.push_back(controller);
    }
    // Controllers that are not in-app browsers are skipped, so this list can be shorter than
    // `presented`. Tests that must prove nothing at all was shown compare the size of `presented`
    // instead.
    std::vector<std::string> presentedURLs() const {
        std::vector<std::string> urls;
        for (const auto& controller : presented)
            if (auto browser = std::dynamic_pointer_cast<safariservices::SFSafariViewController>(controller))
                urls.push_back(browser->initialURL().absoluteString());
        return urls;
    }
    int heightChanges = 0;
    // Holds the controllers strongly, so their addresses can still be read after the cell has let
    // go of them.
    std::vector<uikit::UIViewControllerPtr> presented;
};

// Common ground for the section tests: English with the Swiss region, the registered nibs and a
// recorder for analytics events. Language and sink are process-wide, so SetUp sets them again
// before each test, and a test that needs another language changes it in its own body or after
// this SetUp.
class DetailSections : public ::testing::Test {
protected:
    void SetUp() override {
        quelmoapptest::useApplicationMainBundle();
        useLanguage("en");
        quelmoapptest::useRecordingVelmarSDK();
        registerDetailPageNibs();
        AnalyticsEvent::setSink(events);
    }
    // The sink is static and would otherwise keep this test's recorder alive and go on filling it
    // after the fixture is gone.
    void TearDown() override { AnalyticsEvent::setSink(nullptr); }

    // Sets the formatting locale and the preferred languages together, so that number formats and
    // texts agree. For "de" the locale becomes de_CH and the preferred languages become the single
    // entry de.
    static void useLanguage(const std::string& code) {
        foundation::Locale::setCurrent(foundation::Locale(code + "_CH"));
        foundation::Locale::setPreferredLanguages(std::vector<std::string>{code});
    }
    std::shared_ptr<QMDEItem> newListing(const std::string& id = "3000000042") {
        return quelmoapptest::newStoredListing(id);
    }
    std::vector<std::string> eventNames() const { return quelmoapptest::eventNamesOf(*events); }
    // The crash reporter's records hold log lines and recorded errors side by side. Those without
    // a "line" text are passed over here; the errors are picked out by their "domain" in nonFatals
    // further down.
    static std::vector<std::string> crashLogLines() {
        std::vector<std::string> lines;
        for (const auto& record : quelmoapptest::sdkRecords("crashreporting"))
            if (auto line = record["line"].stringOr(""); !line.empty()) lines.push_back(line);
        return lines;
    }

    // The test framework builds a new fixture for each test, so the recorder starts empty and the
    // event counts in the tests are totals since the start of that test.
    std::shared_ptr<RecordingAnalyticsSink> events = std::make_shared<RecordingAnalyticsSink>();
};

// Names the view models of the second group that buildSections returns, top to bottom.
// Dereferencing inside typeid is what yields the concrete class; typeid of the pointer itself
// would give the same name for all of them. The group at index 1 has to exist, since the access is
// unchecked.
std::vector<std::string> sectionTypes(const std::shared_ptr<QMDEItem>& listing) {
    std::vector<std::string> types;
    const auto sections = DetailPageDataSource::buildSections(listing);
    for (const auto& viewModel : sections[1]) types.push_back(cellregistration::classNameOfType(typeid(*viewModel)));
    return types;
}

// Builds the sections anew on each call, so changes made to the listing beforehand count. The name
// must match the class name exactly, because an unknown name reads as an absent section.
bool hasSection(const std::shared_ptr<QMDEItem>& listing, const std::string& type) {
    const auto types = sectionTypes(listing);
    return std::find(types.begin(), types.end(), type) != types.end();
}

// MARK: Presence and order

TEST_F(DetailSections, EachConditionalSectionIsPresentExactlyWhenItsListingDataAsksForIt) {
    // `fill` puts onto a bare listing just the data the row is about, so the presence of `section`
    // depends on that data alone. `what` names the row when it fails.
    struct Case {
        const char* what;
        std::function<void(QMDEItem&)> fill;
        const char* section;
        bool present;
    };
    // Declared ahead of the table because one of the rows captures it by reference and runs later,
    // in the loop.
    const auto youtube = *foundation::URL::create("https://video.quelmo.example/watch?v=1");
    // The rows sit on both sides of each boundary. Additional expenses of 0 count as none while 1
    // brings the costs section. The category comparison is case-sensitive, so "PARK" removes the
    // place-an-ad section and "park" does not. A YouTube link alone brings no attachments, but an
    // advertiser's page does, even with a text that forms no URL.
    const Case cases[] = {
        {"costs without additional expenses", [](QMDEItem& l) { l.setRentNet(1800); }, "DetailPageCostsViewModel",
         false},
        {"costs with additional expenses of 0", [](QMDEItem& l) { l.setRentExtra(0); }, "DetailPageCostsViewModel",
         false},
        {"costs with additional expenses of 1", [](QMDEItem& l) { l.setRentExtra(1); }, "DetailPageCostsViewModel",
         true},
        {"place-an-ad for parking", [](QMDEItem& l) { l.setObjectCategory("PARK"); }, "DetailPagePPAViewModel", false},
        {"place-an-ad for industrial", [](QMDEItem& l) { l.setObjectCategory("INDUS"); }, "DetailPagePPAViewModel",
         false},
        {"place-an-ad for 'park' in lower case", [](QMDEItem& l) { l.setObjectCategory("park"); },
         "DetailPagePPAViewModel", true},
        {"place-an-ad without category", [](QMDEItem&) {}, "DetailPagePPAViewModel", true},
        {"attachments with a YouTube link only", [&](QMDEItem& l) { l.setYoutubeUrl(youtube); },
         "DetailPageAttachmentsViewModel", false},
        {"attachments with an advertiser's page that forms no URL", [](QMDEItem& l) { l.setAdUrl("::"); },
         "DetailPageAttachmentsViewModel", true},
        {"features without features", [](QMDEItem&) {}, "DetailPageFeaturesAndFurnishingViewModel", false},
        {"features with one", [](QMDEItem& l) { l.setFeatures({quelmodal::QMDEListingFeature::balcony}); },
         "DetailPageFeaturesAndFurnishingViewModel", true},
        {"survey with the flag off", [](QMDEItem&) {}, "DetailPageSurveyViewModel", false},
        {"fraud report without the listing's page", [](QMDEItem&) {}, "DetailPageFraudDetectionViewModel", false},
        {"fraud report with the listing's page",
         [](QMDEItem& l) { l.setObjectURL(foundation::URL::create("https://www.quelmo.test/en/d/3000000042")); },
         "DetailPageFraudDetectionViewModel", true},
    };
    // A new listing for each row keeps a value set by an earlier row from making a later section
    // appear.
    for (const auto& c : cases) {
        auto listing = newListing();
        c.fill(*listing);
        EXPECT_EQ(hasSection(listing, c.section), c.present) << c.what;
    }
}

TEST_F(DetailSections, TheSectionsKeepThePagesOrderAndTheReferenceComesLast) {
    // With nothing but an id, seven sections remain; these need no listing data. Description and
    // advertiser are missing for want of a text and a datum, and the survey because its flag is
    // off.
    auto listing = newListing();
    EXPECT_EQ(sectionTypes(listing),
              (std::vector<std::string>{"DetailPageContactedViewModel", "DetailPageMapViewModel",
                                        "DetailPageMainInformationViewModel", "DetailPageSpotlightViewModel",
                                        "DetailPageTipsAndToolsViewModel", "DetailPagePPAViewModel",
                                        "DetailPageObjectRefViewModel"}));
    // Each of the four values adds one section to the seven: expenses bring the costs, the feature
    // brings the features, the advertiser's page the attachments and the listing's page the fraud
    // report. The eleven that result show that the new ones slot into fixed places and are not
    // appended.
    listing->setRentExtra(250);
    listing->setFeatures({quelmodal::QMDEListingFeature::balcony});
    listing->setAdUrl("https://agency.quelmo.example/3000000042");
    listing->setObjectURL(foundation::URL::create("https://www.quelmo.test/en/d/3000000042"));
    EXPECT_EQ(sectionTypes(listing),
              (std::vector<std::string>{"DetailPageContactedViewModel", "DetailPageMapViewModel",
                                        "DetailPageMainInformationViewModel", "DetailPageCostsViewModel",
                                        "DetailPageFeaturesAndFurnishingViewModel", "DetailPageAttachmentsViewModel",
                                        "DetailPageSpotlightViewModel", "DetailPageTipsAndToolsViewModel", "DetailPagePPAViewModel",
                                        "DetailPageFraudDetectionViewModel", "DetailPageObjectRefViewModel"}));
}

TEST_F(DetailSections, TheSurveyIsOfferedOnlyWhileItsFlagIsOnWithTheInAppMarkAppended) {
    auto client = std::make_shared<ScriptedRemoteConfig>();
    auto firebase = std::make_shared<QMAFirebase>(client);
    // Runs once, before the flag changes. The second create below still sees the new value, so the
    // flag is read when the section is created and not remembered from this setup.
    firebase->setupFirebaseRemoteConfig();
    auto listing = newListing();
    // The client has no value for the flag yet, and a missing value counts as off.
    EXPECT_FALSE(DetailPageSurveyViewModel::create(listing, firebase));
    client->values["ndpSurveyEnabled"] = "true";
    auto survey = DetailPageSurveyViewModel::create(listing, firebase);
    ASSERT_TRUE(survey);
    // The language segment comes from the English set by the fixture. The mark is the whole query
    // here, as the survey address has no other items.
    EXPECT_EQ(survey->surveyURL().absoluteString(), "https://www.quelmo.test/en/survey?in-app-qm=ios");
}

// MARK: Costs and reference

TEST_F(DetailSections, CostsShowNetExtraAndGrossWithTheListingsCurrencyAndUnit) {
    auto listing = newListing();
    // The additional expenses are what makes the costs model exist at all; without them create
    // returns nothing. The net rent is left unset on purpose, for the check of its label below.
    listing->setRentExtra(250);
    listing->setSellingPrice(2050);
    listing->setCurrency("CHF");
    listing->setPriceUnit("MONTHLY");
    auto model = DetailPageCostsViewModel::create(listing);
    ASSERT_TRUE(model);
    auto cell = cellregistration::loadFromNib<DetailPageCostsTableViewCell>();
    cell->configureCell(model);
    // A missing net rent shows the "on request" text and is not derived from the other two
    // amounts, although 2050 minus 250 would give 1800.
    EXPECT_EQ(cell->netRentValueLabel.lock()->text(), foundation::NSLocalizedString("detail.onRequest"));
    // rfind with position 0 succeeds only at the start of the text, so this is a starts-with
    // check. What follows the amount, such as the unit, is left open.
    EXPECT_EQ(cell->additionalExpensesValueLabel.lock()->text()->rfind("CHF 250.-", 0), 0u)
        << *cell->additionalExpensesValueLabel.lock()->text();
    // The gross rent comes from the listing's selling price, since no net rent is set that could
    // be added to the expenses. Thousands are grouped with an apostrophe, so 2050 becomes 2'050.
    EXPECT_EQ(cell->grossRentValueLabel.lock()->text()->rfind("CHF 2'050.-", 0), 0u)
        << *cell->grossRentValueLabel.lock()->text();

    auto reference = cellregistration::loadFromNib<DetailPageObjectRefTableViewCell>();
    reference->configureCell(std::make_shared<DetailPageObjectRefViewModel>(listing));
    EXPECT_EQ(reference->advertisementNumberValueLabel.lock()->text(), std::optional<std::string>("3000000042"));
    // A label without text and one with an empty text both pass; what matters is that a listing
    // without a reference shows nothing.
    EXPECT_EQ(reference->objectRefValueLabel.lock()->text().value_or(""), "");
}

// MARK: Addresses

TEST_F(DetailSections, TheInsertionPageCarriesTheFourCampaignItemsOnTheSelectedEnvironmentsSite) {
    useLanguage("de");
    auto listing = newListing();
    listing->setOfferType(quelmodal::ListingOfferType::rent);
    // Built once and asked twice below. The two answers differ in their host, so the address is
    // put together on each call from the environment selected at that moment.
    const DetailPagePPAViewModel model(listing);
    // In the campaign item, l-de follows the application language and z2-rent the offer type. The
    // in-app item has the value "ins" here, whereas the survey and the fraud report use "ios".
    const Items items{{"utm_source", "qel"},
                      {"utm_medium", "ios-qmref"},
                      {"utm_campaign", "l-de!cy-ch!s-qel!m1-ios!m2-qmref!md-app2wb!z1-submitad!z2-rent"},
                      {"in-app-qm", "ins"}};
    const auto defaults = foundation::UserDefaults::standardUserDefaults();
    // The selection is read from the standard user defaults, which outlive the model. TEST changes
    // the host to test.quelmo.test and leaves the path and the items alone. PROD comes last, so
    // the selection in place when the test ends is the www site.
    defaults->setObject(foundation::Value("TEST"), "ENVIRONMENT_SELECTED");
    EXPECT_EQ(partsOf(model.marketingURL()), (UrlParts{"https", "test.quelmo.test", "/de/inserieren", items}));
    defaults->setObject(foundation::Value("PROD"), "ENVIRONMENT_SELECTED");
    EXPECT_EQ(partsOf(model.marketingURL()), (UrlParts{"https", "www.quelmo.test", "/de/inserieren", items}));
}

TEST_F(DetailSections, ThePartnerToolsCarryTheirItemsInTheirOrder) {
    useLanguage("fr");
    auto rent = newListing();
    rent->setOfferType(quelmodal::ListingOfferType::rent);
    rent->setZip("1200");
    // The second argument is null here and in the other address tests; the address methods called
    // on these models need the listing alone.
    const DetailPageTipsAndToolsViewModel rentTools(rent, nullptr);
    // The items are compared in order, so moving one of them fails the test even with equal
    // values. The zip travels as "ao", and the language appears three times: in the path, as
    // "lang" and inside the campaign.
    EXPECT_EQ(partsOf(rentTools.municipalityGuideURL()),
              (UrlParts{"https",
                        "municipality-guide.quelmo.example",
                        "/fr/taxes",
                        {{"lang", "fr"},
                         {"offerType", "rent"},
                         {"ao", "1200"},
                         {"utm_campaign", "l-fr!s-qel!m1-ios!m2-qmref!md-app2wb!z1-guide!z2-rent"},
                         {"utm_source", "qel"},
                         {"utm_medium", "ios-qmref"}}}));
    // This campaign ends at z1 and carries no offer type, unlike the one of the municipality
    // guide.
    EXPECT_EQ(partsOf(rentTools.debtCollectionURL()),
              (UrlParts{"https",
                        "debt-register.quelmo.example",
                        "/fr/extract",
                        {{"utm_source", "qel"},
                         {"utm_medium", "ios-qmref"},
                         {"utm_campaign", "l-fr!s-qel!m1-ios!m2-qmref!md-app2wb!z1-crif"}}}));
    // The empty braces are part of the expectation: this address carries no query items, not even
    // the campaign ones.
    EXPECT_EQ(partsOf(rentTools.rentalDepositURL()),
              (UrlParts{"https", "rental-deposit.quelmo.example", "/fr/offer", {}}));

    auto buy = newListing("3000000043");
    buy->setOfferType(quelmodal::ListingOfferType::buy);
    buy->setSellingPrice(1250000);
    buy->setZip("1201");
    const DetailPageTipsAndToolsViewModel buyTools(buy, nullptr);
    // The price goes out as plain digits without currency or grouping, 1250000 and not 1'250'000,
    // while the zip is called "zipcode" for this partner.
    EXPECT_EQ(
        partsOf(buyTools.moneyParkURL()),
        (UrlParts{
            "https", "mortgage-partner.quelmo.example", "/fr/compare", {{"price", "1250000"}, {"zipcode", "1201"}}}));
    // Checks the last item only, which pins the campaign to the end of the query and shows the
    // offer type following the listing: z2-buy here against z2-rent above.
    EXPECT_EQ(
        partsOf(buyTools.movingHelpURL()).query.back(),
        (std::pair<std::string, std::string>{"utm_campaign", "l-fr!s-qel!m1-ios!m2-qmref!md-app2wb!z1-movu!z2-buy"}));
    // The models already exist at this point and still notice the change, so they read the listing
    // on each call. A missing zip drops its item entirely instead of sending an empty one: six
    // items become five for the guide, and the price stays alone for the mortgage comparison.
    buy->setZip(std::nullopt);
    EXPECT_EQ(partsOf(buyTools.municipalityGuideURL()).query.size(), 5u) << "no zip, no ao item";
    EXPECT_EQ(partsOf(buyTools.moneyParkURL()).query, (Items{{"price", "1250000"}}));
}

TEST_F(DetailSections, AListingIdStaysOnePathSegmentOfTheValuationAddress) {
    // The id contains the characters that would end a path segment, the path or the query: "/",
    // "?" and "#". They must come out as %2F, %3F and %23. The dots and "=" may stand in a segment
    // and stay as they are.
    auto listing = newListing("12/../admin?x=1#top");
    const DetailPageTipsAndToolsViewModel tools(listing, nullptr);
    const auto url = tools.propertyValuationURL();
    ASSERT_TRUE(url);
    EXPECT_EQ(url->absoluteString(), "https://www.quelmo.test/en/valuation/12%2F..%2Fadmin%3Fx=1%23top");
    // Had the "?" in the id been left bare, "x=1" would be parsed as a query. The absence of one
    // confirms that the whole id stayed in the path.
    EXPECT_FALSE(url->query());
    // Without an id there is no address at all, rather than one that ends in an empty segment.
    listing->setAdvID(std::nullopt);
    EXPECT_FALSE(tools.propertyValuationURL());
}

TEST_F(DetailSections, TheFraudReportContinuesTheListingsPageWithOneQuery) {
    struct Case {
        const char* page;
        const char* report;
    };
    // The second row already has a query. Its "ref=list" stays in front and the report's items are
    // joined to it with "&", so the result still has a single "?".
    const Case cases[] = {
        {"https://www.quelmo.test/en/d/3000000042",
         "https://www.quelmo.test/en/d/"
         "3000000042?reportFraud=true&utm_source=qel&utm_medium=ios-qmref&utm_campaign=l-en!fraud&in-app-qm=ios"},
        {"https://www.quelmo.test/en/d/3000000042?ref=list",
         "https://www.quelmo.test/en/d/"
         "3000000042?ref=list&reportFraud=true&utm_source=qel&utm_medium=ios-qmref&utm_campaign=l-en!fraud&in-app-qm="
         "ios"},
    };
    for (const auto& c : cases) {
        auto listing = newListing();
        listing->setObjectURL(foundation::URL::create(c.page));
        auto model = DetailPageFraudDetectionViewModel::create(listing);
        ASSERT_TRUE(model) << c.page;
        EXPECT_EQ(model->fraudDetectionURL().absoluteString(), c.report);
    }
}

// MARK: Buttons

TEST_F(DetailSections, PromotionButtonsTrackAndOpenTheBrowserOrLogWhenTheSystemCannotOpen) {
    auto page = std::make_shared<RecordingSectionsPage>();
    auto listing = newListing();
    // The fraud report's create returns nothing for a listing without its own page, so this has to
    // be set before the cell below is configured.
    listing->setObjectURL(foundation::URL::create("https://www.quelmo.test/en/d/3000000042"));
    auto ppa = cellregistration::loadFromNib<DetailPagePPATableViewCell>();
    ppa->configureCell(DetailPagePPAViewModel::create(listing));
    auto fraud = cellregistration::loadFromNib<DetailPageFraudDetectionTableViewCell>();
    fraud->configureCell(DetailPageFraudDetectionViewModel::create(listing));

    // Without a page the event is tracked and nothing is shown.
    ppa->listWithUsButtonPressed(nullptr);
    // The start of a running count: one event from the tap without a page, then one more from each
    // of the two taps with a page, which makes three below. Tracking therefore does not depend on
    // the delegate, but presenting does.
    EXPECT_EQ(events->events().size(), 1u);
    ppa->setDelegate(page);
    fraud->setDelegate(page);
    ppa->listWithUsButtonPressed(nullptr);
    fraud->fraudButtonTapped(nullptr);
    ASSERT_EQ(page->presentedURLs().size(), 2u);
    // Only the path is compared, as the query has a test of its own. The path is translated along
    // with its language segment: /en/advertise here, /de/inserieren in German.
    EXPECT_EQ(partsOf(foundation::URL::create(page->presentedURLs()[0])).path, "/en/advertise");
    EXPECT_EQ(page->presentedURLs()[1], fraud->model()->fraudDetectionURL().absoluteString());
    EXPECT_EQ(events->events().size(), 3u);

    // From here on the application answers that it can open no address. The fraud button then
    // stops before both tracking and presenting, so the counts of two and three stay, and the only
    // trace is a line in the crash log.
    uikit::UIApplication::sharedApplication()->setURLPolicy([](const foundation::URL&) { return false; });
    fraud->fraudButtonTapped(nullptr);
    EXPECT_EQ(page->presented.size(), 2u);
    EXPECT_EQ(events->events().size(), 3u);
    // The last line is the one to look at, because the log may already hold lines from earlier
    // steps.
    const auto lines = crashLogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Error opening url " + fraud->model()->fraudDetectionURL().absoluteString() +
                                " to report a fraudaulent listing!");
}

TEST_F(DetailSections, ToolButtonsTrackTheirEventEvenWithoutAPageAndFollowTheOfferType) {
    auto listing = newListing();
    listing->setOfferType(quelmodal::ListingOfferType::rent);
    auto cell = cellregistration::loadFromNib<DetailPageTipsAndToolsTableViewCell>();
    cell->configureCell(std::make_shared<DetailPageTipsAndToolsViewModel>(listing, nullptr));
    // Reads the views afresh on each call, so the same lambda serves before and after the cell is
    // configured again. The flags come in the order guide, deposit, moving help, debt collection,
    // valuation, mortgage comparison, and true means hidden.
    const auto hidden = [&] {
        std::vector<bool> flags;
        for (const auto& view : {cell->municipalityGuideView, cell->rentalDepositView, cell->movingHelpView,
                                 cell->debtCollectionView, cell->propertyValuationView, cell->moneyParkView})
            flags.push_back(view.lock()->isHidden());
        return flags;
    };
    // A rented listing shows the first four tools and hides the valuation and the mortgage
    // comparison.
    EXPECT_EQ(hidden(), (std::vector<bool>{false, false, false, false, true, true}));
    cell->municipalityGuideButtonTapped(nullptr);
    // This tool is hidden for a rented listing, but calling the handler directly bypasses the
    // screen. The handler tracks regardless of visibility and of the missing delegate, hence two
    // events.
    cell->moneyParkComparisonButtonTapped(nullptr);
    EXPECT_EQ(events->events().size(), 2u);

    auto page = std::make_shared<RecordingSectionsPage>();
    cell->setDelegate(page);
    listing->setOfferType(quelmodal::ListingOfferType::buy);
    // Changing the offer type does not touch the views by itself; they follow when the cell is
    // configured. For a sale the deposit and the debt collection disappear and the valuation
    // appears.
    cell->configureCell(std::make_shared<DetailPageTipsAndToolsViewModel>(listing, nullptr));
    EXPECT_EQ(hidden(), (std::vector<bool>{false, true, false, true, false, true}));
    cell->propertyValuationButtonTapped(nullptr);
    ASSERT_EQ(page->presentedURLs(), (std::vector<std::string>{"https://www.quelmo.test/en/valuation/3000000042"}));
    // The cell is not configured again after the id is removed. The tap still finds no address, so
    // the address is formed at the time of the tap, and its absence stops the event as well as the
    // browser.
    listing->setAdvID(std::nullopt);
    cell->propertyValuationButtonTapped(nullptr);
    EXPECT_EQ(events->events().size(), 3u) << "no valuation address, no event";
}

// MARK: Features

TEST_F(DetailSections, FeaturesCollapseFromEightAndKeepTheirStateWhenConfiguredAgain) {
    using Feature = quelmodal::QMDEListingFeature;
    auto listing = newListing();
    // Seven is the largest number that is shown in full; the eighth added further down is what
    // makes the list collapse.
    std::vector<Feature> seven(quelmodal::allListingFeatures().begin(), quelmodal::allListingFeatures().begin() + 7);
    listing->setFeatures(seven);
    auto page = std::make_shared<RecordingSectionsPage>();
    auto cell = cellregistration::loadFromNib<DetailPageFeaturesAndFurnishingTableViewCell>();
    cell->setDelegate(page);
    cell->configureCell(DetailPageFeaturesAndFurnishingViewModel::create(listing));
    // The outlets are weak and are locked once here. The later configure calls reuse the same
    // label and button, so these pointers go on showing the current state.
    auto label = cell->firstFeatureLabel.lock();
    auto button = cell->showMoreButton.lock();
    // Zero lines means no limit in UIKit, so the full list shows and there is nothing for the
    // button to expand.
    EXPECT_EQ(label->numberOfLines(), 0);
    EXPECT_TRUE(button->isHidden());
    const auto text = label->attributedText()->string();
    EXPECT_EQ(text.rfind("\u2022  Pets allowed\n\u2022  Balcony\n", 0), 0u) << text;
    // The line break separates features and does not end them; one at the end would add an empty
    // line to the cell's height.
    EXPECT_NE(text.back(), '\n');

    seven.push_back(Feature::washingMachine);
    listing->setFeatures(seven);
    cell->configureCell(DetailPageFeaturesAndFurnishingViewModel::create(listing));
    // With eight features the label is cut to six lines and the button appears. The threshold and
    // the visible lines differ, so expanding reveals at least two more rows.
    EXPECT_EQ(label->numberOfLines(), 6);
    EXPECT_FALSE(button->isHidden());
    cell->expandCollapseButtonTapped(nullptr);
    EXPECT_EQ(label->numberOfLines(), 0);
    // create makes a new view model, yet the list stays expanded: the state belongs to the cell
    // and configuring does not reset it. Otherwise a reload of the page would fold the list under
    // the reader.
    cell->configureCell(DetailPageFeaturesAndFurnishingViewModel::create(listing));
    EXPECT_EQ(label->numberOfLines(), 0) << "configured again while expanded";
    EXPECT_EQ(button->titleForState(uikit::UIControlStateNormal), std::optional<std::string>("Show less"));
    cell->expandCollapseButtonTapped(nullptr);
    EXPECT_EQ(label->numberOfLines(), 6);
    // Two taps, one to expand and one to collapse, give two height changes and two events. The
    // four configure calls add nothing to either count.
    EXPECT_EQ(page->heightChanges, 2);
    EXPECT_EQ(events->events().size(), 2u);
}

// MARK: Attachments

class RecordingURLOpener final : public URLOpener {
public:
    // Agrees to every address, so if one is not opened, the refusal came from the attachment code
    // and not from this opener.
    bool canOpenURL(const foundation::URL&) override { return true; }
    // Records the address and drops the completion, so nothing that depends on the outcome of
    // opening runs.
    void open(const foundation::URL& url, foundation::Value::Dictionary,
              foundation::UniqueFunction<void(bool)>) override {
        opened.push_back(url.absoluteString());
    }
    std::vector<std::string> opened;
};

TEST_F(DetailSections, AttachmentRowsComeInTheirOrderOnceAndOpenOnlyWebAddresses) {
    auto listing = newListing();
    // The movie is put in before the document, but the rows expected below start with the
    // document, so the order follows the kind of attachment and not the order of the data. The
    // movie has no name and falls back to the label "Video".
    listing->setAttachments({std::make_shared<quelmodal::QMDEAttachment>(
                                 foundation::URL::create("https://films.quelmo.example/3000000042.mp4"), std::nullopt,
                                 quelmodal::QMDEAttachment::AttachmentType::movie),
                             std::make_shared<quelmodal::QMDEAttachment>(
                                 foundation::URL::create("javascript:alert(1)"), std::string("Brochure"),
                                 quelmodal::QMDEAttachment::AttachmentType::document)});
    listing->setAdUrl("https://agency.quelmo.example/3000000042");
    listing->setYoutubeUrl(foundation::URL::create("https://video.quelmo.example/watch?v=1"));
    auto opener = std::make_shared<RecordingURLOpener>();
    auto model = DetailPageAttachmentsViewModel::create(listing, opener);
    ASSERT_TRUE(model);
    auto cell = cellregistration::loadFromNib<DetailPageAttachmentsTableViewCell>();
    cell->configureCell(model);
    // Configuring a second time, as a table does when it reuses a cell, must replace the rows. If
    // they were appended, eight would be found below and not four.
    cell->configureCell(model);
    std::vector<std::string> rows;
    for (const auto& view : cell->containerStackView.lock()->arrangedSubviews()) {
        auto row = std::dynamic_pointer_cast<DetailPageAttachmentItemView>(view);
        ASSERT_TRUE(row);
        rows.push_back(row->model()->imageName + " " + row->contentLabel.lock()->text().value_or(""));
        // Every row is tapped, the document included, so the opener's list shows exactly which
        // addresses the rows let through: three of the four.
        row->tapHandler(nullptr);
    }
    EXPECT_EQ(rows,
              (std::vector<std::string>{"attach Brochure", "Link Advertiser's page", "video Video", "video YouTube"}));
    EXPECT_EQ(opener->opened, (std::vector<std::string>{"https://agency.quelmo.example/3000000042",
                                                        "https://films.quelmo.example/3000000042.mp4",
                                                        "https://video.quelmo.example/watch?v=1"}))
        << "the javascript document does not open";
}

}  // namespace

// MARK: Description and translation

namespace {

// The section fixture with a German application and two helpers for the translation. It shares the
// recorders with its base; what it adds concerns the description cell and the errors the
// translation reports.
class DescriptionTranslation : public DetailSections {
protected:
    void SetUp() override {
        // Has to run first, because it selects English; called after the German setting it would
        // undo it.
        DetailSections::SetUp();
        // The application language is read once per process, before any section asks.
        useLanguage("de");
    }
    // Keeps the error records that the description view filed under its own name, so errors from
    // other parts of the application do not disturb the counts.
    static std::vector<foundation::Value> nonFatals() {
        std::vector<foundation::Value> errors;
        for (const auto& record : quelmoapptest::sdkRecords("crashreporting"))
            if (record["domain"].stringOr("") == "DetailPageDescriptionView") errors.push_back(record);
        return errors;
    }
    // Taps Translate and waits for the translated text to reach the cell.
    static bool translate(DetailPageDescriptionTableViewCell& cell) {
        // The tap returns before the translation is there. The result arrives through the main run
        // loop, so the loop has to be driven here; a plain sleep on this thread would block the
        // delivery. False means the cell had not reached the translated state within the limit.
        cell.translateButtonTapped(nullptr);
        return foundation::RunLoop::main().runUntil([&] { return cell.translation().isTranslated(); }, 20);
    }
};

TEST_F(DetailSections, TheDescriptionDropsAmpersandEntitiesAndNeedsATextToExist) {
    struct Case {
        std::optional<std::string> title, description;
        bool present;
        std::string text;
    };
    // The entities are removed, not decoded: "Garden &amp; lake" loses five characters and keeps
    // the spaces on both sides, which leaves two in a row. A text of nothing but entities and
    // white space counts as no text. Without a title the line break before the description
    // remains, and without a description there is none.
    const Case cases[] = {
        {std::nullopt, "  &amp; \n &amp;&amp;  ", false, ""},
        {std::nullopt, " Garden &amp; lake ", true, "\nGarden  lake"},
        {"Loft", std::nullopt, true, "Loft"},
        {"Loft", "Garden", true, "Loft\nGarden"},
    };
    for (const auto& c : cases) {
        auto listing = newListing();
        listing->setTitle(c.title);
        listing->setAdDescription(c.description);
        auto model = DetailPageDescriptionViewModel::create(listing);
        ASSERT_EQ(bool(model), c.present) << c.description.value_or("");
        // A row without a model has no text to compare, and reading it through the empty pointer
        // would crash.
        if (model) {
            EXPECT_EQ(model->descriptionAttributedText().string(), c.text);
        }
    }
}

TEST_F(DescriptionTranslation, AFrenchDescriptionIsTranslatedIntoGermanAndShownOnTheMainThread) {
    auto listing = newListing();
    listing->setTitle("Appartement lumineux avec balcon");
    listing->setAdDescription("Situation calme près du lac");
    auto model = DetailPageDescriptionViewModel::create(listing);
    ASSERT_TRUE(model);
    EXPECT_TRUE(model->isTranslationNeeded());
    auto page = std::make_shared<RecordingSectionsPage>();
    auto cell = cellregistration::loadFromNib<DetailPageDescriptionTableViewCell>();
    cell->setDelegate(page);
    cell->configureCell(model);
    EXPECT_FALSE(cell->translateButtonContainer.lock()->isHidden());

    // The flag turns true only if the callback ran on the main thread; a callback elsewhere leaves
    // it false and the wait below runs out. The callback refers to this local variable, so the
    // test also waits for it before going on.
    bool onMain = false;
    model->translate([&](foundation::NSAttributedString) { onMain = foundation::isMainThread(); });
    // A second translation of the same model, this time started by the cell. The direct call above
    // changes neither label nor button, as its result goes to the test's own callback.
    ASSERT_TRUE(translate(*cell));
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return onMain; }, 5));
    // Title and description are translated as separate parts and joined again with the line break
    // that the original has between them.
    EXPECT_EQ(cell->descriptionLabel.lock()->attributedText()->string(),
              "Helle Wohnung mit Balkon\nRuhige Lage nahe am See");
    EXPECT_EQ(cell->translateButton.lock()->titleForState(uikit::UIControlStateNormal),
              std::optional<std::string>("Original anzeigen"));
    EXPECT_TRUE(nonFatals().empty());
    // One change for the text the cell replaced; the direct call to the model does not reach the
    // page.
    EXPECT_EQ(page->heightChanges, 1);

    // Asking for the original puts it back; a new tap translates anew.
    cell->translateButtonTapped(nullptr);
    EXPECT_EQ(cell->descriptionLabel.lock()->attributedText()->string(),
              "Appartement lumineux avec balcon\nSituation calme près du lac");
    ASSERT_TRUE(translate(*cell));
    // The cell was tapped three times. The tap back to the original sends no event, and neither
    // does the direct call to the model.
    EXPECT_EQ(eventNames().size(), 2u) << "one translate event per run from the original";
}

TEST_F(DescriptionTranslation, AGermanTitlePassesUnchangedAndAFailedDownloadKeepsTheTextWithOneErrorPerPart) {
    auto listing = newListing();
    listing->setTitle("Helle Wohnung mit Balkon");
    listing->setAdDescription("Situation calme près du lac");
    auto cell = cellregistration::loadFromNib<DetailPageDescriptionTableViewCell>();
    cell->configureCell(DetailPageDescriptionViewModel::create(listing));
    // A model that is already on the device would need no download and could not fail. It is
    // removed first, then the next download is made to fail; both must happen before the tap.
    translation::ModelManager::shared().deleteDownloadedModel("fr", "de");
    translation::ModelManager::shared().failDownloads(1);
    // The cell still reaches the translated state, since a part that fails is passed on in its
    // original wording and does not hold up the other.
    ASSERT_TRUE(translate(*cell));
    EXPECT_EQ(cell->descriptionLabel.lock()->attributedText()->string(),
              "Helle Wohnung mit Balkon\nSituation calme près du lac");
    // The button offers the original even though the visible text did not change, because it
    // follows the state of the cell and not a comparison of the texts.
    EXPECT_EQ(cell->translateButton.lock()->titleForState(uikit::UIControlStateNormal),
              std::optional<std::string>("Original anzeigen"));
    const auto errors = nonFatals();
    ASSERT_EQ(errors.size(), 1u) << "the German title needs no translator";
    EXPECT_EQ(errors[0]["code"].asInt64(), -1002);
    // The error text quotes the part that failed, which ties the single error to the French
    // description and not to the title.
    EXPECT_NE(
        errors[0]["description"].stringOr("").find(" encountered when translating text: Situation calme près du lac !"),
        std::string::npos)
        << errors[0]["description"].stringOr("");
}

TEST_F(DescriptionTranslation, AnEnglishOrUnknownDescriptionIsTranslatedFromEnglish) {
    auto listing = newListing();
    listing->setAdDescription("Bright apartment with balcony");
    auto model = DetailPageDescriptionViewModel::create(listing);
    // Checks just the offer, without running a translation: English text in a German application
    // asks for one, and German text does not.
    EXPECT_TRUE(model->isTranslationNeeded());
    // A new model is made for the changed text, so the answer does not rest on what the first one
    // found.
    listing->setAdDescription("Helle Wohnung mit Balkon");
    EXPECT_FALSE(DetailPageDescriptionViewModel::create(listing)->isTranslationNeeded());
}

}  // namespace

// MARK: Advertiser

namespace {

// Answers every logo with a 400 × 100 picture on the main queue, as the downloader does.
class LogoDownloader final : public ImageDownloader {
public:
    void downloadImage(const foundation::URL& url, std::optional<ImageServiceOutputSize> size, Priority,
                       Completion completion) override {
        // The requested size is kept next to the address, so one comparison shows both what was
        // asked for and how often.
        requests.push_back(url.absoluteString() + " " + std::string(size ? rawValue(*size) : "none"));
        // Answering later on the main queue lets configureCell return before the picture exists,
        // so the cell has to deal with a late arrival. The completion is moved into the block
        // because the parameter is gone by the time it runs.
        foundation::DispatchQueue::main()->async([completion = std::move(completion)] {
            // The buffer holds four bytes per pixel, 160000 for this size. The picture is larger
            // than the logo's box in both directions, so it has to be scaled down.
            completion(uikit::UIImage::create(400, 100, std::vector<std::uint8_t>(400 * 100 * 4, 0x80)));
        });
    }
    void deleteCachedImages() override {}
    std::vector<std::string> requests;
};

TEST_F(DetailSections, TheAdvertiserNeedsADatumAndAnOnlineListingAndOffersAViewingNumberOnlyWhenItDiffers) {
    auto listing = newListing();
    EXPECT_FALSE(DetailPageAdvertiserViewModel::create(listing)) << "no datum at all";
    // One datum is enough for the section to exist. The agency part stays hidden, while the
    // contact number falls back to the agency's mobile.
    listing->setAgencyMobile("079 123 45 67");
    auto model = DetailPageAdvertiserViewModel::create(listing);
    ASSERT_TRUE(model) << "only the agency's mobile";
    EXPECT_TRUE(model->shouldHideAdvertiserSection());
    EXPECT_EQ(model->contactPersonPhoneNumber(), std::optional<std::string>("079 123 45 67"));
    // The agency's daytime number does not displace its mobile as the contact number. The model is
    // the one created above, so it reads the listing at each call.
    listing->setAgencyPhoneDay("044 000 00 00");
    EXPECT_EQ(model->contactPersonPhoneNumber(), std::optional<std::string>("079 123 45 67"));

    struct Case {
        const char* contact;
        const char* viewing;
        std::optional<std::string> offered;
    };
    // The numbers are compared without their spaces: "044 123 45 67" and "0441234567" are the same
    // number, and offering it twice would help nobody. A number that differs is handed out as
    // written, spaces included.
    const Case cases[] = {
        {"044 123 45 67", "0441234567", std::nullopt},
        {"044 123 45 67", " 044 123 45 67 ", std::nullopt},
        {"044 123 45 67", "044 765 43 21", "044 765 43 21"},
    };
    for (const auto& c : cases) {
        listing->setContactPhone(c.contact);
        listing->setViewingPhone(c.viewing);
        EXPECT_EQ(model->viewingContactPersonPhoneNumber(), c.offered) << c.viewing;
    }
    // A removal date takes the listing offline. The contact data set above are all still there, so
    // the refusal comes from the date alone.
    listing->setRemovedAt(foundation::Date());
    EXPECT_FALSE(DetailPageAdvertiserViewModel::create(listing)) << "offline";
}

TEST_F(DetailSections, TheAdvertiserLogoIsFittedOnceIntoItsBoxAndTheNumbersAskThePageToDial) {
    class DialingPage final : public DetailPageTableViewCellDelegate {
    public:
        void cellDidChangeHeight(DetailPageTableViewCell&) override {}
        void doPresent(const uikit::UIViewControllerPtr&, const uikit::UIViewPtr&) override {}
        // The cell passes on just the kind of number, so this is what the page has to decide which
        // one to dial.
        void advertiserCell(DetailPageTableViewCell&, DetailPageAdvertiserPhoneType type) override {
            calls.push_back(type);
        }
        std::vector<DetailPageAdvertiserPhoneType> calls;
    };
    auto listing = newListing();
    listing->setAgencyName("Quelmo Estates");
    listing->setAgencyZip("8004");
    listing->setAgencyLogoUrl(foundation::URL::create("http://127.0.0.1/image/upload/agency/7.png"));
    listing->setContactPhone("044 123 45 67");
    listing->setViewingPhone("044 765 43 21");
    auto downloader = std::make_shared<LogoDownloader>();
    auto page = std::make_shared<DialingPage>();
    auto cell = cellregistration::loadFromNib<DetailPageAdvertiserTableViewCell>();
    cell->setDelegate(page);
    cell->configureCell(DetailPageAdvertiserViewModel::create(listing, downloader));
    auto logo = cell->agencyLogoImageView.lock();
    // The downloader answers through the main queue, so the picture appears only while the run
    // loop is being driven.
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return logo->image() != nullptr; }, 10));
    // One entry in the list shows that the logo was requested once, and in the small size.
    EXPECT_EQ(downloader->requests, (std::vector<std::string>{"http://127.0.0.1/image/upload/agency/7.png small"}));
    // The box measures 86 by 48. A proportional fit of 400 × 100 is bound by the width: 86 / 400
    // is 0.215, which gives 86 × 21.5, well below the height limit.
    EXPECT_LE(logo->image()->size().width, 86);
    EXPECT_LE(logo->image()->size().height, 48);
    EXPECT_FALSE(logo->isHidden());
    // The listing has a zip but no city, and the label shows the zip by itself without a
    // separator.
    EXPECT_EQ(cell->agencyCityLabel.lock()->text(), std::optional<std::string>("8004"));
    EXPECT_FALSE(cell->viewingContactSectionStackView.lock()->isHidden());
    // Both buttons share one handler, which tells them apart by the sender. The viewing button is
    // tapped first, so the expected order follows the taps and not the layout.
    cell->phoneButtonTapped(cell->viewingContactPhoneNumberButton.lock());
    cell->phoneButtonTapped(cell->contactPersonPhoneNumberButton.lock());
    EXPECT_EQ(page->calls, (std::vector<DetailPageAdvertiserPhoneType>{DetailPageAdvertiserPhoneType::viewing,
                                                                       DetailPageAdvertiserPhoneType::contactPerson}));
}

// MARK: Spotlight

// Two cards as the remote configuration delivers them; the second links to `secondLink`.
std::string spotlightCards(const std::string& secondLink, const std::string& image = "") {
    // The parameters are pasted into the JSON as they are, so a quote or backslash in them would
    // break the list. The first card keeps a fixed, valid link, which leaves the second as the one
    // that varies.
    return R"([{"trackingId": "TaxCalc", "imageURL": ")" + image +
           R"(", "title": {"en": "Taxes made simple"}, "text": {"en": "Compare what you pay."},
                "externalURL": {"en": "https://partner.quelmo.example/taxes"}},
               {"trackingId": "Moneypark", "title": {"en": "Your mortgage"}, "text": {"en": "Offers in a day."},
                "externalURL": {"en": ")" +
           secondLink + R"("}}])";
}

// Covers addresses handed to the system to open outside the application. Pages shown in the in-app
// browser go through the cell's delegate and do not appear here.
std::vector<std::string> openedURLs() {
    std::vector<std::string> urls;
    for (const auto& request : uikit::UIApplication::sharedApplication()->openRequests())
        urls.push_back(request.url.absoluteString());
    return urls;
}

TEST_F(DetailSections, TheSpotlightRowShowsTheRemoteCardsAndKeepsThemWhenTheListNoLongerDecodes) {
    auto remote = std::make_shared<quelmoapptest::RemoteConfigurationStub>();
    auto cell = cellregistration::loadFromNib<DetailPageSpotlightTableViewCell>();
    // A cell loaded outside a table gets no size from anyone; without a frame the carousel has no
    // room to lay out its cards.
    cell->setFrame({0, 0, 375, 302});
    auto carousel = cell->collectionView.lock();
    ASSERT_TRUE(carousel);
    const auto layout = std::dynamic_pointer_cast<uikit::UICollectionViewFlowLayout>(carousel->collectionViewLayout());
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->scrollDirection(), uikit::UICollectionViewScrollDirection::horizontal);
    EXPECT_EQ(layout->minimumLineSpacing(), 16);
    EXPECT_EQ(carousel->contentInset().left, 16);

    // `sameViewModel` configures the cell with the model it already has, which is how cards can
    // outlast a bad value. A new model would start without cards and could not show this.
    struct Case {
        const char* what;
        std::optional<std::string> remoteValue;
        bool sameViewModel;
        long cards;
    };
    // In order: each case configures the cell after the one before.
    const Case cases[] = {
        {"no remote value", std::nullopt, false, 0},
        {"an empty list", "[]", false, 0},
        {"two cards", spotlightCards("https://partner.quelmo.example/mortgage"), false, 2},
        {"a list that no longer decodes keeps the cards shown", "{\"title\": 1}", true, 2},
        {"an empty list again", "[]", true, 0},
    };
    for (const auto& c : cases) {
        // Set before the cell is configured, since that is when the list is read. The last two
        // rows depend on this: the model is unchanged, and only the remote value differs.
        remote->spotlightItems = c.remoteValue;
        auto model = c.sameViewModel ? cell->model() : DetailPageSpotlightViewModel::create(newListing(), remote);
        ASSERT_TRUE(model) << c.what;
        cell->configureCell(model);
        carousel->layoutIfNeeded();
        EXPECT_EQ(carousel->numberOfItemsInSection(0), c.cards) << c.what;
        // Checked along with the carousel, so view and model cannot drift apart. From two cards,
        // the value that is no list leaves two in both, while the valid empty list clears them to
        // 0: failing to decode is not the same as having nothing to show.
        EXPECT_EQ(long(cell->model()->models().size()), c.cards) << c.what;
    }
}

TEST_F(DetailSections, ATappedCardOpensItsWebLinkOutsideTheAppWithoutAnEventAndOtherLinksDoNothing) {
    auto remote = std::make_shared<quelmoapptest::RemoteConfigurationStub>();
    auto cell = cellregistration::loadFromNib<DetailPageSpotlightTableViewCell>();
    cell->setFrame({0, 0, 375, 302});
    auto carousel = cell->collectionView.lock();
    // One web address, an empty text, another scheme and a text that is no address. Only the first
    // may leave the application.
    const char* links[] = {"https://partner.quelmo.example/mortgage", "", "javascript:alert(1)", "not a link at all"};
    for (const char* link : links) {
        remote->spotlightItems = spotlightCards(link);
        cell->configureCell(DetailPageSpotlightViewModel::create(newListing(), remote));
        carousel->layoutIfNeeded();
        // A link that cannot be opened does not remove its card; it merely makes the tap do
        // nothing.
        ASSERT_EQ(carousel->numberOfItemsInSection(0), 2) << link;
        // Item 1 is the second card, the one that carries the link under test.
        carousel->userSelectItem(uikit::IndexPath::forItem(1, 0));
    }
    EXPECT_EQ(openedURLs(), (std::vector<std::string>{"https://partner.quelmo.example/mortgage"}));
    EXPECT_TRUE(events->events().empty());
}

// Holds each picture request until the test answers it.
class HeldPictureDownloader final : public ImageDownloader {
public:
    void downloadImage(const foundation::URL& url, std::optional<ImageServiceOutputSize> size, Priority priority,
                       Completion completion) override {
        requests.push_back(url.absoluteString());
        sizes.push_back(size);
        priorities.push_back(priority);
        // The four lists grow together, so one index refers to the same request in all of them. A
        // test calls an entry here to deliver the picture, in whatever order it needs.
        pending.push_back(std::move(completion));
    }
    void deleteCachedImages() override {}
    std::vector<std::string> requests;
    std::vector<std::optional<ImageServiceOutputSize>> sizes;
    std::vector<Priority> priorities;
    std::vector<Completion> pending;
};

TEST_F(DetailSections, APictureArrivingAfterItsCardCellShowsAnotherCardIsDropped) {
    auto downloader = std::make_shared<HeldPictureDownloader>();
    // Builds the view model of one card. The index is set as the carousel would set it, so that
    // two cards shown one after the other in the same cell differ in position as well as in
    // picture.
    auto card = [&](const std::string& image, long item) {
        SpotlightItem spotlight;
        spotlight.title = "Card " + std::to_string(item);
        spotlight.image = image;
        auto model = std::make_shared<DetailPageSpotlightCollectionViewModel>(spotlight, downloader);
        model->setIndex(uikit::IndexPath::forItem(item, 0));
        return model;
    };
    auto cell = cellregistration::loadFromNib<DetailPageSpotlightItemCollectionViewCell>();
    auto picture = cell->spotlightImageView.lock();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->contentMode(), uikit::UIViewContentMode::scaleAspectFill);

    // The same cell takes two cards in a row, as happens when the carousel reuses it while
    // scrolling. Both requests are open at this point.
    cell->configure(card("http://127.0.0.1/image/upload/spotlight/0.jpg", 0));
    cell->configure(card("http://127.0.0.1/image/upload/spotlight/1.jpg", 1));
    ASSERT_EQ(downloader->pending.size(), 2u);
    EXPECT_EQ(downloader->requests[1], "http://127.0.0.1/image/upload/spotlight/1.jpg");
    EXPECT_EQ(downloader->sizes[1], std::optional<ImageServiceOutputSize>(ImageServiceOutputSize::original));
    EXPECT_EQ(downloader->priorities[1], ImageDownloader::Priority::high);
    EXPECT_EQ(cell->spotlightTitleLabel.lock()->text(), std::optional<std::string>("Card 1"));

    const auto second = uikit::UIImage::create(2, 2, std::vector<std::uint8_t>(16, 0x40));
    // The answers come in reverse order, the shown card's first. The older one then arrives last
    // and would win if the cell accepted whatever came in.
    downloader->pending[1](second);
    downloader->pending[0](uikit::UIImage::create(2, 2, std::vector<std::uint8_t>(16, 0xC0)));
    // Compares the image objects themselves and not their pixels, so it must be the very picture
    // delivered for the second card.
    EXPECT_EQ(picture->image(), second) << "the late picture of the first card";

    cell->configure(card("", 2));
    EXPECT_EQ(downloader->requests.size(), 2u) << "an empty picture address requests nothing";
    EXPECT_EQ(picture->image(), second) << "and leaves the picture as it was";
}

}  // namespace

// MARK: On the phone screen

namespace {

// The sections' rows in a table under a navigation bar, as the page lays them out.
class SectionsPage final : public uikit::UIViewController, public uikit::UITableViewDataSource {
public:
    SectionsPage() : uikit::UIViewController(std::nullopt, nullptr) {}
    void viewDidLoad() override {
        // The base class runs first, then the table is built. The cells are registered before the
        // data source is set, so no row can ask for a cell type the table does not know.
        uikit::UIViewController::viewDidLoad();
        setTitle(std::string("Listing"));
        view()->setBackgroundColor(uikit::UIColor::systemBackgroundColor());
        table = uikit::UITableView::create({0, 0, 375, 600});
        // Otherwise the initial frame would be turned into constraints of its own, which would
        // conflict with the four edges activated below.
        table->setTranslatesAutoresizingMaskIntoConstraints(false);
        // The table must be in the view before the constraints are activated, because the two
        // sides of a constraint need a common ancestor.
        view()->addSubview(table);
        const auto& guide = view()->safeAreaLayoutGuide();
        uikit::NSLayoutConstraint::activateConstraints({
            table->leadingAnchor().constraintEqualTo(view()->leadingAnchor()),
            table->trailingAnchor().constraintEqualTo(view()->trailingAnchor()),
            table->topAnchor().constraintEqualTo(guide->topAnchor()),
            table->bottomAnchor().constraintEqualTo(guide->bottomAnchor()),
        });
        // Lets the constraints inside each cell decide its height, so a section that is laid out
        // too tightly shows up in the audit.
        table->setRowHeight(uikit::UITableViewAutomaticDimension);
        registerDetailPageSectionCells(*table);
        // The page owns the table, so the table gets a weak reference back; a strong one would
        // keep both alive for good.
        table->setDataSource(uikit::weakAs<uikit::UITableViewDataSource>(*this));
    }
    long tableViewNumberOfRowsInSection(uikit::UITableView&, long) override { return long(rows.size()); }
    std::shared_ptr<uikit::UITableViewCell> tableViewCellForRowAtIndexPath(uikit::UITableView& tableView,
                                                                           const uikit::IndexPath& indexPath) override {
        // The view model chooses and dequeues the cell that fits it, and the page then fills it
        // with the same model. An index outside `rows` throws here instead of reading past the
        // end.
        auto cell = rows.at(std::size_t(indexPath.row))->tableViewCellForRowAt(tableView, indexPath);
        cell->configureCell(rows.at(std::size_t(indexPath.row)));
        cell->setSelectionStyle(uikit::UITableViewCellSelectionStyle::none);
        return cell;
    }
    // The table does not watch this list. After changing it, call reloadData, or the table keeps
    // the old rows.
    std::vector<DetailPageViewModelPtr> rows;
    std::shared_ptr<uikit::UITableView> table;
};

// Puts the sections on a simulated phone screen and audits them there. The base fixture comes
// first, as the cells need its nibs and language; then the phone starts, and the page becomes the
// root of its window.
class SectionsOnScreen : public DetailSections {
protected:
    void SetUp() override {
        DetailSections::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test works with a phone
        // that did not start.
        ASSERT_TRUE(phone.start());
        page = std::make_shared<SectionsPage>();
        phone.window()->setRootViewController(uikit::UINavigationController::create(page));
        ASSERT_TRUE(phone.settle());
    }
    void TearDown() override {
        // The screen settles while the event recorder is still in place; the base then takes the
        // recorder away.
        EXPECT_TRUE(phone.settle());
        DetailSections::TearDown();
    }
    void expectCleanAudit(const DetailPageViewModelPtr& row, const std::string& what) {
        // One section at a time, so a finding can be traced to the section named in `what`. The
        // assertion below returns from this helper alone, and the caller goes on to the next
        // section.
        page->rows = {row};
        page->table->reloadData();
        ASSERT_TRUE(phone.settle()) << what;
        const auto findings = phone.audit();
        EXPECT_TRUE(findings.empty()) << what << ": " << uikit::describeScreenAuditFindings(findings);
    }

    quelmo::test::PhoneScreen phone;
    std::shared_ptr<SectionsPage> page;
};

TEST_F(SectionsOnScreen, EverySectionShowsCleanOnThePhone) {
    // The listing carries enough data for each section in the table below to exist: expenses for
    // the costs, texts for the description, an advertiser's page for the attachments and the
    // listing's own page for the fraud report.
    auto listing = newListing();
    listing->setOfferType(quelmodal::ListingOfferType::rent);
    listing->setTitle("Appartement lumineux avec balcon");
    listing->setAdDescription("Situation calme près du lac. Cuisine moderne, grand balcon, cave et garage.");
    listing->setRentNet(1800);
    listing->setRentExtra(250);
    listing->setSellingPrice(2050);
    listing->setCurrency("CHF");
    // Nine features are above the eight at which the list collapses, so the cell is audited with
    // its cut text and the button visible.
    listing->setFeatures(std::vector<quelmodal::QMDEListingFeature>(quelmodal::allListingFeatures().begin(),
                                                                    quelmodal::allListingFeatures().begin() + 9));
    listing->setAdUrl("https://agency.quelmo.example/3000000042");
    listing->setYoutubeUrl(foundation::URL::create("https://video.quelmo.example/watch?v=1"));
    listing->setAgencyName("Quelmo Estates");
    listing->setAgencyStreet("Lange Gasse 4");
    listing->setAgencyZip("8004");
    listing->setContactPerson("Anna Muster");
    listing->setContactPhone("044 123 45 67");
    listing->setViewingPerson("Marc Beispiel");
    // Differs from the contact number, which is what makes the viewing contact appear in the
    // advertiser section.
    listing->setViewingPhone("044 765 43 21");
    listing->setViewingNote("Viewings on Saturdays");
    listing->setObjectURL(foundation::URL::create("https://www.quelmo.test/en/d/3000000042"));
    listing->setObjectReferenceDisplay("REF-7");
    auto spotlightRemote = std::make_shared<quelmoapptest::RemoteConfigurationStub>();
    // Leaves out the picture address, so the first card has an empty one and the second none at
    // all.
    spotlightRemote->spotlightItems = spotlightCards("https://partner.quelmo.example/mortgage");
    const std::vector<std::pair<std::string, DetailPageViewModelPtr>> sections{
        {"costs", DetailPageCostsViewModel::create(listing)},
        {"features", DetailPageFeaturesAndFurnishingViewModel::create(listing)},
        {"description", DetailPageDescriptionViewModel::create(listing)},
        {"attachments", DetailPageAttachmentsViewModel::create(listing)},
        {"advertiser", DetailPageAdvertiserViewModel::create(listing)},
        {"spotlight", DetailPageSpotlightViewModel::create(listing, spotlightRemote)},
        {"tips and tools", std::make_shared<DetailPageTipsAndToolsViewModel>(listing, nullptr)},
        {"place-an-ad", DetailPagePPAViewModel::create(listing)},
        {"fraud report", DetailPageFraudDetectionViewModel::create(listing)},
        {"reference", std::make_shared<DetailPageObjectRefViewModel>(listing)},
    };
    for (const auto& [what, row] : sections) {
        // Several create calls return nothing when their data are missing. Such a section would
        // otherwise go unaudited, so the test stops and names it.
        ASSERT_TRUE(row) << what;
        expectCleanAudit(row, what);
    }
}

}  // namespace

/*
 * Checks how the JSON text from the remote configuration becomes spotlight items, with texts in
 * the application's language, and which error unusable input gives. Most tests put a text into a
 * stub, run one fetch and compare the items through textsOf. The last one takes its text from a
 * running listing service by fetching and activating the remote configuration, then decodes it the
 * same way. Locale and preferred languages are global, so each test sets them before it fetches.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/UUID.hpp"
#include "Platform/SDKs/RemoteConfig/RemoteConfig.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/Spotlight/Service/SpotlightDataService.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/ListingService.hpp"

using quelmoapp::SpotlightDataError;
using quelmoapp::SpotlightDataService;
using quelmoapp::SpotlightItem;

namespace {

// Sets both the locale and the list of preferred languages, so region and language agree whatever
// an earlier test left behind.
void useGermanApplication() {
    foundation::Locale::setCurrent(foundation::Locale("de_CH"));
    foundation::Locale::setPreferredLanguages(std::vector<std::string>{"de"});
}

/// One fetch, failing unless its completion ran exactly once before fetchItems returned.
foundation::Result<std::vector<SpotlightItem>> fetch(SpotlightDataService& service) {
    // Counted apart from the result, because a second call would overwrite the first result
    // without being noticed.
    int calls = 0;
    std::optional<foundation::Result<std::vector<SpotlightItem>>> received;
    service.fetchItems([&](foundation::Result<std::vector<SpotlightItem>> result) {
        ++calls;
        received.emplace(std::move(result));
    });
    EXPECT_EQ(calls, 1);
    // Without a completion there is no result to return; an error lets the caller go on to its own
    // check after the failure above has been recorded.
    if (!received) return foundation::ErrorPtr(SpotlightDataError::make(SpotlightDataError::Case::invalidJson));
    return std::move(*received);
}

// The parts of an item that follow from the JSON alone. The id is left out because it is new at
// each fetch, and the action because decoding sets none. The empty defaults let a table row name
// just the member it expects.
struct ItemTexts {
    std::string advID{}, title{}, subtitle{}, image{}, externalURL{};
    friend bool operator==(const ItemTexts&, const ItemTexts&) = default;
};

ItemTexts textsOf(const SpotlightItem& item) {
    return {item.advID, item.title, item.subtitle, item.image, item.externalURL};
}

}  // namespace

TEST(SpotlightDataService, DecodingTableWithAGermanApplication) {
    useGermanApplication();
    struct Case {
        const char* what;
        std::optional<std::string> value;
        // Empty means that the fetch must succeed and give the listed items.
        std::optional<SpotlightDataError::Case> error;
        std::vector<ItemTexts> items;
    };
    // The first item has a text in several languages, of which the German one must be taken, and
    // an unknown member "extra". The second has nothing but its trackingId, so its other texts
    // stay empty.
    const std::string full =
        R"([{"trackingId":"TaxCalc","imageURL":"https://img.test/tax.jpg","title":{"de":"Steuern","en":"Taxes"},)"
        R"("text":{"de":"Rechnen","fr":"Calculer"},"externalURL":{"de":"https://x.test/de","en":"https://x.test/en"},)"
        R"("extra":[1,2]},{"trackingId":"Moneypark"}])";
    // Two errors are told apart: no value or bytes that are not UTF-8, such as \xff, give
    // invalidJson; an empty text or a wrong shape, such as an object or a number in the array,
    // gives parsingError. Inside an item nothing fails: a member of the wrong type, a null or a
    // missing German text leaves that field empty, and English is not used instead.
    const Case cases[] = {
        {"an empty array", "[]", std::nullopt, {}},
        {"one empty object", "[{}]", std::nullopt, {ItemTexts{}}},
        {"a number in the array", "[1]", SpotlightDataError::Case::parsingError, {}},
        {"an object instead of an array", R"({"trackingId":"TaxCalc"})", SpotlightDataError::Case::parsingError, {}},
        {"the empty text", "", SpotlightDataError::Case::parsingError, {}},
        {"no value", std::nullopt, SpotlightDataError::Case::invalidJson, {}},
        {"a text that is not UTF-8", std::string("[\xff]"), SpotlightDataError::Case::invalidJson, {}},
        {"\"en\" only with a German application",
         R"([{"title":{"en":"Only English"},"text":{"en":"x"}}])",
         std::nullopt,
         {ItemTexts{}}},
        {"a numeric trackingId",
         R"([{"trackingId":42,"imageURL":"https://img.test/a.jpg"}])",
         std::nullopt,
         {ItemTexts{.image = "https://img.test/a.jpg"}}},
        {"members of other types and null",
         R"([{"imageURL":7,"title":"Steuern","text":null,"externalURL":[]}])",
         std::nullopt,
         {ItemTexts{}}},
        {"two items in order, other members ignored",
         full,
         std::nullopt,
         {ItemTexts{"TaxCalc", "Steuern", "Rechnen", "https://img.test/tax.jpg", "https://x.test/de"},
          ItemTexts{.advID = "Moneypark"}}},
    };
    auto remote = std::make_shared<quelmoapptest::RemoteConfigurationStub>();
    // One service serves the whole table. The value changes in the stub between rows, so this
    // works because a fetch reads the configuration again.
    SpotlightDataService service(remote);
    for (const auto& c : cases) {
        remote->spotlightItems = c.value;
        auto result = fetch(service);
        if (c.error) {
            ASSERT_FALSE(result.ok()) << c.what;
            EXPECT_EQ(quelmoapp::spotlightDataErrorCase(result.error()), c.error) << c.what;
            EXPECT_EQ(result.error()->domain(), "QuelmoApp.SpotlightDataError") << c.what;
            continue;
        }
        ASSERT_TRUE(result.ok()) << c.what << ": " << result.error()->localizedDescription();
        std::vector<ItemTexts> texts;
        for (const auto& item : result.value()) {
            texts.push_back(textsOf(item));
            // The id is not in the JSON, so it is checked for its form alone.
            EXPECT_TRUE(foundation::UUID::create(item.id)) << c.what << ": the id is a UUID, not " << item.id;
            EXPECT_FALSE(item.action) << c.what;
        }
        EXPECT_EQ(texts, c.items) << c.what;
    }
}

TEST(SpotlightDataService, EachFetchDecodesAnewWithFreshIds) {
    useGermanApplication();
    auto remote = std::make_shared<quelmoapptest::RemoteConfigurationStub>();
    remote->spotlightItems = R"([{"trackingId":"newsletter","title":{"de":"Newsletter"}}])";
    SpotlightDataService service(remote);
    auto first = fetch(service);
    auto second = fetch(service);
    ASSERT_TRUE(first.ok() && second.ok());
    ASSERT_EQ(first.value().size(), 1u);
    EXPECT_EQ(textsOf(first.value()[0]), textsOf(second.value()[0]));
    // Two fetches of the same text give equal texts but different ids, so an id cannot be used to
    // recognize an item across fetches.
    EXPECT_NE(first.value()[0].id, second.value()[0].id);

    remote->spotlightItems = "[]";
    auto changed = fetch(service);
    ASSERT_TRUE(changed.ok());
    EXPECT_TRUE(changed.value().empty()) << "nothing is cached";
}

TEST(SpotlightDataService, FrenchApplicationTakesTheFrenchTexts) {
    foundation::Locale::setCurrent(foundation::Locale("fr_CH"));
    foundation::Locale::setPreferredLanguages(std::vector<std::string>{"fr"});
    auto remote = std::make_shared<quelmoapptest::RemoteConfigurationStub>();
    // Both languages are present for the title, so taking the first entry or staying with German
    // would fail here.
    remote->spotlightItems = R"([{"title":{"de":"Steuern","fr":"Impôts"},"externalURL":{"fr":"https://x.test/fr"}}])";
    SpotlightDataService service(remote);
    auto result = fetch(service);
    ASSERT_TRUE(result.ok());
    ASSERT_EQ(result.value().size(), 1u);
    EXPECT_EQ(result.value()[0].title, "Impôts");
    EXPECT_EQ(result.value()[0].externalURL, "https://x.test/fr");
}

TEST(SpotlightDataService, TheListingServicesInitialCardsDecodeWithEveryText) {
    auto& clock = quelmo::test::useManualClock();
    quelmoapptest::useApplicationMainBundle();
    useGermanApplication();
    auto started = quelmo::test::ListingService::start();
    ASSERT_TRUE(started.ok()) << started.error()->localizedDescription();
    auto& config = remoteconfig::RemoteConfig::remoteConfig();
    bool fetched = false;
    // An expiration of 0 makes the remote configuration ask the service instead of accepting
    // values fetched earlier.
    config.fetchWithExpirationDuration(
        0, [&](remoteconfig::RemoteConfigFetchStatus, foundation::ErrorPtr) { fetched = true; });
    // The manual clock has to be driven for the answer to arrive; runUntil does this until the
    // flag is set or its limit of 20 is reached.
    ASSERT_TRUE(clock.runUntil([&] { return fetched; }, 20));
    // Having a value means that the completion ran. Whether activation changed anything does not
    // matter here.
    std::optional<bool> activated;
    // Fetched values can be read only after they are activated, so this step comes before the
    // value is taken.
    config.activate([&](bool changed, foundation::ErrorPtr) { activated = changed; });
    ASSERT_TRUE(clock.runUntil([&] { return activated.has_value(); }, 20));

    auto remote = std::make_shared<quelmoapptest::RemoteConfigurationStub>();
    // The activated text goes into the stub, so the service under test is used as in the other
    // tests, with just the content coming from the listing service.
    remote->spotlightItems = config.configValueForKey("HomefeedSpotlightItems").stringValue();
    SpotlightDataService service(remote);
    auto result = fetch(service);
    ASSERT_TRUE(result.ok()) << *remote->spotlightItems;
    ASSERT_EQ(result.value().size(), 3u);
    for (const auto& item : result.value()) {
        EXPECT_TRUE(item.advID == "TaxCalc" || item.advID == "Moneypark" || item.advID == "newsletter") << item.advID;
        EXPECT_FALSE(item.title.empty());
        EXPECT_FALSE(item.subtitle.empty());
        // rfind with position 0 looks at the start of the text alone, so a result of 0 means that
        // the image address begins with the service's base URL.
        EXPECT_EQ(item.image.rfind(started.value()->baseURL(), 0), 0u) << item.image;
        // The "de" in the path shows that the German address was chosen.
        EXPECT_NE(item.externalURL.find("/web/de/listing/"), std::string::npos) << item.externalURL;
    }
}

// The search container: the show-results button and starting a list search.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/FormatString.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/QMASearchContainerViewController.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"
#include "TestSupport/Screen/PhoneScreen.hpp"

namespace {

using quelmoapp::QMASearchContainerViewController;
using quelmoapp::SearchMaskViewController;

// Checks the text on the results button, then what a list search does to the handler, the history
// store and the mask's parameters. The fixture puts a real mask inside a real container, records
// the ids handed to the search handler and leaves counts unanswered. Tests fill the mask with a
// stored parameter object first, then call the container's action or its mask callbacks directly.
// History sizes are compared with a value read beforehand, so entries already in the store do not
// matter.
TEST(ShowResultsTitle, CountsUpTo1000AreShownAnd1001StandsForMore) {
    quelmoapptest::useApplicationMainBundle();
    const auto format = foundation::NSLocalizedString("search.button.showResults.phone");
    // Getting the key back would mean the text was not found, and the title checks below would say
    // little about the real format.
    ASSERT_NE(format, "search.button.showResults.phone");
    for (std::uint64_t count : {0u, 999u, 1000u}) {
        const auto title = quelmoapp::showResultsButtonTitle(count);
        // The digits must appear unbroken: for 1000 the title has to contain "1000", so a grouped
        // "1'000" would fail.
        EXPECT_NE(title.find(std::to_string(count)), std::string::npos) << title;
    }
    EXPECT_EQ(quelmoapp::showResultsButtonTitle(1001),
              foundation::NSLocalizedString("search.button.showResults.phone.thousand"));
}

class SearchContainer : public ::testing::Test {
protected:
    void SetUp() override {
        quelmoapptest::useApplicationMainBundle();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a phone
        // that did not start.
        ASSERT_TRUE(phone.start());
        container = std::make_shared<QMASearchContainerViewController>();
        mask = std::make_shared<SearchMaskViewController>();
        // Counts stay unanswered: only the search itself is looked at here.
        mask->setCountClientFactory([] { return std::make_shared<SilentCountClient>(); });
        container->addChild(mask);
        button = std::make_shared<uikit::UIButton>();
        container->listSearchButton = button;
        container->setSearch([this](const coredata::NSManagedObjectID& id) { searched.push_back(id); });
        phone.window()->setRootViewController(container);
        // Loaded after the count client factory is set, so a count started by loading already goes
        // to the silent client.
        mask->loadViewIfNeeded();
        ASSERT_TRUE(phone.settle());
    }
    void TearDown() override { EXPECT_TRUE(phone.settle()); }

    class SilentCountClient final : public quelmoapp::SearchMaskCountClient {
    public:
        void countSearchResultsWithSearchParams(quelmodal::QMDESearchParameter&,
                                                quelmodal::SearchCountCompletion completion) override {
            // Keeping the completion without calling it leaves the count pending, so no late
            // result can change the button during a test.
            held.push_back(std::move(completion));
        }
        std::vector<quelmodal::SearchCountCompletion> held;
    };

    quelmo::test::PhoneScreen phone;
    std::shared_ptr<QMASearchContainerViewController> container;
    std::shared_ptr<SearchMaskViewController> mask;
    std::shared_ptr<uikit::UIButton> button;
    std::vector<coredata::NSManagedObjectID> searched;
};

TEST_F(SearchContainer, TheSameSearchTwiceMakesOneHistoryEntry) {
    auto objects = quelmodal::QMDServiceFactory::objectService();
    const auto before = objects->loadSearchHistory().size();
    // The lambda runs at once and hands its finished object to the mask. It sets both an area and
    // a nearby position, so the checks below can show that the search drops the position and keeps
    // the area.
    mask->setupWithConfigurationForParameter([&] {
        auto stored = objects->insertEmptySearchParameterObject();
        stored->setChoosetype("rentflat");
        stored->setOffertype("rent");
        stored->setGeoLocationAreas(quelmoapp::QMAGeoAreas{std::make_shared<quelmodal::QMDEGeoArea>(
            "Belasco", "Belasco", "geo-city-belasco", quelmodal::GeoAreaType::place)});
        stored->setNearBy("47.1,8.5");
        return stored;
    }());
    container->listSearchAction();
    container->listSearchAction();
    // Both taps reach the handler; only the history entry is shared, so two ids go with a growth
    // of one.
    ASSERT_EQ(searched.size(), 2u);
    EXPECT_EQ(objects->loadSearchHistory().size(), before + 1);
    EXPECT_FALSE(mask->currentSearchParams()->nearBy()) << "a list search searches the areas";
    EXPECT_EQ(mask->currentSearchParams()->geoLocationAreas()->size(), 1u) << "the areas are not added twice";
}

TEST_F(SearchContainer, WithoutALocationNothingIsSearchedOrStored) {
    auto objects = quelmodal::QMDServiceFactory::objectService();
    const auto before = objects->loadSearchHistory().size();
    // A fresh parameter object has no area, city or position set, which is the case the container
    // must refuse.
    mask->configureCurrentSearchParams(objects->insertEmptySearchParameterObject());
    container->listSearchAction();
    EXPECT_TRUE(searched.empty());
    EXPECT_EQ(objects->loadSearchHistory().size(), before);
    EXPECT_FALSE(container->isValidLocation());
}

TEST_F(SearchContainer, TheButtonIsDisabledWhileACountRunsAndShowsTheCount) {
    container->searchMaskViewControllerDidStartPreviewSearch(*mask);
    EXPECT_FALSE(button->isEnabled());
    container->searchMaskViewControllerDidFinishPreviewSearch(*mask);
    // The count arrives after the finish callback, and 1001 selects the separate text for more
    // than 1000.
    container->searchMaskViewController(*mask, 1001);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->titleForState(uikit::UIControlStateNormal), quelmoapp::showResultsButtonTitle(1001));
    container->searchMaskViewControllerWillResetResultsButton(*mask);
    EXPECT_EQ(container->resultCount(), 0u);
}

}  // namespace

// The search mask's live count over a count client the test answers by hand.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "QMCore/Classes/QMCConstants.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/QMUIVCFormRow+SearchParameter.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/SearchMaskHeaderViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/SearchMaskViewController.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"
#include "TestSupport/Screen/PhoneScreen.hpp"

namespace {

using quelmoapp::QMAGeoAreas;
using quelmoapp::SearchMaskOperationalMode;
using quelmoapp::SearchMaskViewController;
using quelmodal::QMDESearchParameter;

// Holds every count request until the test answers it.
class ManualCountClient final : public quelmoapp::SearchMaskCountClient {
public:
    // The shared pointer keeps the parameter alive after the mask has moved on, and lets a test
    // compare parameters by identity.
    struct Request {
        std::shared_ptr<QMDESearchParameter> parameter;
        quelmodal::SearchCountCompletion completion;
    };
    void countSearchResultsWithSearchParams(QMDESearchParameter& parameter,
                                            quelmodal::SearchCountCompletion completion) override {
        // The parameter arrives by reference, so shared_from_this is used to share its ownership.
        // It is the mask's own object and not a snapshot: later changes to it are visible here.
        requests.push_back({std::static_pointer_cast<QMDESearchParameter>(parameter.shared_from_this()),
                            std::move(completion)});
    }
    // The index is the position in order of arrival, and a null error means success. Each request
    // can be answered once.
    void answer(std::size_t index, std::int64_t count, foundation::ErrorPtr error = nullptr) {
        ASSERT_LT(index, requests.size());
        ASSERT_TRUE(requests[index].completion);
        // The completion is moved out before it is called because it may start the next count,
        // which appends to requests and can move its elements in memory. Emptying the slot makes a
        // second answer to the same request fail the assertion above.
        auto completion = std::move(requests[index].completion);
        requests[index].completion = nullptr;
        completion(count, std::move(error));
    }
    std::vector<Request> requests;
};

// Events are kept as text, the count included, so that comparing one list checks kind, order and
// number together.
class RecordingMaskDelegate final : public quelmoapp::SearchMaskViewControllerDelegate {
public:
    void searchMaskViewController(SearchMaskViewController&, std::int64_t count) override {
        events.push_back("updated " + std::to_string(count));
    }
    void searchMaskViewControllerWillResetResultsButton(SearchMaskViewController&) override {
        events.push_back("reset");
    }
    void searchMaskViewControllerDidStartPreviewSearch(SearchMaskViewController&) override {
        events.push_back("start");
    }
    void searchMaskViewControllerDidFinishPreviewSearch(SearchMaskViewController&) override {
        events.push_back("finish");
    }
    // Hands over the events and empties the log, so each expectation covers what happened since
    // the last call.
    std::vector<std::string> take() { return std::exchange(events, {}); }
    std::vector<std::string> events;
};

using Events = std::vector<std::string>;

// Builds a new area object on every call; two calls give equal but distinct areas.
QMAGeoAreas belasco() {
    return {std::make_shared<quelmodal::QMDEGeoArea>("Belasco", "Belasco", "geo-city-belasco",
                                                     quelmodal::GeoAreaType::place)};
}

class SearchMaskCount : public ::testing::Test {
protected:
    void SetUp() override {
        quelmoapptest::useApplicationMainBundle();
        ASSERT_TRUE(phone.start());
        mask = std::make_shared<SearchMaskViewController>();
        mask->setDelegate(delegate);
        // The factory hands out the same client each time, so the requests of all counts collect
        // in one list. It is set before the mask goes on screen so that no count can reach another
        // client.
        mask->setCountClientFactory([client = client] { return client; });
        phone.window()->setRootViewController(mask);
        ASSERT_TRUE(phone.settle());
        // Drops whatever the mask reported while it was being shown.
        delegate->take();
    }
    void TearDown() override { EXPECT_TRUE(phone.settle()); }

    // The form on display must have a rent row, so call this before turning to buying. A missing
    // row ends the helper, not the calling test.
    void changeRent(std::int64_t lower) {
        auto row = mask->configuration()->findRowByName("search.rent");
        ASSERT_TRUE(row);
        row->setRowValue(lower);
        // The new value goes unnoticed by the mask until this is posted.
        mask->configuration()->postConfigurationChangedNotification();
    }

    quelmo::test::PhoneScreen phone;
    std::shared_ptr<ManualCountClient> client = std::make_shared<ManualCountClient>();
    std::shared_ptr<RecordingMaskDelegate> delegate = std::make_shared<RecordingMaskDelegate>();
    std::shared_ptr<SearchMaskViewController> mask;
};

TEST_F(SearchMaskCount, WithoutALocationChangesOnlyResetTheButton) {
    EXPECT_EQ(mask->configuration()->name(), "rentflat");
    changeRent(1000);
    mask->activateBuyTab();
    // One reset for the rent edit and one for the change of tab, with no "start" between them,
    // because no count is attempted without a location.
    EXPECT_EQ(delegate->take(), (Events{"reset", "reset"}));
    EXPECT_TRUE(client->requests.empty());
}

TEST_F(SearchMaskCount, ALocationCountsTheFormAndEachAnswerReachesTheDelegateInOrder) {
    mask->updateWithGeoAreas(belasco());
    EXPECT_EQ(delegate->take(), (Events{"start"}));
    ASSERT_EQ(client->requests.size(), 1u);
    // Refers to the parameter itself, which the request keeps alive, so it stays valid when
    // requests grows.
    const auto& parameter = *client->requests[0].parameter;
    EXPECT_EQ(parameter.choosetype(), "rentflat");
    EXPECT_EQ(parameter.offertype(), "rent");
    ASSERT_TRUE(parameter.geoLocationAreas());
    EXPECT_EQ(parameter.geoLocationAreas()->front()->name(), "Belasco");
    EXPECT_TRUE(mask->searchPreviewRequestRunning());
    client->answer(0, 1001);
    // The running state ends before the number is reported, so a delegate can take down its
    // progress display first and then show the count.
    EXPECT_EQ(delegate->take(), (Events{"finish", "updated 1001"}));
    EXPECT_FALSE(mask->searchPreviewRequestRunning());

    // Buying counts the buy form; a failed count shows 0.
    mask->activateBuyTab();
    ASSERT_EQ(client->requests.size(), 2u);
    EXPECT_EQ(client->requests[1].parameter->offertype(), "sale");
    EXPECT_EQ(client->requests[1].parameter->choosetype(), "purchflat");
    // The error outweighs the number: 57 is passed along with it, yet the delegate gets 0.
    client->answer(1, 57, foundation::NSError::withDescription("test", 500, "failed"));
    EXPECT_EQ(delegate->take(), (Events{"start", "finish", "updated 0"}));
    // The first parameter is still held by its request, so its address cannot have been reused and
    // different pointers do mean different objects.
    EXPECT_NE(client->requests[0].parameter, client->requests[1].parameter) << "every count has a new parameter";
}

TEST_F(SearchMaskCount, AnEditDuringACountIsCountedOnceTheAnswerIsIn) {
    mask->updateWithGeoAreas(belasco());
    changeRent(1200);
    // Both edits fall within the running count. They leave a single follow-up behind, which reads
    // the form when it starts: 1500 is sent and 1200 never is.
    changeRent(1500);
    ASSERT_EQ(client->requests.size(), 1u) << "one count at a time";
    client->answer(0, 40);
    // The second request is already there when answer returns, as the mask starts it from within
    // the completion.
    ASSERT_EQ(client->requests.size(), 2u) << "the edits made during the count are counted once";
    EXPECT_EQ(client->requests[1].parameter->rentFrom(), 1500);
    client->answer(1, 12);
    // The follow-up found no newer edit, so its answer starts no third count.
    EXPECT_EQ(client->requests.size(), 2u);
    EXPECT_EQ(delegate->take(), (Events{"start", "finish", "updated 40", "start", "finish", "updated 12"}));
}

TEST_F(SearchMaskCount, AnEmptyLocationListStartsButNeverFinishes) {
    mask->updateWithGeoAreas(QMAGeoAreas{});
    // An empty list is treated differently from no location at all: the search is announced, then
    // the button is reset and no request is made. A delegate therefore cannot rely on a "finish"
    // for every "start".
    EXPECT_EQ(delegate->take(), (Events{"start", "reset"}));
    EXPECT_TRUE(client->requests.empty());
    EXPECT_FALSE(mask->searchPreviewRequestRunning());
}

TEST_F(SearchMaskCount, EditingASavedSearchKeepsTheParameterCurrentWithoutCounting) {
    // In this mode edits are written into the current parameter without asking for a count, even
    // though a location is set.
    mask->setOperationalMode(SearchMaskOperationalMode::editAlert);
    mask->updateWithGeoAreas(belasco());
    changeRent(900);
    mask->activateBuyTab();
    EXPECT_TRUE(client->requests.empty());
    ASSERT_TRUE(mask->currentSearchParams());
    EXPECT_EQ(mask->currentSearchParams()->choosetype(), "purchflat");
    // The place was chosen on the rent form and has to survive the change to buying.
    EXPECT_EQ(mask->currentSearchParams()->geoLocationAreas()->size(), 1u);
}

TEST_F(SearchMaskCount, AStoredSearchCountsItselfAndReportsOnlyTheCount) {
    auto stored = quelmodal::QMDServiceFactory::objectService()->insertEmptySearchParameterObject();
    stored->setChoosetype("purchland");
    stored->setOffertype("sale");
    stored->setPriceFrom(250000);
    stored->setGeoLocationAreas(belasco());
    // The stored search sets the form: "purchland" selects choose type 1 and the form of the same
    // name, and the price row takes 250000.
    mask->setupWithConfigurationForParameter(stored);
    EXPECT_EQ(mask->currentChooseType().value, 1);
    EXPECT_EQ(mask->configuration()->name(), "purchland");
    EXPECT_EQ(mask->configuration()->findRowByName("search.price")->rowValue().asInt64(), 250000);
    ASSERT_EQ(client->requests.size(), 1u);
    // The count uses the stored object itself, where a form edit would create a new parameter.
    EXPECT_EQ(client->requests[0].parameter, stored);
    client->answer(0, 8);
    // No "start" or "finish" surrounds this count, so a delegate must accept an update that was
    // not announced.
    EXPECT_EQ(delegate->take(), (Events{"updated 8"}));
}

TEST_F(SearchMaskCount, EachOptionKeepsItsValuesUntilTheSearchIsReset) {
    changeRent(1100);
    // A round trip through the other option: the rent value has to come back when its form is
    // shown again.
    mask->activateBuyTab();
    mask->activateRentTab();
    EXPECT_EQ(mask->configuration()->findRowByName("search.rent")->rowValue().asInt64(), 1100);

    mask->updateWithGeoAreas(belasco());
    // Answered before the reset so that no count is running that could be followed by another.
    client->answer(0, 3);
    mask->resetSearch();
    EXPECT_FALSE(mask->geoAreas());
    EXPECT_TRUE(mask->configuration()->findRowByName("search.rent")->rowValue().isNull());
    EXPECT_EQ(client->requests.size(), 1u) << "a reset counts nothing";
}

TEST_F(SearchMaskCount, TheHeadersAreaBecomesTheOnlyLocationAndItsResetCountsNothing) {
    auto header = std::make_shared<quelmoapp::SearchMaskHeaderViewController>();
    // Starting with two areas tells replacing from appending: appending would leave three, and the
    // test expects one.
    mask->updateWithGeoAreas(QMAGeoAreas{belasco().front(), belasco().front()});
    client->answer(0, 5);
    const auto located = std::make_shared<quelmodal::QMDEGeoArea>("8001", "8001", "geo-zip-8001",
                                                                  quelmodal::GeoAreaType::zip);
    mask->maskHeaderViewControllerWillRequestSearchResultPreviewWithArea(*header, located);
    ASSERT_EQ(client->requests.size(), 2u);
    const auto areas = client->requests[1].parameter->geoLocationAreas();
    ASSERT_TRUE(areas);
    ASSERT_EQ(areas->size(), 1u);
    EXPECT_EQ(areas->front()->tag(), "geo-zip-8001");
    // The tag matches while the pointer differs, so the mask does not share the header's area
    // object.
    EXPECT_NE(areas->front(), located) << "the mask keeps its own copy";
    client->answer(1, 2);

    // These two button methods are optional for a delegate, and the mask states here that it
    // implements them.
    ASSERT_TRUE(mask->respondsToDidPressReset());
    mask->searchMaskHeaderViewControllerDidPressReset(*header);
    EXPECT_FALSE(mask->geoAreas());
    // Clearing the location must not start a third count.
    EXPECT_EQ(client->requests.size(), 2u);
    EXPECT_TRUE(mask->respondsToDidPressLatest()) << "without a history block the history page stands in";
}

}  // namespace

// The location picker as the search mask opens it: over the local listing
// service, with the application's strings, history and analytics.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/CoreLocation/CLLocationSource.hpp"
#include "Platform/DeclarativeUI/UIHostingController.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/UIKit/UIScreenDriver.hpp"
#include "QuelmoApp/Classes/Analytics/AnalyticsEvent.hpp"
#include "QuelmoApp/Classes/Core/RemoteConfig/QMAFirebase.hpp"
#include "QuelmoApp/Classes/Core/RemoteConfig/QMARemoteConfigClient.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/SearchMaskViewController+LocationPicker.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/SearchMaskViewController.hpp"
#include "QuelmoApp/Tests/AnalyticsTestSupport.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"
#include "TestSupport/ListingService.hpp"
#include "TestSupport/Screen/PhoneScreen.hpp"
#include "TestSupport/Wait.hpp"

namespace {

using quelmoapp::QMALocationPickerResult;

// Shows the picker on a test phone screen, with a listing service started for each test and a
// recording sink for the analytics. A test opens the picker, drives it by element labels, and
// reads the outcome from result and the sink. The clock is moved by hand, so a test has to advance
// it past throttles and animations.
class LocationPickerScreen : public quelmo::test::PhoneScreenTest {
protected:
    void SetUp() override {
        quelmoapptest::useApplicationMainBundle();
        foundation::ProcessInfo::processInfo().setOperatingSystemVersion(foundation::OperatingSystemVersion{17, 0, 0});
        auto started = quelmo::test::ListingService::start();
        ASSERT_TRUE(started) << started.error()->localizedDescription();
        listing = started.value();
        // Analytics state is held by the class and would carry over from an earlier test, so it is
        // cleared before this test's sink is attached.
        quelmoapp::AnalyticsEvent::resetClassStateForTesting();
        quelmoapp::AnalyticsEvent::setSink(sink);
        PhoneScreenTest::SetUp();
        // The tests find elements by English labels such as Continue, so the locale is fixed.
        foundation::Locale::setCurrent(foundation::Locale("en_US"));
        corelocation::CLLocationSource::shared().setAuthorizationStatus(corelocation::CLAuthorizationStatus::denied);
    }
    void TearDown() override {
        window->setRootViewController(nullptr);
        PhoneScreenTest::TearDown();
        quelmoapp::AnalyticsEvent::setSink(nullptr);
        if (listing) {
            EXPECT_TRUE(listing->stop());
        }
    }
    // Presents the picker over an empty root controller and returns once the screen has settled.
    // The completion writes to result, which stays empty until a choice is confirmed. The clock
    // moves half a second between the last two settles, so that work due within that time has run
    // before the test looks at the screen.
    void open(const std::vector<qmservices::GeoLocation>& preselected = {}) {
        auto root = std::make_shared<uikit::UIViewController>();
        window->setRootViewController(root);
        ASSERT_TRUE(phone.settle());
        root->present(quelmoapp::makeLocationSuggestionScreen(
                          preselected, [this](QMALocationPickerResult chosen) { result = std::move(chosen); }),
                      false);
        ASSERT_TRUE(phone.settle());
        clock->advance(0.5);
        ASSERT_TRUE(phone.settle());
    }
    // Past the search's throttle, then until the service's answer shows.
    bool waitFor(std::string_view label) {
        // Advancing the clock is not enough by itself: the answer has to come from the service, so
        // the main loop is then run until the label shows. False means that it did not show before
        // the wait ended.
        clock->advance(1);
        return quelmo::test::runMainUntil([&] { return uikit::UIScreenDriver().elementWithLabel(label).has_value(); });
    }
    std::vector<std::string> sentNames() const {
        std::vector<std::string> names;
        for (const auto& event : sink->events()) names.push_back(event.name());
        return names;
    }

    std::shared_ptr<quelmo::test::ListingService> listing;
    std::shared_ptr<quelmoapp::RecordingAnalyticsSink> sink = std::make_shared<quelmoapp::RecordingAnalyticsSink>();
    std::optional<QMALocationPickerResult> result;
};

TEST_F(LocationPickerScreen, ASuggestionChosenAndConfirmedReachesTheMaskAsGeoAreasAfterItsEvent) {
    open();
    EXPECT_TRUE(uikit::UIScreenDriver().elementWithLabel("Popular places"));
    EXPECT_TRUE(phone.audit().empty()) << uikit::describeScreenAuditFindings(phone.audit());
    auto fields = uikit::UIScreenDriver().elementsWithTrait(uikit::UIAccessibilityTraitTextEntry);
    ASSERT_EQ(fields.size(), 1u);
    ASSERT_TRUE(uikit::UIScreenDriver().type(fields[0], "Bel"));
    ASSERT_TRUE(waitFor("Bellecombe, Canton")) << uikit::UIScreenDriver().describe();
    EXPECT_TRUE(phone.audit().empty()) << uikit::describeScreenAuditFindings(phone.audit());
    ASSERT_TRUE(uikit::UIScreenDriver().tapLabel("Bellecombe, Canton"));
    ASSERT_TRUE(waitFor("Continue"));
    EXPECT_TRUE(phone.audit().empty()) << uikit::describeScreenAuditFindings(phone.audit());
    ASSERT_TRUE(uikit::UIScreenDriver().tapLabel("Continue"));
    ASSERT_TRUE(quelmo::test::runMainUntil([&] { return result.has_value(); }));

    ASSERT_EQ(result->locations.size(), 1u);
    EXPECT_EQ(result->locations[0].id, "geo-canton-bellecombe");
    // The choice comes in two forms, the picker's own locations and the geo areas used by the
    // mask; both must name the same canton.
    ASSERT_EQ(result->legacyLocations.size(), 1u);
    const auto& area = *result->legacyLocations[0];
    EXPECT_EQ(area.name(), result->locations[0].name());
    EXPECT_EQ(area.legacyName(), "Bellecombe") << "without the type in brackets";
    EXPECT_EQ(area.tag(), "geo-canton-bellecombe");
    EXPECT_EQ(area.geoAreaType(), quelmodal::GeoAreaType::canton);
    // The screen event, then the selection under the label of the latest choice.
    const auto names = sentNames();
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names.back(), "interaction");
    // Looks through the texts of the last event, whatever their key, so this proves that the label
    // was sent but not under which key.
    bool custom = false;
    for (const auto& [key, text] : quelmoapp::test::eventTexts(sink->events().back()))
        custom |= text == "customLocation";
    EXPECT_TRUE(custom) << "the suggestion's label goes with the selection";
}

TEST_F(LocationPickerScreen, TheHistoryTermsJoinEachSearchsAreasWithoutBlanks) {
    auto objects = quelmodal::QMDServiceFactory::objectService();
    ASSERT_TRUE(objects);
    auto two = objects->insertEmptySearchParameterObject();
    // The tags are absent, so the term has to come from the names: Lindmatt and 8001 Pontval join
    // with a bare comma, while the blank inside 8001 Pontval stays.
    two->setGeoLocationAreas(std::vector<std::shared_ptr<const quelmodal::QMDEGeoArea>>{
        std::make_shared<quelmodal::QMDEGeoArea>("Lindmatt", "Lindmatt", std::nullopt, quelmodal::GeoAreaType::place),
        std::make_shared<quelmodal::QMDEGeoArea>("8001 Pontval", "8001 Pontval", std::nullopt,
                                                 quelmodal::GeoAreaType::zip)});
    auto none = objects->insertEmptySearchParameterObject();
    // Three entries give one term: a search without areas and a null pointer are both left out
    // rather than giving an empty term.
    EXPECT_EQ(quelmoapp::locationPickerHistoryTerms({two, none, nullptr}),
              std::vector<std::string>{"Lindmatt,8001 Pontval"});
}

// With the new location screen on, the mask presents the picker without animation; its result
// becomes the mask's areas and its preselection the next time.
TEST_F(LocationPickerScreen, TheMaskOpensThePickerAndTakesItsChoice) {
    quelmoapp::QMAFirebase::sharedInstance()->setupFirebaseRemoteConfig();
    // The flag is switched on through the client's defaults, and the assertion below makes sure
    // that it took effect before the mask is asked to open the picker.
    quelmoapp::QMARemoteConfigClient::sharedClient()->setDefaults(
        {{"newLocationScreenEnabled", foundation::Value(true)}});
    ASSERT_TRUE(quelmoapp::QMAFirebase::sharedInstance()->newLocationScreenEnabled());
    auto mask = std::make_shared<quelmoapp::SearchMaskViewController>();
    window->setRootViewController(mask);
    ASSERT_TRUE(phone.settle());
    mask->legacySelectLocationWithGeoAreas(std::nullopt);
    ASSERT_TRUE(phone.settle());
    // The cast gives null both when nothing is presented and when another kind of controller is,
    // so one check covers both cases.
    ASSERT_TRUE(std::dynamic_pointer_cast<declarativeui::UIHostingController>(mask->presentedViewController()));
    // Nothing is typed here: the place is tapped straight from the list the picker opens with.
    ASSERT_TRUE(uikit::UIScreenDriver().tapLabel("Pontval, Place"));
    ASSERT_TRUE(waitFor("Continue"));
    ASSERT_TRUE(uikit::UIScreenDriver().tapLabel("Continue"));
    clock->advance(1);  // the completion's turn, then the animated dismissal
    ASSERT_TRUE(phone.settle());
    EXPECT_FALSE(mask->presentedViewController()) << "dismissed";
    // The mask keeps the choice in both forms, and the same ID must appear as the location's id
    // and as the area's tag.
    ASSERT_EQ(mask->selectedLocations().locations.size(), 1u);
    EXPECT_EQ(mask->selectedLocations().locations[0].id, "geo-city-pontval");
    ASSERT_TRUE(mask->geoAreas());
    ASSERT_EQ(mask->geoAreas()->size(), 1u);
    EXPECT_EQ((*mask->geoAreas())[0]->tag(), "geo-city-pontval");

    mask->legacySelectLocationWithGeoAreas(mask->geoAreas());
    ASSERT_TRUE(phone.settle());
    // The suggestion reads Pontval, Place and the chosen chip Pontval (Place), so the brackets
    // tell a preselected place from one merely on offer.
    EXPECT_TRUE(uikit::UIScreenDriver().elementWithLabel("Pontval (Place)")) << "the last choice is preselected";
    mask->dismiss(false);
    ASSERT_TRUE(phone.settle());
}

}  // namespace

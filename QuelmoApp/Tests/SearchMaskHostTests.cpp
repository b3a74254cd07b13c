// The search tab in the application itself, driven through the terminal host by
// a script against the local listing service (whole data set): a person reads the
// form with the privacy notice of the first run, chooses a place on the geo-area
// screen and sees the service's count on the show-results button, then turns to
// buying and sees the buy form.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "Platform/Foundation/JSONSerialization.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/QMASearchContainerViewController.hpp"
#include "QuelmoApp/Tests/AppHostTestSupport.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "QuelmoApp/Tests/SearchMaskTestSupport.hpp"
#include "TestSupport/ListingService.hpp"
#include "TestSupport/Screen/PhoneScreen.hpp"
#include "TestSupport/Wait.hpp"

namespace {

using quelmoapp::SearchMaskViewController;

using quelmoapptest::CountRecorder;

// The service's count of rented flats and houses in Belasco, asked here as the form asks it.
std::int64_t belascoRentCount() {
    quelmo::test::PhoneScreen phone;
    EXPECT_TRUE(phone.start());
    auto recorder = std::make_shared<CountRecorder>();
    auto mask = std::make_shared<SearchMaskViewController>();
    mask->setDelegate(recorder);
    phone.window()->setRootViewController(mask);
    EXPECT_TRUE(phone.settle());
    mask->updateWithGeoAreas(quelmoapp::QMAGeoAreas{std::make_shared<quelmodal::QMDEGeoArea>(
        "Belasco", "Belasco", "geo-city-belasco", quelmodal::GeoAreaType::place)});
    EXPECT_TRUE(quelmo::test::runMainUntil([&] { return !recorder->counts.empty(); }));
    EXPECT_TRUE(phone.settle());
    return recorder->counts.empty() ? -1 : recorder->counts.back();
}

// The older geo-area screen in place of the location picker.
class SearchMaskProgram : public quelmoapptest::SearchTabWalk {
protected:
    SearchMaskProgram() : SearchTabWalk({{"newLocationScreenEnabled", "false"}}) {}
};

TEST_F(SearchMaskProgram, APersonChoosesAPlaceAndSeesTheServicesCountThenTurnsToBuying) {
    const auto home = std::filesystem::path(quelmo::test::testHome());
    const auto shot = (home / "search-tab.png").string();
    const auto script = (home / "search-walk.txt").string();
    // The first run shows the notice above the form; the location field is element 7, Belasco
    // the first suggestion for "Bel".
    std::ofstream(script) << "tab 1\nexpect We have updated our privacy policy.\nexpect Rent\nexpect Buy\n"
                             "expect Flat or house\nexpect field \"City, postal code, region\"\nexpect More criteria\n"
                             "tap 7\nexpect Location\ntype 2 Bel\nexpect Belasco\ntap 6\nscreenshot "
                          << shot << "\ntap 5\nexpect Price\nquit\n";
    auto run = quelmoapptest::runAuditedScript(script, service->baseURL());
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(run.output.find("audit: "), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("error"), std::string::npos) << run.output;

    const auto count = belascoRentCount();
    ASSERT_GT(count, 0);
    const auto chosen = run.output.substr(run.output.find("> tap 6"));
    EXPECT_NE(chosen.find("= \"Belasco\"]"), std::string::npos) << chosen;
    EXPECT_NE(chosen.find(quelmoapp::showResultsButtonTitle(static_cast<std::uint64_t>(count))), std::string::npos)
        << "the button shows the service's count " << count << "\n" << chosen;
    const auto image = uikit::UIImage::imageWithContentsOfFile(shot);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixelWidth(), 780u);
    EXPECT_EQ(image->pixelHeight(), 1688u);
}

}  // namespace

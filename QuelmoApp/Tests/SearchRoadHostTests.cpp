// The whole search road in the application itself, one script from its start
// through the terminal host against the local listing service (whole data set):
// a person turns to buying flats or houses, picks Belasco and the canton of
// Val-Morin in the location picker, asks for two rooms at least, shows the
// results, scrolls past the first page and its banners, sorts by "Latest",
// opens the map and zooms through a bubble to a listing's card. A search of
// several places offers no outline on its map, so the person goes back, drops
// Belasco in the picker, shows the canton's results and draws an outline on
// their map. Every count and first listing the application shows is asked of
// the service's own search with the same query.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Foundation/JSONEncoder.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Search/QMASearchContainerViewController.hpp"
#include "QuelmoApp/Tests/AppHostTestSupport.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "QuelmoDAL/Classes/Entities/SearchListingsQueryPayload.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/ListingService.hpp"

namespace {

using quelmoapptest::askListingSearch;
using quelmoapptest::ListingSearchAnswer;
using quelmoapptest::screenAfter;

const std::vector<std::string> bothPlaces{"geo-city-belasco", "geo-canton-val-morin"};
const std::vector<std::string> cantonOnly{"geo-canton-val-morin"};

// Flats and houses to buy in the places of `geoTags`, from `rooms` rooms on, inside `polygon` (an
// encoded path) when one is given: the query the search form stands for.
foundation::Value roadQuery(const std::vector<std::string>& geoTags, std::optional<double> rooms,
                            std::optional<std::string> polygon = std::nullopt) {
    using quelmodal::ChooseType;
    quelmodal::SearchListingsQueryPayload query;
    query.offerType = "BUY";
    query.categories = quelmodal::categories(ChooseType::purchfaofh);
    query.excludeCategories = quelmodal::excludeCategories(ChooseType::purchfaofh);
    query.location.geoTags = geoTags;
    if (polygon) query.location.polygon = std::vector<std::vector<std::string>>{{*polygon}};
    if (rooms) query.numberOfRooms = quelmodal::NumberRange::create(rooms, std::nullopt);
    auto tree = foundation::JSONEncoder().encodeToTree(foundation::EncodableRef(query));
    EXPECT_TRUE(tree.ok());
    return tree.ok() ? tree.value() : foundation::Value();
}

// The outline the application searched last, as its store on disk keeps it.
std::optional<std::string> storedPolygonPath(const std::filesystem::path& store) {
    sqlite3* db = nullptr;
    std::optional<std::string> path;
    if (sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* select = nullptr;
        if (sqlite3_prepare_v2(db,
                               "SELECT \"polygonPath\" FROM \"SearchParameter\" WHERE \"polygonPath\" IS NOT NULL "
                               "ORDER BY rowid DESC LIMIT 1",
                               -1, &select, nullptr) == SQLITE_OK &&
            sqlite3_step(select) == SQLITE_ROW) {
            path = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
        }
        sqlite3_finalize(select);
    }
    sqlite3_close(db);
    return path;
}

std::string fileBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string headerLine(std::int64_t count) {
    return "\n  " + std::to_string(count) + (count == 1 ? " result\n" : " results\n");
}

using SearchRoadProgram = quelmoapptest::SearchTabWalk;

TEST_F(SearchRoadProgram, FromTheStartThroughThePickerTheListAndTheMapEveryCountIsTheServicesOwn) {
    // What the service finds for the two places, then with two rooms at least: more than a page.
    const ListingSearchAnswer places = askListingSearch(service->port(), roadQuery(bothPlaces, std::nullopt));
    const ListingSearchAnswer topOffers = askListingSearch(service->port(), roadQuery(bothPlaces, 2));
    const ListingSearchAnswer latest = askListingSearch(service->port(), roadQuery(bothPlaces, 2), "dateCreated");
    ASSERT_GT(places.total, topOffers.total) << "the rooms bound narrows the search";
    ASSERT_GT(topOffers.total, 51) << "row 51 lies past the first page";
    ASSERT_FALSE(topOffers.firstAddress.empty());
    ASSERT_FALSE(latest.firstAddress.empty());
    ASSERT_NE(topOffers.firstAddress, latest.firstAddress) << "the two orders differ at the top";
    // The canton alone, in the new list's own order (top offers first).
    const ListingSearchAnswer canton = askListingSearch(service->port(), roadQuery(cantonOnly, 2));
    ASSERT_EQ(canton.total, topOffers.total) << "Belasco holds nothing to buy: the canton holds the road's listings";
    ASSERT_FALSE(canton.firstAddress.empty());

    const auto home = std::filesystem::path(quelmo::test::testHome());
    const auto listShot = (home / "road-list.png").string();
    const auto mapShot = (home / "road-map.png").string();
    const auto polygonShot = (home / "road-polygon.png").string();
    const auto script = (home / "road.txt").string();
    {
        std::ofstream walk(script);
        // The form: Buy (5), its object type (6), the location field (7) into the picker.
        walk << "tab 1\ntap 5\nexpect Buy (selected)\ntap 6\ntap \"Flat or house\"\nwait-for Flat or house\n"
                "tap 7\ntype 2 Bel\nwait-for Belasco, Place\ntap \"Belasco, Place\"\n"
                "type 2 Val-Morin\nwait-for Val-Morin, Canton\ntap \"Val-Morin, Canton\"\nwait-for Continue\n"
                "tap \"Continue\"\nwait-for "
             << quelmoapp::showResultsButtonTitle(static_cast<std::uint64_t>(places.total))
             // The rooms row (13) opens its wheels; the lower bound 2.
             << "\ntap 13\nselect 2 2\ntap \"Done\"\nwait-for "
             << quelmoapp::showResultsButtonTitle(static_cast<std::uint64_t>(topOffers.total)) << "\ntap 22\nwait-for "
             << topOffers.firstAddress << "\nscreenshot " << listShot << "\n";
        // Two rows or so a page: past row 51, where the second page follows, with pages to spare.
        for (int page = 0; page < 40; ++page) walk << "scroll 3 down\n";
        walk << "tap \"Top offers\"\ntap \"Latest\"\nwait-for "
             << latest.firstAddress
             // The map; its first "10+" bubble (5) zooms in, then the first bubble (3) again and again
             // until it is a listing's marker, whose tap opens the card (more taps keep it chosen).
             << "\ntap \"Map\"\nwait-for 10+\nscreenshot " << mapShot << "\ntap 5\nwait 1\n";
        for (int tap = 0; tap < 8; ++tap) walk << "tap 3\nwait 1\n";
        // Back through the list to the form and into the picker, where Belasco's chip button drops it
        // (Belasco has nothing to buy, so the canton keeps the outline something to narrow); the
        // canton's results and their map, which offers the outline.
        walk << "wait-for CHF\nexpect Add to watchlist\ntap 1\nwait-for results\ntap 1\nwait-for Several locations\n"
                "tap 7\nwait-for Val-Morin (Canton)\ntap \"Belasco (Place)\"\ntap \"Continue\"\nwait-for "
             << quelmoapp::showResultsButtonTitle(static_cast<std::uint64_t>(canton.total)) << "\ntap \""
             << quelmoapp::showResultsButtonTitle(static_cast<std::uint64_t>(canton.total)) << "\"\nwait-for "
             << canton.firstAddress
             // The first outline drawn opens with a coach mark, which a tap beside it puts away.
             << "\ntap \"Map\"\nwait-for Draw search area\n"
                "tap \"Draw search area\"\nwait-for in one stroke\ntap-outside\nwait-for Drawing area\n"
                "drag \"Drawing area\" path 60,150 330,150 330,550 60,550 60,150\nwait-for Polygon\nscreenshot "
             << polygonShot << "\ntap 1\nwait-for result\nquit\n";
    }
    auto run = quelmoapptest::runAuditedScript(script, service->baseURL());
    EXPECT_EQ(run.output.find("error"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("audit: "), std::string::npos) << run.output;
    ASSERT_EQ(run.exitStatus, 0) << run.output;

    // The list: the service's count, its top offer first, then past row 51 with the banners in place.
    const auto list = screenAfter(run.output, "wait-for " + topOffers.firstAddress);
    EXPECT_NE(list.find(headerLine(topOffers.total)), std::string::npos) << list;
    const auto firstRows = quelmoapptest::rowsShown(list);
    ASSERT_TRUE(firstRows.contains(0)) << list;
    EXPECT_NE(firstRows.at(0).find(topOffers.firstAddress), std::string::npos) << topOffers.firstAddress << "\n"
                                                                               << list;
    const auto listFrom = run.output.find("> wait-for " + topOffers.firstAddress);
    ASSERT_NE(listFrom, std::string::npos);
    const auto scrolled = quelmoapptest::rowsShown(
        run.output.substr(listFrom, run.output.find("> tap \"Top offers\"", listFrom) - listFrom));
    ASSERT_FALSE(scrolled.empty());
    EXPECT_GE(scrolled.rbegin()->first, 51) << "row 51 is reached";
    for (const int banner : {5, 15}) {
        ASSERT_TRUE(scrolled.contains(banner)) << banner;
        EXPECT_TRUE(scrolled.at(banner).starts_with("Advertisement")) << banner << ": " << scrolled.at(banner);
    }

    // "Latest": the newest match first, the count unchanged.
    const auto sorted = screenAfter(run.output, "wait-for " + latest.firstAddress);
    EXPECT_NE(sorted.find(headerLine(topOffers.total)), std::string::npos) << sorted;
    const auto sortedRows = quelmoapptest::rowsShown(sorted);
    ASSERT_TRUE(sortedRows.contains(0)) << sorted;
    EXPECT_NE(sortedRows.at(0).find(latest.firstAddress), std::string::npos) << latest.firstAddress << "\n" << sorted;

    // The map of the two places offers no outline; the marker's card; then the outline searched on
    // the canton's map: the list shows what lies inside it.
    const auto twoPlaces = screenAfter(run.output, "wait-for 10+");
    EXPECT_EQ(twoPlaces.find("Draw search area"), std::string::npos) << twoPlaces;
    const auto card = screenAfter(run.output, "wait-for CHF");
    EXPECT_NE(card.find("(selected)]"), std::string::npos) << "the marker is chosen\n" << card;
    const auto polygon = storedPolygonPath(home / "Documents" / "ObjectData.sqlite");
    ASSERT_TRUE(polygon) << "the drawn outline is the search's";
    const auto inside = askListingSearch(service->port(), roadQuery(cantonOnly, 2, polygon));
    ASSERT_GE(inside.total, 0);
    EXPECT_LT(inside.total, canton.total) << "the outline narrows the search";
    const auto back = screenAfter(run.output, "wait-for result");
    EXPECT_NE(back.find(headerLine(inside.total)), std::string::npos) << *polygon << "\n" << back;
    if (inside.total > 0) {
        const auto insideRows = quelmoapptest::rowsShown(back);
        ASSERT_TRUE(insideRows.contains(0)) << back;
        EXPECT_NE(insideRows.at(0).find(inside.firstAddress), std::string::npos) << back;
    }

    // Three pictures of three different screens.
    const std::vector<std::string> shots = {listShot, mapShot, polygonShot};
    for (const auto& shot : shots) {
        const auto image = uikit::UIImage::imageWithContentsOfFile(shot);
        ASSERT_NE(image, nullptr) << shot;
        EXPECT_EQ(image->pixelWidth(), 780u) << shot;
    }
    EXPECT_NE(fileBytes(listShot), fileBytes(mapShot));
    EXPECT_NE(fileBytes(mapShot), fileBytes(polygonShot));
    EXPECT_NE(fileBytes(listShot), fileBytes(polygonShot));
}

}  // namespace

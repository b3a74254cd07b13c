#include <gtest/gtest.h>

#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "QuelmoApp/Categories/QMDEItem+DisplayTexts.hpp"
#include "QuelmoApp/Classes/Core/QMADisplayFormatters.hpp"
#include "QuelmoApp/Classes/Core/QMAResultItemSupport.hpp"
#include "QuelmoApp/Classes/Presentation/ListingDetailPage/PriceFormatter.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/QMDObjectDataContextHandler.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObjectContext+Additions.hpp"

using foundation::Date;
using quelmoapp::QMAResultItemSupport;
using quelmoapp::QMAUtilities;

namespace {

class DisplayTextsTest : public ::testing::Test {
protected:
    void SetUp() override {
        quelmoapptest::useApplicationMainBundle();
        foundation::Locale::setCurrent(foundation::Locale("en_US"));
        foundation::Locale::setPreferredLanguages(std::vector<std::string>{"en"});
        store = quelmodal::QMDObjectDataContextHandler::create();
        ASSERT_TRUE(store);
        item = quelmodal::insertNewObject<quelmodal::QMDEItem>(*store->managedObjectContext());
        ASSERT_TRUE(item);
    }

    std::shared_ptr<quelmodal::QMDObjectDataContextHandler> store;
    std::shared_ptr<quelmodal::QMDEItem> item;
};

}  // namespace

TEST_F(DisplayTextsTest, PreviewLineJoinsPriceRoomsAndSurfaceByPresence) {
    item->setSellingPrice(1250000);
    item->setCurrency("CHF");
    item->setNumberRooms(4.5);
    EXPECT_EQ(quelmoapp::contactPreviewObjectDetails(*item), "CHF 1'250'000.- \u2022 4.5 rooms");
    item->setNumberRooms(3.0);
    item->setSurfaceLiving(0.0);
    // A zero surface is shown in the preview but gives no surface text.
    EXPECT_EQ(quelmoapp::contactPreviewObjectDetails(*item), "CHF 1'250'000.- \u2022 3.0 rooms \u2022 0 m²");
    EXPECT_FALSE(quelmoapp::surfaceText(*item, ""));
    item->setSurfaceLiving(85.9);
    EXPECT_EQ(quelmoapp::surfaceText(*item, "purchland"), "85 \u33A1");
    EXPECT_FALSE(quelmoapp::roomsText(*item, "purchland"));
    EXPECT_EQ(quelmoapp::roomsText(*item, ""), "3.0");
    EXPECT_FALSE(quelmoapp::surfaceText(*item, "purchbof"));
    // The older rules show a zero room count.
    item->setNumberRooms(0.0);
    EXPECT_EQ(QMAResultItemSupport::roomsTextForChoosetype("", *item), "0.0");
    EXPECT_FALSE(quelmoapp::roomsText(*item, ""));
    EXPECT_EQ(QMAResultItemSupport::surfaceTextForChoosetype("", *item), "85 m²");
}

TEST_F(DisplayTextsTest, AddressStartsWithTheZipWithoutAStreet) {
    item->setZip("8001");
    item->setCity("Zürich");
    EXPECT_EQ(quelmoapp::address(*item), "8001 Zürich");
    item->setStreet("Seestrasse 1");
    EXPECT_EQ(quelmoapp::address(*item), "Seestrasse 1, 8001 Zürich");
    item->setZip(std::nullopt);
    item->setCity(std::nullopt);
    item->setStreet(std::nullopt);
    EXPECT_EQ(quelmoapp::address(*item), " ");
}

TEST(ChoosetypeInference, FirstMatchingRowWins) {
    struct Case {
        std::int64_t offer;
        const char* category;
        std::int64_t type;
        const char* choosetype;
    };
    const Case cases[] = {
        {1, "INDUS", 20, "purchofhbobj"}, {0, "INDUS", 38, ""},          {1, "INDUS", 38, "purchbobj"},
        {1, "PARK", 12, "purchgarage"},   {0, "PARK", 1, "rentgarage"},   {0, "INDUS", 1, "rentoffice"},
        {0, "INDUS", 5, "rentstorage"},   {0, "INDUS", 4, "rentbobj"},    {2, "HOUSE", 7, "purchbof"},
        {1, "PROP", 0, ""},               {1, "park", 3, ""},             {0, "GASTRO", 17, "rentbobj"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QMAResultItemSupport::inferChoosetypeFromOfferType(c.offer, c.category, c.type), c.choosetype)
            << c.offer << " " << c.category << " " << c.type;
    }
}

TEST(PriceFormatter, OnRequestWithoutAPositiveWholePriceAndSuffixOnlyForKnownUnits) {
    quelmoapptest::useApplicationMainBundle();
    foundation::Locale::setPreferredLanguages(std::vector<std::string>{"en"});
    quelmoapp::PriceFormatter formatter;
    for (auto price : {std::optional<double>(), std::optional<double>(0), std::optional<double>(-5),
                       std::optional<double>(0.7)}) {
        EXPECT_EQ(formatter.string(price), "Price on request");
    }
    EXPECT_EQ(formatter.string(1250), "1'250.-");
    formatter.priceUnit = "M2YEAR";
    formatter.currency = "CHF";
    EXPECT_EQ(formatter.string(220), "CHF 220.- / m² / year");
    formatter.priceUnit = "m2";
    EXPECT_EQ(formatter.string(220), "CHF 220.-");
    formatter.priceUnit = "MONTH";
    EXPECT_EQ(formatter.string(1800), "CHF 1'800.-");
    // 1.5 has the whole value 1, so it is a price; the formatter's half-even rounding shows 2.
    formatter.priceUnit.reset();
    formatter.currency.reset();
    EXPECT_EQ(formatter.string(1.5), "2.-");
}

TEST(PriceFormatter, OneValueForTwoListingsShowsEachListingsOwnUnitAndCurrency) {
    quelmoapptest::useApplicationMainBundle();
    foundation::Locale::setPreferredLanguages(std::vector<std::string>{"en"});
    quelmoapp::PriceFormatter shared;
    shared.priceUnit = "M2";
    shared.currency = "EUR";
    EXPECT_EQ(shared.string(300), "EUR 300.- / m²");
    shared.priceUnit = "WEEK";
    shared.currency = "CHF";
    EXPECT_EQ(shared.string(95000), "CHF 95'000.- / week");

    // A caller that sets only the unit never shows a currency code.
    quelmoapp::PriceFormatter unitOnly;
    unitOnly.priceUnit = "YEAR";
    EXPECT_EQ(unitOnly.string(12000), "12'000.- / year");
    unitOnly.priceUnit = std::nullopt;
    EXPECT_EQ(unitOnly.string(640), "640.-");
}

TEST(AvailabilityFormatter, ADateAheadShowsTheDateNowShowsImmediately) {
    quelmo::test::useManualClock();
    quelmoapptest::useApplicationMainBundle();
    foundation::Locale::setCurrent(foundation::Locale("en_US"));
    foundation::Locale::setPreferredLanguages(std::vector<std::string>{"en"});
    EXPECT_EQ(quelmoapp::AvailabilityFormatter::string(std::nullopt), "On request");
    EXPECT_EQ(quelmoapp::AvailabilityFormatter::string(Date::now()), "Immediately");
    const auto ahead = quelmoapp::AvailabilityFormatter::string(Date::now().addingTimeInterval(1));
    EXPECT_NE(ahead, "Immediately");
    EXPECT_NE(ahead.find("2023"), std::string::npos) << ahead;
}

namespace {

// The weekday names come from one formatter made on first use, so each test keeps to one language.
void expectHeaders(const char* locale, std::initializer_list<std::pair<double, const char*>> hoursBeforeAndHeaders) {
    quelmoapptest::useApplicationMainBundle();
    foundation::Locale::setCurrent(foundation::Locale(locale));
    foundation::Locale::setPreferredLanguages(std::vector<std::string>{std::string(locale).substr(0, 2)});
    const Date reference = Date::withTimeIntervalSince1970(1700000000);  // a Tuesday, 23:13 in Zurich
    quelmoapp::PastDateGroupOrganizer organizer(reference);
    for (const auto& [hoursBefore, header] : hoursBeforeAndHeaders) {
        EXPECT_EQ(organizer.convertWeekDayRelative(reference.addingTimeInterval(-hoursBefore * 3600)), header)
            << locale << " " << hoursBefore;
    }
}

}  // namespace

TEST(PastDateGroupOrganizer, HeadersByDaysSinceTheWeekBeforeTheReference) {
    // A week starting on Sunday still names the date's own weekday.
    expectHeaders("en_US", {{1, "Today"},
                            {30, "Yesterday"},
                            {60, "2 days ago, Sunday"},
                            {24 * 7 + 5, "Last week"},
                            {24 * 10, "Older"},
                            {-1, ""}});
}

TEST(PastDateGroupOrganizer, GermanHeadersTakeTheirPluralAndWeekdayForms) {
    expectHeaders("de_CH", {{1, "Heute"}, {30, "Gestern"}, {60, "Vor 2 Tagen, Sonntag"}});
}

TEST(PastDateGroupOrganizer, ItalianHeadersTakeTheirPluralAndWeekdayForms) {
    expectHeaders("it_CH", {{30, "Ieri"}, {60, "2 giorni fa, domenica"}, {24 * 10, "Meno recenti"}});
}

TEST(QMAUtilities, RangeTextsWriteOpenEndsAsWords) {
    quelmoapptest::useApplicationMainBundle();
    foundation::Locale::setPreferredLanguages(std::vector<std::string>{"en"});
    EXPECT_EQ(QMAUtilities::rangeDescriptionFrom(2.5, std::nullopt, "", true, false), "2.5 - max");
    EXPECT_EQ(QMAUtilities::rangeDescriptionFrom(0, 0, "", false, false), "min - max");
    EXPECT_EQ(QMAUtilities::rangeDescriptionFrom(0.5, 3, "Rooms ", true, true), "Rooms Min - 3.0");
    EXPECT_EQ(QMAUtilities::rangeDescriptionFrom(1000, 250000, "CHF ", false, false), "CHF 1000 - 250000");
}

TEST(ProcessFlags, InterfaceTestRunsAreToldByTheirArgument) {
    auto& info = foundation::ProcessInfo::processInfo();
    info.setArguments({"QuelmoApp"});
    EXPECT_FALSE(quelmoapp::isRunningUITests(info));
    info.setArguments({"QuelmoApp", "isUITestRunning"});
    EXPECT_TRUE(quelmoapp::isRunningUITests(info));
}

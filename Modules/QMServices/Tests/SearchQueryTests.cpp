/*
 * Tests how a search query ties its offer type to its category, and the JSON form of the pair.
 * Setting the offer type replaces a category of the other kind with the apartment-and-house
 * category of the new kind. Setting the category and decoding do no such adjustment, so mismatched
 * pairs can exist and must survive a round trip. The query helper relies on this to produce the
 * pairs that the tests start from.
 */
#include "Modules/QMServices/Sources/QMServices/API/Entities/SearchQuery.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Foundation/JSONDecoder.hpp"
#include "Platform/Foundation/JSONEncoder.hpp"

namespace {

using qmservices::SearchQuery;
using Category = SearchQuery::Category;
using OfferType = SearchQuery::OfferType;

// Returns exactly the pair asked for, mismatched or not. The order matters, because setOfferType
// may change the category while setCategory leaves the offer type alone.
SearchQuery query(OfferType offerType, Category category) {
    SearchQuery q;
    q.setCategory(category);
    q.setOfferType(offerType);
    // Puts back a category that the line above may have replaced. For rent with buyHouse,
    // setOfferType moves the category to rentApartmentAndHouse, and this call restores buyHouse.
    q.setCategory(category);
    return q;
}

// Sorted keys fix the text, with "category" always before "offerType", so it can be compared as a
// string. If encoding fails, the error text is returned and shows up in the failed comparison.
std::string json(const SearchQuery& q) {
    foundation::JSONEncoder encoder;
    encoder.outputFormatting.sortedKeys = true;
    auto data = encoder.encode(q);
    return data ? std::string(data->begin(), data->end()) : data.error()->localizedDescription();
}

}  // namespace

TEST(SearchQuery, ANewQueryRentsApartmentsAndHouses) {
    SearchQuery q;
    EXPECT_EQ(q.offerType(), OfferType::rent);
    EXPECT_EQ(q.category(), Category::rentApartmentAndHouse);
    // "rentflat" is the code for apartments and houses together; apartments alone are
    // "rentflatonly".
    EXPECT_EQ(json(q), R"({"category":"rentflat","offerType":"RENT"})");
}

TEST(SearchQuery, SwitchingTheOfferTypeMovesOnlyACategoryOfTheWrongKind) {
    struct Case {
        OfferType from;
        Category category;
        OfferType to;
        Category expected;
    };
    // In the second row, buy with buyLand is switched to rent; the category is of the wrong kind
    // and becomes rentApartmentAndHouse. No counterpart is looked up: rentGarage turns into
    // buyApartmentAndHouse, not buyGarage. A category that already fits, such as buyGarage under
    // buy, stays.
    for (const auto& c : std::vector<Case>{
             {OfferType::rent, Category::rentApartmentAndHouse, OfferType::buy, Category::buyApartmentAndHouse},
             {OfferType::buy, Category::buyLand, OfferType::rent, Category::rentApartmentAndHouse},
             {OfferType::rent, Category::rentGarage, OfferType::buy, Category::buyApartmentAndHouse},
             {OfferType::buy, Category::buyGarage, OfferType::buy, Category::buyGarage},
             {OfferType::rent, Category::rentOffice, OfferType::rent, Category::rentOffice},
             // Setting the same type again still adjusts a mismatched pair.
             {OfferType::rent, Category::buyHouse, OfferType::rent, Category::rentApartmentAndHouse},
         }) {
        auto q = query(c.from, c.category);
        q.setOfferType(c.to);
        EXPECT_EQ(q.offerType(), c.to) << qmservices::rawValue(c.category);
        EXPECT_EQ(q.category(), c.expected) << qmservices::rawValue(c.category);
    }
}

// Rent with buyHouse is a mismatched pair, and it stands until the offer type is set again.
TEST(SearchQuery, SettingTheCategoryKeepsAnyCombination) {
    SearchQuery q;
    q.setCategory(Category::buyHouse);
    EXPECT_EQ(q.offerType(), OfferType::rent);
    EXPECT_EQ(q.category(), Category::buyHouse);
}

// The size and the prefix are checked together. The code table in the next test likewise has eight
// texts that start with "purch".
TEST(SearchQuery, BuyTypesAreExactlyTheEightPurchaseCategories) {
    const auto& buy = SearchQuery::buyTypes();
    EXPECT_EQ(buy.size(), 8U);
    for (const auto& category : buy) EXPECT_TRUE(qmservices::rawValue(category).starts_with("purch"));
}

TEST(SearchQuery, EveryCategoryEncodesAsItsCodeAndComesBackUnchanged) {
    // These texts are the stored form, so they have to match letter for letter. They cannot be
    // derived from the names: buyApartmentAndHouse is "purchfaofh", while rentApartmentAndHouse is
    // "rentflat".
    const std::vector<std::pair<Category, std::string>> codes{
        {Category::buyBusinessObject, "purchbobj"},
        {Category::buyMultiFamilyHouse, "purchbof"},
        {Category::buyApartmentAndHouse, "purchfaofh"},
        {Category::buyApartment, "purchflat"},
        {Category::buyGarage, "purchgarage"},
        {Category::buyLand, "purchland"},
        {Category::buyHouse, "purchofh"},
        {Category::buyCommercialAndResidentialObject, "purchofhbobj"},
        {Category::rentCommercial, "rentbobj"},
        {Category::rentApartmentAndHouse, "rentflat"},
        {Category::rentApartment, "rentflatonly"},
        {Category::rentFurnishedDwelling, "rentfurnflat"},
        {Category::rentGarage, "rentgarage"},
        {Category::rentOffice, "rentoffice"},
        {Category::rentStorage, "rentstorage"},
        {Category::rentHouse, "rentofh"},
    };
    for (const auto& [category, code] : codes) {
        // Sixteen categories with two offer types give 32 round trips, half of them mismatched.
        // Decoding therefore must not apply the adjustment that setOfferType makes.
        for (auto offerType : {OfferType::rent, OfferType::buy}) {
            auto q = query(offerType, category);
            std::string text = json(q);
            EXPECT_EQ(text, R"({"category":")" + code + R"(","offerType":")" +
                                std::string(offerType == OfferType::buy ? "BUY" : "RENT") + R"("})");
            auto back = foundation::JSONDecoder().decode<SearchQuery>(text);
            ASSERT_TRUE(back) << text;
            EXPECT_EQ(back.value(), q) << text;
        }
    }
}

TEST(SearchQuery, DecodingKeepsTheStoredCombinationAndRefusesUnknownTexts) {
    // The keys come in the opposite order to the encoder's sorted output, which must make no
    // difference.
    auto mixed = foundation::JSONDecoder().decode<SearchQuery>(
        std::string_view(R"({"offerType":"BUY","category":"rentflatonly"})"));
    ASSERT_TRUE(mixed);
    EXPECT_EQ(mixed->offerType(), OfferType::buy);
    EXPECT_EQ(mixed->category(), Category::rentApartment);

    // Covers wrong letter case in either value, either key missing, and a number in place of a
    // text. Nothing falls back to the defaults of a new query.
    for (const char* text :
         {R"({"offerType":"BUY","category":"RENTFLAT"})", R"({"offerType":"Buy","category":"rentflat"})",
          R"({"offerType":"BUY"})", R"({"category":"rentflat"})", R"({"offerType":"BUY","category":3})"}) {
        auto decoded = foundation::JSONDecoder().decode<SearchQuery>(std::string_view(text));
        ASSERT_FALSE(decoded) << text;
        EXPECT_NE(decoded.errorAs<foundation::DecodingError>(), nullptr) << text;
    }
}

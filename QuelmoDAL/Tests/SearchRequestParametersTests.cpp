/*
 * Checks how a stored search becomes request keys and an escaped query string, and which errors
 * are reported on the way. The fixture inserts a search parameter, lets a lambda configure it and
 * builds a SearchRequestParameters from it; the tests then read that model as a dictionary with
 * plain values or as a query string with escaped ones. Building a model for a search without a
 * usable location reports a nonfatal error to the shared recording tracking, which the fixture
 * counts. Number ranges, key texts, the dictionary helpers and the alert and token errors are
 * tested without the fixture.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "Platform/Foundation/Locale.hpp"
#include "QuelmoDAL/Classes/Entities/QMDESearchParameter.hpp"
#include "QuelmoDAL/Classes/Helpers/DictionaryCoding.hpp"
#include "QuelmoDAL/Classes/Helpers/SearchRequestParameters.hpp"
#include "QuelmoDAL/Classes/Services/AlertsServiceError.hpp"
#include "QuelmoDAL/Classes/Tracking/QMDTracking.hpp"
#include "QuelmoDAL/Tests/EntityTestSupport.hpp"
#include "QuelmoDAL/Tests/RecordingTracking.hpp"

namespace {

using namespace entitytest;
using foundation::Value;
using foundation::ValueDictionary;
using quelmodal::GeoAreaType;
using quelmodal::NumberPair;
using quelmodal::QMDEGeoArea;
using quelmodal::QMDESearchParameter;
using quelmodal::SearchRequestParameters;
using Areas = std::vector<std::shared_ptr<const QMDEGeoArea>>;
using Configure = std::function<void(QMDESearchParameter&)>;
using Texts = std::map<std::string, std::string>;

// The tag is optional because rendering prefers it and falls back to the name when the tag is
// missing or empty; tests choose the branch through this argument.
std::shared_ptr<const QMDEGeoArea> geoArea(std::string legacyName, std::optional<std::string> tag,
                                           GeoAreaType type = GeoAreaType::place) {
    return std::make_shared<QMDEGeoArea>(legacyName, legacyName, std::move(tag), type);
}

// Gives the values before escaping. Each entry must hold a text, since the result of asString is
// dereferenced unchecked; properties without a value have no entry, which lets tests check absence
// with count.
Texts textsOf(const SearchRequestParameters& model) {
    Texts texts;
    for (const auto& entry : model.asDictionary()) texts[entry.key] = *entry.value.asString();
    return texts;
}

// The query string split into pieces at "&" and "=", exactly as written.
Texts piecesOf(const std::string& query) {
    Texts texts;
    std::size_t start = 0;
    // The "<=" gives an empty piece its turn as well: for "a=1&" the first piece ends at 3, start
    // becomes 4, which equals the size, and the empty rest fails the check for "=". A stray "&" at
    // the end, or an empty query, is therefore noticed.
    while (start <= query.size()) {
        auto end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const auto piece = query.substr(start, end - start);
        const auto equals = piece.find('=');
        EXPECT_NE(equals, std::string::npos) << piece;
        if (equals != std::string::npos) texts[piece.substr(0, equals)] = piece.substr(equals + 1);
        start = end + 1;
    }
    return texts;
}

class SearchQueryString : public ::testing::Test {
protected:
    void SetUp() override {
        foundation::Locale::setCurrent(foundation::Locale("de_CH"));
        quelmodal::QMDTracking::setShared(tracking);
        store = openStore();
    }
    // What the lambda leaves alone keeps its value from the insert. That is why a search
    // configured with nothing still renders cht as "rentflat" and counts as an area search.
    std::shared_ptr<QMDESearchParameter> parameter(const Configure& configure) {
        auto p = insert<QMDESearchParameter>(*store);
        configure(*p);
        return p;
    }
    // Counts recorded calls that begin with this category and code. The space after -1 keeps a
    // code such as -10 from matching, and the rest of the call is ignored because the message
    // differs from search to search.
    std::size_t reports() const {
        std::size_t n = 0;
        for (const auto& call : tracking->calls())
            if (call.rfind("nonfatal SearchParametersError.invalidSearchType -1 ", 0) == 0) ++n;
        return n;
    }
    // gtest builds a new fixture object for each test, so recorded calls do not carry over from
    // one test to the next.
    std::shared_ptr<quelmodaltest::RecordingTracking> tracking = std::make_shared<quelmodaltest::RecordingTracking>();
    std::shared_ptr<quelmodal::QMDObjectDataContextHandler> store;
};

// The expected precedence is polygon, then radius, then areas, zip and city. A location of lower
// rank is left out entirely, not sent along. The nonfatal error is expected only when none of the
// location keys is produced; an area without tag or name still produces loc, though empty, and is
// not reported.
TEST_F(SearchQueryString, LocationKeysFollowTheSearchTypeAndPrecedence) {
    // Some cases capture this lambda by reference, so it has to be declared before the list and
    // outlive it.
    const auto withAreas = [](QMDESearchParameter& p) { p.setGeoLocationAreas(Areas{geoArea("Lakeside", "geo-a")}); };
    struct Case {
        const char* what;
        Configure configure;
        Texts location;  // the location keys expected (others of nby/wrg/pln/loc/zip/cit absent)
        bool reported;
    };
    const std::vector<Case> cases = {
        {"area without any location", [](QMDESearchParameter&) {}, {}, true},
        {"areas win over zip and city",
         [&](QMDESearchParameter& p) {
             withAreas(p);
             p.setZip("8000");
             p.setCity("Lakeside");
         },
         {{"loc", "geo-a"}},
         false},
        {"zip wins over city",
         [](QMDESearchParameter& p) {
             p.setZip("8000");
             p.setCity("Lakeside");
         },
         {{"zip", "8000"}},
         false},
        {"an empty zip does not count",
         [](QMDESearchParameter& p) {
             // An empty zip is treated like a missing one, so the city gets its turn.
             p.setZip("");
             p.setCity("Lakeside");
         },
         {{"cit", "Lakeside"}},
         false},
        {"areas without tag or name give an empty loc",
         [](QMDESearchParameter& p) { p.setGeoLocationAreas(Areas{geoArea("", "")}); },
         {{"loc", ""}},
         false},
        {"radius at the zero point without range",
         [](QMDESearchParameter& p) {
             // The zero point stands for "no centre": nby is not sent, and without a range nothing
             // is left to search by, so the error is reported.
             p.setSearchType(quelmodal::QMDESearchTypeRadius);
             p.setNearBy("0.00000000000000,0.00000000000000");
         },
         {},
         true},
        {"radius at the zero point with a range",
         [](QMDESearchParameter& p) {
             p.setSearchType(quelmodal::QMDESearchTypeRadius);
             p.setNearBy("0.00000000000000,0.00000000000000");
             // The range alone makes the search usable: wrg is sent without nby, and nothing is
             // reported.
             p.setWithinRange("5 km");
         },
         {{"wrg", "5 km"}},
         false},
        {"radius with centre and range",
         [](QMDESearchParameter& p) {
             // Centre and range are enough here; the case does not set the search type itself.
             p.setNearBy("47.1,8.2");
             p.setWithinRange("2 km");
         },
         {{"nby", "47.1,8.2"}, {"wrg", "2 km"}},
         false},
        {"a polygon wins over everything",
         [&](QMDESearchParameter& p) {
             // Areas, zip, centre and range are all filled in, yet only pln may come out.
             withAreas(p);
             p.setZip("8000");
             p.setNearBy("47.1,8.2");
             p.setWithinRange("2 km");
             p.setPolygonPath("abc_def");
             p.setSearchType(quelmodal::QMDESearchTypePolygon);
         },
         {{"pln", "abc_def"}},
         false},
    };
    for (const auto& c : cases) {
        // Reports add up over the cases, so each case compares with the count taken just before
        // its model is built.
        const auto before = reports();
        const auto texts = textsOf(SearchRequestParameters(parameter(c.configure)));
        Texts location;
        // Picks out the location keys so that the fixed keys lan, cht and ver do not disturb the
        // comparison.
        for (const auto* key : {"nby", "wrg", "pln", "loc", "zip", "cit"})
            if (texts.count(key)) location[key] = texts.at(key);
        EXPECT_EQ(location, c.location) << c.what;
        EXPECT_EQ(reports() - before, c.reported ? 1u : 0u) << c.what;
    }
    // The language "de" comes from the de_CH locale set in SetUp; a model decoded from an empty
    // dictionary has "en" instead.
    EXPECT_EQ(textsOf(SearchRequestParameters(parameter([](QMDESearchParameter&) {}))),
              (Texts{{"lan", "de"}, {"cht", "rentflat"}, {"ver", "3"}}))
        << "a search without anything gives only the fixed keys";
}

TEST_F(SearchQueryString, TheErrorNamesTheParameterAndItsLocationFields) {
    // The message tells an empty text from a missing one: the zip set to "" prints as nothing,
    // while the city that was never set prints as "empty". The location prints as nothing too, as
    // the inserted list of areas is present without entries.
    auto p = parameter([](QMDESearchParameter& p) { p.setZip(""); });
    quelmodal::SearchParametersError error(p);
    EXPECT_EQ(error.category(), "SearchParametersError.invalidSearchType");
    EXPECT_EQ(error.code(), -1);
    EXPECT_EQ(error.message(),
              "searchType: 1, location: , zip: , city: empty, polygonPath: empty, nearBy: empty, withinRange: empty");
}

// One search mixes good and bad ranges, set and unset flags and both rent and price, then is
// rendered with different caller details. The zip serves as its location.
TEST_F(SearchQueryString, RentPriceRangesFlagsAndCallerDetails) {
    auto p = parameter([](QMDESearchParameter& p) {
        p.setZip("8000");
        p.setRentFrom(1000);
        p.setRentTo(2000);
        p.setPriceFrom(300000);
        p.setPriceTo(0);
        p.setNumberRoomsFrom(2.5);
        p.setNumberRoomsTo(2.5);
        p.setYearBuiltFrom(2000);
        p.setYearBuiltTo(1990);
        p.setSurfaceLivingFrom(0);
        p.setSurfaceLivingTo(120);
        p.setBalcony(0);
        p.setLift(1);
        p.setFloor("");
        p.setWithinDistance(5);
        p.setGeoLocationAreas(Areas{});
    });
    // For a rental offer type, in whatever case it is written, prf and prt carry the rent bounds.
    // The price of 300000 is not sent, and ref and ret stay away.
    for (const auto* rental : {"rent", "RENT", "Rent"}) {
        auto texts = textsOf(SearchRequestParameters(p, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                     std::nullopt, std::string(rental)));
        EXPECT_EQ(texts["prf"], "1000") << rental;
        EXPECT_EQ(texts["prt"], "2000") << rental;
        EXPECT_FALSE(texts.count("ref") || texts.count("ret")) << rental;
    }
    // With another offer type both ranges go out under keys of their own: rent as ref and ret,
    // price as prf and prt. The arguments before it are sort field, ascending, page, page size and
    // field names.
    auto texts = textsOf(SearchRequestParameters(p, std::string("dateCreated"), false, 2u, 20u,
                                                 std::set<std::string>{"id"}, std::string("buy")));
    EXPECT_EQ(texts["ref"], "1000");
    EXPECT_EQ(texts["ret"], "2000");
    EXPECT_EQ(texts["prf"], "300000");
    // Absence is checked with count because [] would insert the missing key with an empty text,
    // and a later count for that key would then find it.
    EXPECT_FALSE(texts.count("prt")) << "a bound of 0 is dropped";
    EXPECT_EQ(texts["nrf"], "2.5");
    EXPECT_EQ(texts["nrt"], "2.5");
    EXPECT_EQ(texts["ybf"], "2000");
    EXPECT_FALSE(texts.count("ybt")) << "a lower bound above the upper keeps only the lower";
    EXPECT_FALSE(texts.count("slf"));
    EXPECT_EQ(texts["slt"], "120");
    EXPECT_FALSE(texts.count("bal"));
    EXPECT_EQ(texts["lif"], "true");
    EXPECT_FALSE(texts.count("flo"));
    EXPECT_EQ(texts["wdi"], "5");
    EXPECT_EQ(texts["sor"], "dateCreated");
    EXPECT_EQ(texts["sdi"], "desc");
    EXPECT_EQ(texts["pag"], "2");
    EXPECT_EQ(texts["nrs"], "20");
    // Asking for "id" also brings in offerType. Either order is accepted, so the test does not
    // depend on how the set is walked.
    EXPECT_TRUE(texts["rfi"] == "id,offerType" || texts["rfi"] == "offerType,id") << texts["rfi"];

    // The direction is sent even without a sort field, while an empty field set sends no rfi at
    // all, not even offerType.
    auto plain = textsOf(SearchRequestParameters(p, std::nullopt, true, std::nullopt, std::nullopt,
                                                 std::set<std::string>{}, std::nullopt));
    EXPECT_EQ(plain["sdi"], "asc");
    EXPECT_FALSE(plain.count("rfi")) << "an empty field set";
    EXPECT_FALSE(plain.count("sor") || plain.count("pag") || plain.count("nrs"));

    // Exchanging the zip search for a canton area removes wdi, although the distance of 5 is still
    // set on the entity.
    p->setGeoLocationAreas(Areas{geoArea("Ticino", std::nullopt, GeoAreaType::canton)});
    EXPECT_FALSE(textsOf(SearchRequestParameters(p)).count("wdi")) << "a canton allows no radius";
}

// A bound that is missing, zero or negative gives no text, and an upper bound below a valid lower
// one is dropped: 4 and 2 give only "4". A lower bound of 0 does not affect the upper, so 0 and 3
// give "3". Equal bounds both stay, and whole numbers carry no decimals.
TEST(NumberPair, BoundRule) {
    struct Case {
        std::optional<double> lower, upper;
        std::optional<std::string> lowerText, upperText;
    };
    const std::vector<Case> cases = {
        {4, 2, "4", std::nullopt},
        {0, 3, std::nullopt, "3"},
        {2.5, 2.5, "2.5", "2.5"},
        {-1, -2, std::nullopt, std::nullopt},
        {std::nullopt, 7, std::nullopt, "7"},
        {1500, std::nullopt, "1500", std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto [lower, upper] = NumberPair(c.lower, c.upper).asString();
        EXPECT_EQ(lower, c.lowerText);
        EXPECT_EQ(upper, c.upperText);
    }
}

// The areas are joined with an escaped comma, "%2C". A tag is used as it is; otherwise the name is
// trimmed and escaped, with each inner space becoming "+", so the two spaces in "North  Shore"
// give "++". A region shown by name gets its label in escaped brackets, while the place and the
// zip get none. An area with neither tag nor name is skipped without leaving a comma.
TEST_F(SearchQueryString, GeoAreaTextEscapesValuesButKeepsItsOwnSyntax) {
    auto p = parameter([](QMDESearchParameter&) {});
    p->setGeoLocationAreas(std::nullopt);
    EXPECT_EQ(quelmodal::geoAreaForAlertsQuery(*p), "");
    p->setGeoLocationAreas(Areas{geoArea("Anything", "geo-region-x", GeoAreaType::region),
                                 geoArea(" \tNorth  Shore\t ", std::nullopt, GeoAreaType::region),
                                 geoArea("Old Town", "", GeoAreaType::place), geoArea("", std::nullopt),
                                 geoArea("A&cht=1+#%", std::nullopt, GeoAreaType::zip)});
    // The label is inserted unescaped on the expected side, which matches only as long as it holds
    // no character that needs escaping.
    EXPECT_EQ(quelmodal::geoAreaForAlertsQuery(*p), "geo-region-x%2CNorth++Shore+%5B" +
                                                        quelmodal::label(GeoAreaType::region) +
                                                        "%5D%2COld+Town%2CA%26cht%3D1%2B%23%25");
}

// Each value holds characters that have a meaning in a query. Unescaped, "cit=X&cht=1" would read
// as the city "X" followed by another cht key.
TEST_F(SearchQueryString, ValuesCannotAddPiecesToTheQuery) {
    auto p = parameter([](QMDESearchParameter& p) {
        p.setCity("X&cht=1");
        p.setChoosetype("rentflat#x");
        p.setFloor("1+2=3%");
    });
    SearchRequestParameters model(p);
    const auto pieces = piecesOf(model.asString());
    EXPECT_EQ(pieces.at("cit"), "X%26cht%3D1");
    EXPECT_EQ(pieces.at("cht"), "rentflat%23x");
    EXPECT_EQ(pieces.at("flo"), "1%2B2%3D3%25");
    // The map keeps one entry per key, so a repeated key would not change the size; the exact
    // values checked above cover that case.
    EXPECT_EQ(pieces.size(), textsOf(model).size()) << "one piece per property";
    EXPECT_EQ(quelmodal::queryValueDecoded(pieces.at("cit")), "X&cht=1");
    EXPECT_EQ(quelmodal::queryValueDecoded("100%"), "100%") << "a malformed escape stays as written";
}

// Decoding fills in only language and version. The locale plays no part: "en" is expected although
// SetUp chose de_CH.
TEST_F(SearchQueryString, DecodingDefaultsIgnoresUnknownKeysAndRefusesNonTexts) {
    auto empty = quelmodal::DictionaryDecoder::decode<SearchRequestParameters>(ValueDictionary{});
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty.value().language(), "en");
    EXPECT_EQ(empty.value().version(), "3");
    EXPECT_EQ(textsOf(empty.value()), (Texts{{"lan", "en"}, {"ver", "3"}}));

    // The number under the unknown key xyz does no harm, whereas a number under a known key makes
    // the decoding fail, as the next step shows.
    auto zip = quelmodal::DictionaryDecoder::decode<SearchRequestParameters>(
        ValueDictionary{{"zip", "8000"}, {"xyz", 5}, {"cit", ""}, {"lan", Value()}});
    ASSERT_TRUE(zip);
    EXPECT_EQ(zip.value().zip(), "8000");
    EXPECT_EQ(zip.value().city(), "") << "an empty text stays";
    EXPECT_EQ(zip.value().language(), "en") << "null reads as missing";

    auto number = quelmodal::DictionaryDecoder::decode<SearchRequestParameters>(ValueDictionary{{"nrf", 3}});
    ASSERT_FALSE(number);
    // The result holds a general error, so the cast is needed to reach the kind. The ASSERT above
    // ends the test before error() could be read from a success.
    auto* decodingError = dynamic_cast<const foundation::DecodingError*>(number.error().get());
    ASSERT_TRUE(decodingError);
    EXPECT_EQ(decodingError->kind(), foundation::DecodingError::Kind::typeMismatch);

    // A model with location, rent, flag, dates and all caller details must equal its copy after a
    // trip through the dictionary. The dates do not break this, since the dictionary carries them
    // as texts.
    auto full =
        SearchRequestParameters(parameter([](QMDESearchParameter& p) {
                                    p.setGeoLocationAreas(Areas{geoArea("Lakeside", "geo-a")});
                                    p.setRentFrom(900);
                                    p.setBuiltNew(1);
                                    p.setAvailableFrom(foundation::Date::now());
                                    p.setModification(foundation::Date::now());
                                }),
                                std::string("price"), true, 1u, 10u, std::set<std::string>{"a"}, std::string("buy"));
    auto back = quelmodal::DictionaryDecoder::decode<SearchRequestParameters>(full.asDictionary());
    ASSERT_TRUE(back);
    EXPECT_EQ(back.value(), full);
}

TEST(SearchRequestParametersKeys, KeyTextsInDeclarationOrder) {
    using K = SearchRequestParameters::CodingKeys;
    EXPECT_EQ(SearchRequestParameters::stringValue(K::language), "lan");
    EXPECT_EQ(SearchRequestParameters::stringValue(K::wheelChair), "whe");
    EXPECT_EQ(SearchRequestParameters::stringValue(K::fields), "rfi");
    // The position is counted from zero, so inserting or removing a key ahead of fields shifts it
    // away from 43 and fails here.
    EXPECT_EQ(static_cast<int>(K::fields), 43);
    EXPECT_EQ(SearchRequestParameters::codingKeyFromStringValue("nrs"), K::pageSize);
    // The lookup goes by the short key text; the name of the enumerator is not accepted.
    EXPECT_EQ(SearchRequestParameters::codingKeyFromStringValue("pageSize"), std::nullopt);
}

// Encoding has two layers of outcome: the result tells whether it worked, and the optional inside
// whether it gave a dictionary. A plain text or a list succeeds but leaves the optional empty.
TEST(DictionaryHelpers, EncoderGivesNoneForAFragmentAndDecoderPassesErrorsOn) {
    auto fragment = quelmodal::DictionaryEncoder::encode(std::string("text"));
    ASSERT_TRUE(fragment);
    EXPECT_FALSE(fragment.value());
    auto list = quelmodal::DictionaryEncoder::encode(std::vector<int>{1, 2});
    ASSERT_TRUE(list);
    EXPECT_FALSE(list.value());
    auto notJson = quelmodal::DictionaryDecoder::decode<SearchRequestParameters>(
        ValueDictionary{{"zip", Value(foundation::Date::now())}});
    EXPECT_FALSE(notJson) << "a date cannot be written as JSON";
}

// The messages for location and choose type include the query. The others are fixed texts and
// ignore it, which the rows show by passing "q" every time.
TEST(AlertsErrors, CodesAndMessages) {
    using Case = quelmodal::AlertsServiceError::Case;
    quelmodal::AlertsServiceError location(Case::invalidLocation, "a=b");
    EXPECT_EQ(location.category(), "invalidLocation");
    EXPECT_EQ(location.code(), -4);
    EXPECT_EQ(location.message(), "Invalid query location for query: a=b");
    struct Row {
        Case errorCase;
        const char* category;
        long code;
        const char* message;
    };
    const std::vector<Row> rows = {
        {Case::invalidChooseType, "invalidChooseType", -5, "Invalid query choose type for query: q"},
        {Case::invalidIdentifier, "invalidIdentifier", -8, "Invalid identifier!"},
        {Case::invalidQuery, "invalidQuery", -2, "Invalid query string!"},
        {Case::emptyQuery, "emptyQuery", -3, "Empty query string!"},
        {Case::invalidName, "invalidName", -6, "Invalid alert name!"},
        {Case::invalidDeviceToken, "invalidDeviceToken", -7, "Invalid device token!"},
        {Case::invalidApiResponse, "invalidApiResponse", -10, "Invalid request response!"},
        {Case::patchOperationFailed, "patchOperationFailed", -11, "Alert patching failed!"},
    };
    for (const auto& row : rows) {
        quelmodal::AlertsServiceError error(row.errorCase, "q");
        EXPECT_EQ(error.category(), row.category);
        EXPECT_EQ(error.code(), row.code);
        EXPECT_EQ(error.message(), row.message);
    }
    quelmodal::CognitoServiceError token;
    EXPECT_EQ(token.category(), "invalidAccessToken");
    // SearchParametersError also uses -1, so a code identifies an error only together with its
    // category.
    EXPECT_EQ(token.code(), -1);
    EXPECT_EQ(token.message(), "Invalid access token !");
    // Wrapping the error and converting it back to the general error type must keep its code.
    EXPECT_EQ(qmutils::asQMError(quelmodal::CognitoServiceError::make())->code(), -1);
}

}  // namespace

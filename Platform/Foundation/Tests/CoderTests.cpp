#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "Platform/Foundation/Coder.hpp"
#include "Platform/Foundation/JSONDecoder.hpp"
#include "Platform/Foundation/JSONEncoder.hpp"
#include "Platform/Foundation/JSONSerialization.hpp"
#include "Platform/Foundation/KeyHash.hpp"

using namespace foundation;

namespace coder_test {

enum class Tier { premium, top, basic, standard };
std::string_view rawValue(Tier t) {
    switch (t) {
        case Tier::premium:
            return "PREMIUM";
        case Tier::top:
            return "TOP";
        case Tier::basic:
            return "BASIC";
        case Tier::standard:
            return "STANDARD";
    }
    return "";
}
std::optional<Tier> tierFromRawValue(std::string_view text) {
    for (Tier t : {Tier::premium, Tier::top, Tier::basic, Tier::standard})
        if (rawValue(t) == text) return t;
    return std::nullopt;
}

struct Facts {
    std::optional<bool> hasBalcony;
    std::optional<bool> hasElevator;
    std::optional<std::int64_t> floor;
    std::optional<double> numberOfRooms;
    std::optional<std::string> grossPremium;
    static constexpr auto codingFields() {
        return std::tuple{field("hasBalcony", &Facts::hasBalcony), field("hasElevator", &Facts::hasElevator),
                          field("floor", &Facts::floor), field("numberOfRooms", &Facts::numberOfRooms),
                          field("grossPremium", &Facts::grossPremium)};
    }
};

struct Listing {
    std::string id;
    Tier tier = Tier::basic;
    std::optional<Facts> characteristics;
    std::vector<std::string> categories;
    static constexpr auto codingFields() {
        return std::tuple{field("id", &Listing::id), field("tier", &Listing::tier),
                          field("characteristics", &Listing::characteristics),
                          field("categories", &Listing::categories)};
    }
};

struct Page {
    std::vector<Listing> listings;
    static constexpr auto codingFields() { return std::tuple{field("listings", &Page::listings)}; }
};

struct Nullable {
    std::optional<int> omitted;
    std::optional<int> writtenAsNull;
    static constexpr auto codingFields() {
        return std::tuple{field("omitted", &Nullable::omitted),
                          fieldWritingNull("writtenAsNull", &Nullable::writtenAsNull)};
    }
};

// A type with its own code instead of a field table.
struct Stamped {
    Date when;
    Data blob;
    URL link = *URL::create("https://example.ch");
    void encode(Encoder& encoder) const {
        auto c = encoder.container();
        c.encode(when, "when");
        c.encode(blob, "blob");
        c.encode(link, "link");
    }
    static Result<Stamped> decode(Decoder& decoder) {
        auto c = decoder.container();
        if (!c) return c.error();
        Stamped s;
        if (auto r = c.value().decode(s.when, "when"); !r) return r.error();
        if (auto r = c.value().decode(s.blob, "blob"); !r) return r.error();
        if (auto r = c.value().decode(s.link, "link"); !r) return r.error();
        return s;
    }
};

// Wraps any encodable value and encodes it straight into the given encoder.
class AnyEncodable {
public:
    template <class T>
    explicit AnyEncodable(T value) : box_(std::make_shared<Box<T>>(std::move(value))) {}
    void encode(Encoder& encoder) const { box_->encodeInto(encoder); }

private:
    struct BoxBase {
        virtual ~BoxBase() = default;
        virtual void encodeInto(Encoder&) const = 0;
    };
    template <class T>
    struct Box final : BoxBase {
        explicit Box(T v) : value(std::move(v)) {}
        void encodeInto(Encoder& e) const override { encodeValue(value, e); }
        T value;
    };
    std::shared_ptr<const BoxBase> box_;
};

}  // namespace coder_test

template <>
struct foundation::CodingTraits<coder_test::Tier>
    : foundation::RawValueCodingTraits<coder_test::Tier, coder_test::rawValue, coder_test::tierFromRawValue> {};

using namespace coder_test;

namespace {

template <class T>
std::string encodeJSON(const T& value, const JSONEncoder& encoder = {}) {
    auto r = encoder.encode(value);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : describeCodingError(*r.error()));
    return r.ok() ? r.value().toString() : "";
}

template <class T>
const DecodingError* decodingError(const Result<T>& r) {
    EXPECT_FALSE(r.ok());
    return r.ok() ? nullptr : r.template errorAs<DecodingError>();
}

}  // namespace

TEST(JSONDecoding, ReadsNestedRecordsThroughFieldTables) {
    auto page = JSONDecoder().decode<Page>(R"({"listings":[
        {"id":"a1","tier":"TOP","categories":["FLAT"],"characteristics":{"hasBalcony":false,"floor":-1,
         "numberOfRooms":3,"grossPremium":"12'000","unknown":{"x":[1,2]}}},
        {"id":"a2","tier":"STANDARD","categories":[],"characteristics":null,"ignored":123456789012345678901234567890}]})");
    ASSERT_TRUE(page.ok()) << describeCodingError(*page.error());
    ASSERT_EQ(page->listings.size(), 2u);
    const Listing& first = page->listings[0];
    EXPECT_EQ(first.tier, Tier::top);
    ASSERT_TRUE(first.characteristics);
    EXPECT_EQ(first.characteristics->hasBalcony, false);
    EXPECT_EQ(first.characteristics->hasElevator, std::nullopt);
    EXPECT_EQ(first.characteristics->floor, -1);
    EXPECT_EQ(first.characteristics->numberOfRooms, 3.0);
    EXPECT_EQ(first.characteristics->grossPremium, "12'000");
    EXPECT_EQ(page->listings[1].tier, Tier::standard);
    EXPECT_FALSE(page->listings[1].characteristics);
}

TEST(JSONDecoding, EveryErrorCarriesItsKindPathAndDescription) {
    struct Case {
        const char* json;
        DecodingError::Kind kind;
        const char* description;
    };
    const Case cases[] = {
        {R"({"listings":[{"tier":"TOP","categories":[]}]})", DecodingError::Kind::keyNotFound,
         R"(keyNotFound at $.listings[0]: No value associated with key "id".)"},
        {R"({"listings":[{"tier":"standard","categories":[]}]})", DecodingError::Kind::keyNotFound,
         R"(keyNotFound at $.listings[0]: No value associated with key "id".)"},  // missing before a later failure
        {R"({"listings":[{"id":null,"tier":"TOP","categories":[]}]})", DecodingError::Kind::valueNotFound,
         "valueNotFound at $.listings[0].id: Expected String value but found null instead."},
        {R"({"listings":[{"id":7,"tier":"TOP","categories":[]}]})", DecodingError::Kind::typeMismatch,
         "typeMismatch at $.listings[0].id: Expected to decode String but found a number instead."},
        {R"({"listings":[{"id":"a","tier":"standard","categories":[]}]})", DecodingError::Kind::dataCorrupted,
         "dataCorrupted at $.listings[0].tier: Cannot initialize Tier from invalid String value standard"},
        {R"({"listings":[{"id":"a","tier":"TOP","categories":[1]}]})", DecodingError::Kind::typeMismatch,
         "typeMismatch at $.listings[0].categories[0]: Expected to decode String but found a number instead."},
        {R"({"listings":[{"id":"a","tier":"TOP","categories":[],"characteristics":{"hasElevator":1}}]})",
         DecodingError::Kind::typeMismatch,
         "typeMismatch at $.listings[0].characteristics.hasElevator: Expected to decode Bool but found a number "
         "instead."},
        {R"({"listings":[{"id":"a","tier":"TOP","categories":[],"characteristics":{"hasElevator":"true"}}]})",
         DecodingError::Kind::typeMismatch,
         "typeMismatch at $.listings[0].characteristics.hasElevator: Expected to decode Bool but found a string "
         "instead."},
        {R"({"listings":[{"id":"a","tier":"TOP","categories":[],"characteristics":{"floor":2.5}}]})",
         DecodingError::Kind::dataCorrupted,
         "dataCorrupted at $.listings[0].characteristics.floor: Parsed JSON number <2.5> does not fit in Int64."},
        {R"({"listings":[{"id":"a","tier":"TOP","categories":[],"characteristics":{"grossPremium":5,"floor":2.5}}]})",
         DecodingError::Kind::dataCorrupted,  // the first key of the table fails first
         "dataCorrupted at $.listings[0].characteristics.floor: Parsed JSON number <2.5> does not fit in Int64."},
        {R"({"listings":[{"id":"a","tier":"TOP","categories":[],"characteristics":[]}]})",
         DecodingError::Kind::typeMismatch,
         "typeMismatch at $.listings[0].characteristics: Expected to decode Dictionary<String, Any> but found an array "
         "instead."},
        {R"({"listings":null})", DecodingError::Kind::valueNotFound,
         "valueNotFound at $.listings: Cannot get unkeyed decoding container -- found null value instead."},
        {R"([])", DecodingError::Kind::typeMismatch,
         "typeMismatch at $: Expected to decode Dictionary<String, Any> but found an array instead."},
    };
    for (const auto& c : cases) {
        auto r = JSONDecoder().decode<Page>(std::string_view(c.json));
        const DecodingError* e = decodingError(r);
        ASSERT_NE(e, nullptr) << c.json;
        EXPECT_EQ(e->kind(), c.kind) << c.json;
        EXPECT_EQ(e->description(), c.description);
        EXPECT_EQ(e->domain(), "NSCocoaErrorDomain");
        EXPECT_EQ(e->code(), c.kind == DecodingError::Kind::keyNotFound || c.kind == DecodingError::Kind::valueNotFound
                                 ? 4865
                                 : 4864);
    }
}

TEST(JSONDecoding, InvalidJSONIsDataCorruptedWithTheParserErrorUnderneath) {
    auto r = JSONDecoder().decode<Page>(std::string_view("{\"listings\": [}"));
    const DecodingError* e = decodingError(r);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->kind(), DecodingError::Kind::dataCorrupted);
    EXPECT_EQ(e->debugDescription(), "The given data was not valid JSON.");
    ASSERT_NE(e->underlyingError(), nullptr);
    EXPECT_EQ(e->underlyingError()->code(), 3840);
    EXPECT_FALSE(JSONDecoder().decode<Page>(std::string_view("{\"listings\":[\"\xff\"]}")).ok());
}

TEST(JSONDecoding, IntegerWidthsAndTheir64BitEdges) {
    auto decodeOne = [](auto type, const char* json) {
        using T = decltype(type);
        return JSONDecoder().decode<std::vector<T>>(std::string_view(json));
    };
    EXPECT_EQ(decodeOne(std::int8_t{}, "[127,-128]").value(), (std::vector<std::int8_t>{127, -128}));
    EXPECT_FALSE(decodeOne(std::int8_t{}, "[128]").ok());
    EXPECT_FALSE(decodeOne(std::uint8_t{}, "[-1]").ok());
    EXPECT_FALSE(decodeOne(std::uint16_t{}, "[65536]").ok());
    EXPECT_EQ(decodeOne(std::int64_t{}, "[9223372036854775807,-9223372036854775808,3.0,1e3]").value(),
              (std::vector<std::int64_t>{INT64_MAX, INT64_MIN, 3, 1000}));
    EXPECT_FALSE(decodeOne(std::int64_t{}, "[9223372036854775808]").ok());
    EXPECT_FALSE(decodeOne(std::int64_t{}, "[1e19]").ok());
    EXPECT_FALSE(decodeOne(std::int64_t{}, "[123456789012345678901234567890]").ok());
    EXPECT_EQ(decodeOne(std::uint64_t{}, "[18446744073709551615]").value(), (std::vector<std::uint64_t>{UINT64_MAX}));
    EXPECT_FALSE(decodeOne(std::uint64_t{}, "[18446744073709551616]").ok());
    EXPECT_EQ(decodeOne(double{}, "[3,18446744073709551615,123456789012345678901234567890]").value(),
              (std::vector<double>{3.0, 18446744073709551615.0, 1.2345678901234568e29}));
    EXPECT_FALSE(decodeOne(float{}, "[1e39]").ok());
    EXPECT_FALSE(decodeOne(bool{}, "[0]").ok());

    auto tooLarge = decodeOne(std::int8_t{}, "[1,300]");
    auto e = decodingError(tooLarge);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->description(), "dataCorrupted at $[1]: Parsed JSON number <300> does not fit in Int8.");
}

namespace coder_test {

// A record holding a JSON text of its own, which it decodes while the page is decoded.
struct Embedded {
    Facts facts;
    static Result<Embedded> decode(Decoder& decoder) {
        auto c = decoder.container();
        if (!c) return c.error();
        auto text = c.value().decode<std::string>("json");
        if (!text) return text.error();
        auto facts = JSONDecoder().decode<Facts>(std::string_view(text.value()));
        if (!facts) return facts.error();
        return Embedded{facts.value()};
    }
};

}  // namespace coder_test

TEST(JSONDecoding, ReadsTheLastOfRepeatedKeysAsTheValueTreeDoes) {
    // Few keys and more than the indexed threshold: both ways of finding a key.
    const char* few = R"({"floor":1,"hasBalcony":true,"floor":2})";
    const char* many = R"({"a":1,"b":2,"c":3,"d":4,"e":5,"f":6,"g":7,"floor":1,"h":8,"floor":3,"i":9})";
    for (auto [json, floor] : {std::pair{few, 2}, std::pair{many, 3}}) {
        auto facts = JSONDecoder().decode<Facts>(std::string_view(json));
        ASSERT_TRUE(facts.ok()) << json;
        EXPECT_EQ(facts->floor, floor) << json;
        auto tree = JSONSerialization::jsonObject(std::string_view(json));
        ASSERT_TRUE(tree.ok());
        auto keys = JSONDecoder().decode<std::map<std::string, Value>>(std::string_view(json));
        ASSERT_TRUE(keys.ok());
        EXPECT_EQ(keys->size(), tree->count()) << json;
        EXPECT_EQ(JSONDecoder().decode<Value>(std::string_view(json)).value(), tree.value()) << json;
    }
}

namespace coder_test {

struct Defaults {
    std::optional<int> rooms = 3;
    std::optional<int> floor;
    std::optional<int> level;
    static constexpr auto codingFields() {
        return std::tuple{field("rooms", &Defaults::rooms), field("floor", &Defaults::floor),
                          field("floor", &Defaults::level)};
    }
};

struct Marker {
    static constexpr auto codingFields() { return std::tuple<>{}; }
};

}  // namespace coder_test

TEST(JSONDecoding, AbsentKeysLeaveOptionalsNoneAndAKeyOfTwoFieldsFillsBoth) {
    auto d = JSONDecoder().decode<Defaults>(std::string_view(R"({"floor":2,"other":1})"));
    ASSERT_TRUE(d.ok()) << describeCodingError(*d.error());
    EXPECT_EQ(d->rooms, std::nullopt);
    EXPECT_EQ(d->floor, 2);
    EXPECT_EQ(d->level, 2);
    auto f = JSONDecoder().decode<std::vector<Facts>>(std::string_view(R"([{"floor":1,"hasBalcony":true},{}])"));
    ASSERT_TRUE(f.ok());
    EXPECT_EQ(f.value()[1].floor, std::nullopt);
    EXPECT_EQ(f.value()[1].hasBalcony, std::nullopt);
    EXPECT_TRUE(JSONDecoder().decode<Marker>(std::string_view(R"({"any":1})")).ok());
    EXPECT_FALSE(JSONDecoder().decode<Marker>(std::string_view("[]")).ok());
}

TEST(JSONDecoding, FieldKeysMatchExactlyAtEveryLength) {
    using detail::KeyWords;
    for (std::size_t n = 0; n <= 24; ++n) {
        std::string key;
        for (std::size_t i = 0; i < n; ++i) key += static_cast<char>('a' + i);
        const std::string copy = key;
        EXPECT_TRUE(sameKey(KeyWords(key), key, KeyWords(copy), copy)) << n;
        EXPECT_EQ(KeyWords(key).hash(), KeyWords(copy).hash()) << n;
        const std::string longer = key + "z";
        EXPECT_FALSE(sameKey(KeyWords(key), key, KeyWords(longer), longer)) << n;
        for (std::size_t i = 0; i < n; ++i) {
            std::string other = key;
            other[i] = 'Z';
            EXPECT_FALSE(sameKey(KeyWords(key), key, KeyWords(other), other)) << n << " at " << i;
        }
    }
}

TEST(JSONDecoding, ARecordMayDecodeAnotherJSONTextWhileThePageIsRead) {
    auto list = JSONDecoder().decode<std::vector<Embedded>>(
        std::string_view(R"([{"json":"{\"floor\":4,\"grossPremium\":\"a long premium text that is not inline\"}"},)"
                         R"({"json":"{\"floor\":5}"}])"));
    ASSERT_TRUE(list.ok()) << describeCodingError(*list.error());
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ(list.value()[0].facts.floor, 4);
    EXPECT_EQ(list.value()[0].facts.grossPremium, "a long premium text that is not inline");
    EXPECT_EQ(list.value()[1].facts.floor, 5);
}

TEST(JSONEncoding, NilIsWrittenOnlyWhenAskedAndOmittedOtherwise) {
    EXPECT_EQ(encodeJSON(Nullable{}), R"({"writtenAsNull":null})");
    EXPECT_EQ(encodeJSON(Nullable{1, 2}), R"({"omitted":1,"writtenAsNull":2})");
    auto back = JSONDecoder().decode<Nullable>(std::string_view(R"({"writtenAsNull":null})"));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->omitted, std::nullopt);
    EXPECT_EQ(back->writtenAsNull, std::nullopt);
    // A std::optional decoded with decode() (not decodeIfPresent) still needs its key.
    struct NeedsKey {
        std::optional<int> x;
        static Result<NeedsKey> decode(Decoder& d) {
            auto c = d.container();
            if (!c) return c.error();
            auto x = c.value().decode<std::optional<int>>("x");
            if (!x) return x.error();
            return NeedsKey{x.value()};
        }
    };
    EXPECT_EQ(JSONDecoder().decode<NeedsKey>(std::string_view(R"({"x":null})"))->x, std::nullopt);
    auto missing = JSONDecoder().decode<NeedsKey>(std::string_view("{}"));
    EXPECT_EQ(decodingError(missing)->kind(), DecodingError::Kind::keyNotFound);
}

TEST(JSONEncoding, RoundTripsRecordsAndStandardTypes) {
    Page page{{Listing{"a/1", Tier::premium, Facts{true, std::nullopt, 3, 4.5, "x"}, {"FLAT", "HOUSE"}}}};
    std::string json = encodeJSON(page);
    EXPECT_EQ(json, R"({"listings":[{"id":"a\/1","tier":"PREMIUM","characteristics":{"hasBalcony":true,"floor":3,)"
                    R"("numberOfRooms":4.5,"grossPremium":"x"},"categories":["FLAT","HOUSE"]}]})");
    auto back = JSONDecoder().decode<Page>(std::string_view(json));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->listings[0].characteristics->numberOfRooms, 4.5);
    EXPECT_EQ(back->listings[0].categories, (std::vector<std::string>{"FLAT", "HOUSE"}));

    EXPECT_EQ(encodeJSON(std::vector<float>{0.1f, 2.5f}), "[0.1,2.5]");
    EXPECT_EQ(encodeJSON(std::int64_t{INT64_MIN}), "-9223372036854775808");
    EXPECT_EQ(encodeJSON(std::uint64_t{UINT64_MAX}), "18446744073709551615");
    EXPECT_EQ(encodeJSON(std::optional<std::string>()), "null");
}

TEST(JSONCoding, MapsTakeThePlatformsThreeForms) {
    EXPECT_EQ(encodeJSON(std::map<std::string, int>{{"b", 2}, {"a", 1}}), R"({"a":1,"b":2})");
    EXPECT_EQ(encodeJSON(std::map<int, std::string>{{-2, "x"}, {10, "y"}}), R"({"-2":"x","10":"y"})");
    EXPECT_EQ(encodeJSON(std::map<Tier, int>{{Tier::premium, 1}, {Tier::basic, 3}}), R"(["PREMIUM",1,"BASIC",3])");

    EXPECT_EQ((JSONDecoder().decode<std::map<int, std::string>>(std::string_view(R"({"-2":"x","10":"y"})")).value()),
              (std::map<int, std::string>{{-2, "x"}, {10, "y"}}));
    EXPECT_EQ((JSONDecoder().decode<std::map<Tier, int>>(std::string_view(R"(["TOP",7])")).value()),
              (std::map<Tier, int>{{Tier::top, 7}}));
    auto badKey = JSONDecoder().decode<std::map<int, std::string>>(std::string_view(R"({"1x":"y"})"));
    EXPECT_EQ(decodingError(badKey)->kind(), DecodingError::Kind::dataCorrupted);
    EXPECT_EQ(decodingError(badKey)->codingPath(), (CodingPath{"1x"}));
    auto oddList = JSONDecoder().decode<std::map<Tier, int>>(std::string_view(R"(["TOP"])"));
    EXPECT_EQ(decodingError(oddList)->kind(), DecodingError::Kind::dataCorrupted);
}

TEST(JSONCoding, DateDataAndURLStrategies) {
    Stamped s{Date::withTimeIntervalSince1970(1735545600.5), Data("hi"), *URL::create("https://example.ch/a?b=1")};
    EXPECT_EQ(encodeJSON(s), R"({"when":757238400.5,"blob":"aGk=","link":"https:\/\/example.ch\/a?b=1"})");

    JSONEncoder encoder;
    encoder.dateEncodingStrategy = DateEncodingStrategy::secondsSince1970();
    encoder.dataEncodingStrategy = DataEncodingStrategy::deferredToData();
    EXPECT_EQ(encodeJSON(s, encoder), R"({"when":1735545600.5,"blob":[104,105],"link":"https:\/\/example.ch\/a?b=1"})");
    encoder.dateEncodingStrategy = DateEncodingStrategy::iso8601();
    encoder.outputFormatting.withoutEscapingSlashes = true;
    s.when = Date::withTimeIntervalSince1970(1735545600);
    EXPECT_EQ(encodeJSON(s, encoder),
              R"({"when":"2024-12-30T08:00:00Z","blob":[104,105],"link":"https://example.ch/a?b=1"})");

    JSONDecoder decoder;
    decoder.dateDecodingStrategy = DateDecodingStrategy::iso8601();
    decoder.dataDecodingStrategy = DataDecodingStrategy::deferredToData();
    auto back = decoder.decode<Stamped>(encoder.encode(s).value());
    ASSERT_TRUE(back.ok()) << describeCodingError(*back.error());
    EXPECT_EQ(back->when, s.when);
    EXPECT_EQ(back->blob, Data("hi"));
    EXPECT_EQ(back->link.absoluteString(), "https://example.ch/a?b=1");

    auto badDate = decoder.decode<Stamped>(std::string_view(R"({"when":"30.12.2024","blob":[],"link":"x"})"));
    EXPECT_EQ(decodingError(badDate)->description(),
              "dataCorrupted at $.when: Expected date string to be ISO8601-formatted.");
    auto badBase64 = JSONDecoder().decode<Stamped>(std::string_view(R"({"when":0,"blob":"***","link":"x"})"));
    EXPECT_EQ(decodingError(badBase64)->description(),
              "dataCorrupted at $.blob: Encountered Data is not valid Base64.");
    auto badURL = JSONDecoder().decode<Stamped>(std::string_view(R"({"when":0,"blob":"","link":"a b"})"));
    EXPECT_EQ(decodingError(badURL)->description(), "dataCorrupted at $.link: Invalid URL string.");
}

TEST(JSONCoding, TypeErasedValuesEncodeStraightIntoTheEncoderWithItsStrategies) {
    JSONEncoder encoder;
    encoder.dateEncodingStrategy = DateEncodingStrategy::millisecondsSince1970();
    std::vector<AnyEncodable> values{AnyEncodable(Date::withTimeIntervalSince1970(2)), AnyEncodable(std::string("x")),
                                     AnyEncodable(Nullable{5, std::nullopt})};
    EXPECT_EQ(encodeJSON(values, encoder), R"([2000,"x",{"omitted":5,"writtenAsNull":null}])");
}

TEST(JSONCoding, SnakeCaseKeysAndNonConformingFloats) {
    struct Keys {
        std::optional<int> myURLProperty;
        std::optional<int> firstName;
        static constexpr auto codingFields() {
            return std::tuple{field("myURLProperty", &Keys::myURLProperty), field("firstName", &Keys::firstName)};
        }
    };
    JSONEncoder encoder;
    encoder.keyEncodingStrategy = KeyEncodingStrategy::convertToSnakeCase();
    EXPECT_EQ(encodeJSON(Keys{1, 2}, encoder), R"({"my_url_property":1,"first_name":2})");
    JSONDecoder decoder;
    decoder.keyDecodingStrategy = KeyDecodingStrategy::convertFromSnakeCase();
    auto back = decoder.decode<Keys>(std::string_view(R"({"my_url_property":1,"first_name":2})"));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->firstName, 2);
    EXPECT_EQ(back->myURLProperty, std::nullopt);  // the platform reads it back as "myUrlProperty"
    EXPECT_EQ(KeyDecodingStrategy::fromSnakeCase("_leading_and_trailing__"), "_leadingAndTrailing__");

    auto nan = JSONEncoder().encode(std::vector<double>{1, std::nan("")});
    ASSERT_FALSE(nan.ok());
    auto* e = nan.errorAs<EncodingError>();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->codingPath(), (CodingPath{CodingKey::index(1)}));
    JSONEncoder lenient;
    lenient.nonConformingFloatEncodingStrategy = NonConformingFloatStrategy::convertToString("+inf", "-inf", "nan");
    EXPECT_EQ(encodeJSON(std::vector<double>{INFINITY, -INFINITY}, lenient), R"(["+inf","-inf"])");
    JSONDecoder lenientDecoder;
    lenientDecoder.nonConformingFloatDecodingStrategy =
        NonConformingFloatStrategy::convertToString("+inf", "-inf", "nan");
    auto floats = lenientDecoder.decode<std::vector<double>>(std::string_view(R"(["+inf","nan",1])"));
    ASSERT_TRUE(floats.ok());
    EXPECT_TRUE(std::isinf(floats.value()[0]));
    EXPECT_TRUE(std::isnan(floats.value()[1]));
}

TEST(JSONCoding, ValuesCodeAsTheirStructure) {
    Value v = Value::Dictionary{{"n", 1}, {"list", Value::Array{true, nullptr, "s", 2.5}}, {"big", UINT64_MAX}};
    std::string json = encodeJSON(v);
    EXPECT_EQ(json, R"({"n":1,"list":[true,null,"s",2.5],"big":18446744073709551615})");
    EXPECT_EQ(JSONDecoder().decode<Value>(std::string_view(json)).value(), v);
    auto object = JSONEncoder().encode(Value::Array{Value::object(std::make_shared<int>(1))});
    ASSERT_FALSE(object.ok());
    EXPECT_NE(object.errorAs<EncodingError>(), nullptr);
}

namespace {

// A flat format that refuses nesting, as query-item encoders do.
class FlatEncoder final : public Encoder {
public:
    std::vector<std::pair<std::string, std::string>> items;
    ErrorPtr error;

    const CodingPath& codingPath() const override { return path_; }
    KeyedEncodingContainer container() override { return KeyedEncodingContainer(std::make_shared<Keyed>(*this)); }
    UnkeyedEncodingContainer unkeyedContainer() override {
        fail(NSError::withDescription("Flat", 1, "Unkeyed encoding is not supported"));
        return UnkeyedEncodingContainer::discarding(path_);
    }
    SingleValueEncodingContainer singleValueContainer() override {
        fail(NSError::withDescription("Flat", 2, "Top-level values are not supported"));
        return SingleValueEncodingContainer::discarding(path_);
    }
    void fail(ErrorPtr e) override {
        if (!error) error = std::move(e);
    }
    bool failed() const override { return error != nullptr; }

private:
    struct Keyed final : KeyedEncodingContainerProtocol {
        explicit Keyed(FlatEncoder& e) : encoder(e) {}
        FlatEncoder& encoder;
        const CodingPath& codingPath() const override { return encoder.path_; }
        void put(std::string_view key, std::string value) {
            encoder.items.emplace_back(std::string(key), std::move(value));
        }
        void encodeNil(std::string_view key) override { put(key, ""); }
        void encodeBool(bool v, std::string_view key) override { put(key, v ? "1" : "0"); }
        void encodeString(std::string_view v, std::string_view key) override { put(key, std::string(v)); }
        void encodeDouble(double v, std::string_view key) override { put(key, std::to_string(v)); }
        void encodeInt(std::int64_t v, IntegerType, std::string_view key) override { put(key, std::to_string(v)); }
        void encodeUInt(std::uint64_t v, IntegerType, std::string_view key) override { put(key, std::to_string(v)); }
        void encodeEncodable(const EncodableRef& v, std::string_view key) override {
            if (auto* url = v.as<URL>()) return put(key, url->absoluteString());
            refuse();
        }
        KeyedEncodingContainer nestedContainer(std::string_view) override {
            refuse();
            return KeyedEncodingContainer::discarding(encoder.path_);
        }
        UnkeyedEncodingContainer nestedUnkeyedContainer(std::string_view) override {
            refuse();
            return UnkeyedEncodingContainer::discarding(encoder.path_);
        }
        std::shared_ptr<Encoder> superEncoder() override {
            refuse();
            return makeDiscardingEncoder(encoder.path_, &encoder);
        }
        std::shared_ptr<Encoder> superEncoder(std::string_view) override { return superEncoder(); }
        void refuse() { encoder.fail(NSError::withDescription("Flat", 3, "Nested query items are not supported")); }
    };
    CodingPath path_;
};

struct Request {
    std::string lang;
    bool nested = false;
    void encode(Encoder& encoder) const {
        auto c = encoder.container();
        c.encode(lang, "lang");
        if (nested) {
            auto inner = c.nestedContainer("inner");
            inner.encode(1, "x");  // harmless on the refused container
        }
        c.encode(*URL::create("https://example.ch"), "link");
    }
};

}  // namespace

TEST(CustomEncoder, RefusingANestedContainerFailsTheWholeEncoding) {
    FlatEncoder flat;
    Request{"de"}.encode(flat);
    EXPECT_EQ(flat.error, nullptr);
    EXPECT_EQ(flat.items,
              (std::vector<std::pair<std::string, std::string>>{{"lang", "de"}, {"link", "https://example.ch"}}));

    FlatEncoder refusing;
    Request{"de", true}.encode(refusing);
    ASSERT_NE(refusing.error, nullptr);
    EXPECT_EQ(refusing.error->localizedDescription(), "Nested query items are not supported");

    FlatEncoder unkeyed;
    encodeValue(std::vector<int>{1}, unkeyed);  // asks the single-value container, then the list
    ASSERT_NE(unkeyed.error, nullptr);
}

TEST(TreeEncoding, ATopLevelValueThatEncodesNothingIsAnError) {
    struct Silent {
        void encode(Encoder&) const {}
    };
    auto r = JSONEncoder().encode(Silent{});
    ASSERT_FALSE(r.ok());
    auto* e = r.errorAs<EncodingError>();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->debugDescription(), "Top-level Silent did not encode any values.");
    // Nested, it is an empty object.
    EXPECT_EQ(encodeJSON(std::vector<Silent>(1)), "[{}]");
}

namespace {

struct Base {
    int a = 0;
    void encode(Encoder& e) const { e.container().encode(a, "a"); }
    static Result<Base> decode(Decoder& d) {
        auto c = d.container();
        if (!c) return c.error();
        auto a = c.value().decode<int>("a");
        if (!a) return a.error();
        return Base{a.value()};
    }
};

struct Derived {
    Base base;
    std::string b;
    void encode(Encoder& e) const {
        auto c = e.container();
        c.encode(b, "b");
        // The caller's user info reaches every level.
        if (const Value* v = [&]() -> const Value* {
                auto it = e.userInfo().find("schema");
                return it == e.userInfo().end() ? nullptr : &it->second;
            }())
            c.encode(*v, "schema");
        base.encode(*c.superEncoder());
    }
    static Result<Derived> decode(Decoder& d) {
        auto c = d.container();
        if (!c) return c.error();
        auto b = c.value().decode<std::string>("b");
        if (!b) return b.error();
        auto super = c.value().superDecoder();
        if (!super) return super.error();
        auto base = Base::decode(*super.value());
        if (!base) return base.error();
        return Derived{base.value(), b.value()};
    }
};

}  // namespace

TEST(JSONCoding, SuperEncodersNestUnderSuperAndUserInfoReachesTheTypes) {
    JSONEncoder encoder;
    encoder.userInfo["schema"] = Value(2);
    EXPECT_EQ(encodeJSON(Derived{{7}, "x"}, encoder), R"({"b":"x","schema":2,"super":{"a":7}})");
    auto back = JSONDecoder().decode<Derived>(std::string_view(R"({"b":"x","super":{"a":7}})"));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->base.a, 7);
    auto missing = JSONDecoder().decode<Derived>(std::string_view(R"({"b":"x"})"));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.errorAs<DecodingError>()->kind(), DecodingError::Kind::valueNotFound);
    EXPECT_EQ(missing.errorAs<DecodingError>()->codingPath(), (CodingPath{"super"}));
}

// The key-value list encoder: members become items in order, only the top
// level is flattened, lists and single values pass through, and nested
// containers fail the encoding.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Modules/Groundwork/Sources/JSONEncoder+Extensions.hpp"
#include "Modules/Groundwork/Sources/KeyValueListEncoder.hpp"
#include "Modules/Groundwork/Sources/SemanticVersion.hpp"
#include "Modules/Groundwork/Sources/SimpleError.hpp"
#include "Platform/Foundation/PropertyListEncoder.hpp"

using namespace groundwork;
using foundation::CodingKey;
using foundation::EncodableRef;

namespace {

// A member with fields of its own: it shows that a structured value reaches the item type whole
// and is not flattened further.
struct Pin {
    std::string name;
    static constexpr auto codingFields() { return std::make_tuple(foundation::field("name", &Pin::name)); }
};

// A name-value pair that tells which type its value arrived in.
struct QueryItem {
    std::string name;
    std::string type;
    std::string value;

    // Tries one type after another and records the first that matches. Int32 is tried before Int8,
    // so a floor reported as Int8 shows that the small integer was neither widened nor converted
    // on its way here.
    QueryItem(const EncodableRef& member, const CodingKey& key) : name(key.stringValue) {
        if (auto* i = member.as<std::int32_t>()) {
            type = "Int32", value = std::to_string(*i);
        } else if (auto* s = member.as<std::string>()) {
            type = "String", value = *s;
        } else if (auto* b = member.as<bool>()) {
            type = "Bool", value = *b ? "true" : "false";
        } else if (auto* small = member.as<std::int8_t>()) {
            type = "Int8", value = std::to_string(*small);
        } else if (auto* d = member.as<double>()) {
            // std::to_string prints six decimals, so 1.5 becomes "1.500000" in the expected text.
            type = "Double", value = std::to_string(*d);
        } else if (auto* pin = member.as<Pin>()) {
            type = "Pin", value = pin->name;
        } else {
            type = "other";
        }
    }
    // Having no item for an absent value makes the encoder write a null element in its place.
    static std::optional<QueryItem> create(const CodingKey&) { return std::nullopt; }

    static constexpr auto codingFields() {
        return std::make_tuple(foundation::field("name", &QueryItem::name), foundation::field("type", &QueryItem::type),
                               foundation::field("value", &QueryItem::value));
    }
};

// An item type that has an item for an absent value.
struct NamedItem {
    std::string name;
    bool present = true;
    NamedItem(const EncodableRef&, const CodingKey& key) : name(key.stringValue) {}
    // Reached only through create, so present is false exactly for items made without a value.
    explicit NamedItem(std::string n) : name(std::move(n)), present(false) {}
    static std::optional<NamedItem> create(const CodingKey& key) { return NamedItem(key.stringValue); }
    static constexpr auto codingFields() {
        return std::make_tuple(foundation::field("name", &NamedItem::name),
                               foundation::field("present", &NamedItem::present));
    }
};

// One member for each type QueryItem can recognise, plus two empty optionals. The default values
// are the ones spelled out in the expected JSON, so the two must be changed together.
struct Search {
    std::int32_t rooms = 3;
    std::string city = "Bern";
    bool furnished = true;
    std::int8_t floor = -1;
    double price = 1.5;
    Pin pin{"p"};
    std::optional<std::string> missing;
    std::optional<std::string> sentAsNull;

    // The order of the fields is the order of the items. The last two members are both empty and
    // differ only in how they are listed: field leaves missing out, while fieldWritingNull
    // produces an element, so eight members give seven elements.
    static constexpr auto codingFields() {
        return std::make_tuple(foundation::field("rooms", &Search::rooms), foundation::field("city", &Search::city),
                               foundation::field("furnished", &Search::furnished),
                               foundation::field("floor", &Search::floor), foundation::field("price", &Search::price),
                               foundation::field("pin", &Search::pin), foundation::field("missing", &Search::missing),
                               foundation::fieldWritingNull("sentAsNull", &Search::sentAsNull));
    }
};

// Opening the keyed container without writing to it is what makes this a keyed value with no
// members, and so an empty list.
struct Empty {
    void encode(foundation::Encoder& encoder) const { encoder.container(); }
};

enum class Refusal { nestedKeyed, nestedUnkeyed, superEncoder, superEncoderForKey };

// Writes one ordinary member before asking for the nested container or super encoder, so the
// refusal has to fail an encoding that already holds a valid item.
struct Nesting {
    Refusal refusal;
    void encode(foundation::Encoder& encoder) const {
        auto container = encoder.container();
        container.encode(1, "first");
        switch (refusal) {
            case Refusal::nestedKeyed:
                container.nestedContainer("inner").encode(2, "deep");
                break;
            case Refusal::nestedUnkeyed:
                container.nestedUnkeyedContainer("inner").encode(2);
                break;
            case Refusal::superEncoder:
                container.superEncoder();
                break;
            case Refusal::superEncoderForKey:
                container.superEncoder("base");
                break;
        }
    }
};

// Notes the coding path its keyed container reports.
struct PathProbe {
    // Shared, so that the const encode can write to it and copies of the probe report into the
    // same string; the test reads the path through its own copy.
    std::shared_ptr<std::string> seen = std::make_shared<std::string>();
    void encode(foundation::Encoder& encoder) const {
        auto container = encoder.container();
        *seen = foundation::describeCodingPath(container.codingPath());
        container.encode(1, "one");
    }
};

// Places the list under a key, so its coding path differs from the root and a lost path would
// show.
struct Holder {
    KeyValueListEncoding<PathProbe, QueryItem> query;
    void encode(foundation::Encoder& encoder) const {
        auto container = encoder.container();
        container.encode(query, "query");
    }
};

// Reports the given error without opening a container, so no item is made before the failure.
struct Failing {
    foundation::ErrorPtr error;
    void encode(foundation::Encoder& encoder) const { encoder.fail(error); }
};

// Encodes through the list encoder and returns the JSON text. A failure comes back as "error: "
// and its description, so a comparison shows the reason instead of reading a missing result.
template <class V, class Item = QueryItem>
std::string json(const V& value) {
    auto data = sharedJSONEncoder().encode(KeyValueListEncoding<V, Item>(value));
    return data ? data.value().toString() : "error: " + data.error()->localizedDescription();
}

}  // namespace

TEST(KeyValueListEncoder, EachMemberBecomesOneItemInOrderInItsOwnType) {
    EXPECT_EQ(json(Search{}), R"([{"name":"rooms","type":"Int32","value":"3"},)"
                              R"({"name":"city","type":"String","value":"Bern"},)"
                              R"({"name":"furnished","type":"Bool","value":"true"},)"
                              R"({"name":"floor","type":"Int8","value":"-1"},)"
                              R"({"name":"price","type":"Double","value":"1.500000"},)"
                              R"({"name":"pin","type":"Pin","value":"p"},)"
                              R"(null])")
        << "an absent member gives nothing; one written as null gives a null element";
}

TEST(KeyValueListEncoder, AnItemTypeMayHaveAnItemForAnAbsentValue) {
    struct Two {
        std::optional<int> a;
        static constexpr auto codingFields() { return std::make_tuple(foundation::fieldWritingNull("a", &Two::a)); }
    };
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's arguments. For the same empty member, QueryItem would give null, while NamedItem
    // supplies an item with present set to false.
    EXPECT_EQ((json<Two, NamedItem>(Two{})), R"([{"name":"a","present":false}])");
}

TEST(KeyValueListEncoder, AKeyedValueWithoutMembersGivesAnEmptyList) { EXPECT_EQ(json(Empty{}), "[]"); }

TEST(KeyValueListEncoder, ListsAndSingleValuesPassThroughUntouched) {
    // A vector and a version do not encode as keyed values, so no QueryItem is built and the
    // output is what the plain JSON encoder would give.
    EXPECT_EQ(json(std::vector<int>{1, 2}), "[1,2]");
    EXPECT_EQ(json(SemanticVersion(1, 2, 3)), R"("1.2.3")");
}

TEST(KeyValueListEncoder, NestedContainersAndSuperEncodersFailTheEncoding) {
    for (auto refusal :
         {Refusal::nestedKeyed, Refusal::nestedUnkeyed, Refusal::superEncoder, Refusal::superEncoderForKey}) {
        auto data = sharedJSONEncoder().encode(KeyValueListEncoding<Nesting, QueryItem>(Nesting{refusal}));
        // A scoped enum does not convert to a number by itself; the cast lets a failure name the
        // case by its position, 0 for nestedKeyed up to 3 for superEncoderForKey.
        ASSERT_FALSE(data) << static_cast<int>(refusal);
        EXPECT_EQ(data.error()->localizedDescription(), "Nested query items are not supported");
    }
}

TEST(KeyValueListEncoder, TheKeyedContainerHasTheListsCodingPath) {
    Holder holder{KeyValueListEncoding<PathProbe, QueryItem>(PathProbe{})};
    auto data = sharedJSONEncoder().encode(holder);
    ASSERT_TRUE(data);
    EXPECT_EQ(data.value().toString(), R"({"query":[{"name":"one","type":"Int32","value":"1"}]})");
    // The path ends at the key that holds the list, with no index or member name after it,
    // although the member "one" is written as an element of an array.
    EXPECT_EQ(*holder.query.value.seen, "$.query");
}

TEST(KeyValueListEncoder, ErrorsOfTheValueReachTheCallerUnchanged) {
    foundation::ErrorPtr error = SimpleError::make("mine");
    auto data = sharedJSONEncoder().encode(KeyValueListEncoding<Failing, QueryItem>(Failing{error}));
    ASSERT_FALSE(data);
    // Compares the error pointers, not the messages, so a new SimpleError with the text "mine"
    // would not pass.
    EXPECT_EQ(data.error(), error);
}

TEST(KeyValueListEncoder, WorksWithAnyUnderlyingFormat) {
    struct Pair {
        std::string a = "x";
        static constexpr auto codingFields() { return std::make_tuple(foundation::field("a", &Pair::a)); }
    };
    // Encodes to a property list tree instead of JSON, which shows that the list encoder relies
    // only on the general encoder interface. The single member a becomes element 0, with "x" under
    // "value".
    foundation::PropertyListEncoder encoder;
    auto tree = encoder.encodeToTree(EncodableRef(KeyValueListEncoding<Pair, QueryItem>(Pair{})));
    ASSERT_TRUE(tree);
    ASSERT_TRUE(tree.value().isArray());
    EXPECT_EQ(tree.value()[0]["value"], foundation::Value("x"));
}

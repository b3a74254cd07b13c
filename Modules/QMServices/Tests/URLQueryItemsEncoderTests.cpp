/*
 * Tests the encoder that flattens an encodable value into an ordered list of query items. The
 * structs at the top each provide one shape, from plain fields and optionals to nested records,
 * lists and values that report their own error. The tests compare the complete list, so order,
 * duplicates and items without a value all count. Whatever a flat list cannot express has to fail
 * the encoding as a whole and not yield a partial list.
 */
#include "Modules/QMServices/Sources/QMServices/URLQueryItemsEncoder.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Modules/Groundwork/Sources/SimpleError.hpp"
#include "Platform/Foundation/URL.hpp"

namespace {

using foundation::URLQueryItem;
using qmservices::URLQueryItemsEncoder;

using Items = std::vector<URLQueryItem>;

enum class Sort { newest, cheapest };
std::string_view sortText(Sort sort) { return sort == Sort::newest ? "newest" : "cheapest"; }
// The inverse of sortText: both must use the same spellings, and an unknown text gives nullopt
// instead of a default.
std::optional<Sort> sortFrom(std::string_view text) {
    if (text == "newest") return Sort::newest;
    if (text == "cheapest") return Sort::cheapest;
    return std::nullopt;
}

}  // namespace

// A specialization has to be declared in a namespace that encloses the template, and before its
// first use. That is why the unnamed namespace closes above this line and opens again below it.
template <>
struct foundation::CodingTraits<Sort> : foundation::RawValueCodingTraits<Sort, sortText, sortFrom> {};

namespace {

// A field of every single-value kind, in declaration order.
struct Everything {
    std::string text = "Zürich & co";
    std::int64_t count = -42;
    // An 8-bit integer is a character type in C++, so 200 checks that it is written as a number
    // and not as a single byte.
    std::uint8_t small = 200;
    bool yes = true;
    bool no = false;
    double ratio = 0.1;
    // A whole number in a floating-point field keeps its point and becomes "3.0", unlike an
    // integer field.
    double whole = 3;
    float single = 1.5F;
    // Dereferenced without a check, so the literal has to remain a valid URL.
    foundation::URL link = *foundation::URL::create("https://example.org/a?b=c");
    Sort sort = Sort::cheapest;

    // The expected items follow the order of this tuple, not the order of the member declarations,
    // so keep the two aligned.
    static constexpr auto codingFields() {
        using foundation::field;
        return std::make_tuple(field("text", &Everything::text), field("count", &Everything::count),
                               field("small", &Everything::small), field("yes", &Everything::yes),
                               field("no", &Everything::no), field("ratio", &Everything::ratio),
                               field("whole", &Everything::whole), field("single", &Everything::single),
                               field("link", &Everything::link), field("sort", &Everything::sort));
    }
};

// Separates two ways of being empty: field leaves the item out, while fieldWritingNull writes the
// name without a value. The third member shows that an optional holding a value is written like a
// plain one.
struct Optionals {
    std::optional<std::string> omitted;
    std::optional<std::string> writtenAsNull;
    std::optional<std::int32_t> present = 7;

    static constexpr auto codingFields() {
        using foundation::field;
        return std::make_tuple(field("omitted", &Optionals::omitted),
                               foundation::fieldWritingNull("writtenAsNull", &Optionals::writtenAsNull),
                               field("present", &Optionals::present));
    }
};

// Still asks for a keyed container and then writes no key, so the result is an empty list and not
// an error.
struct Empty {
    void encode(foundation::Encoder& encoder) const { (void)encoder.container(); }
};

// The plain name comes before the list, so one item can already be collected when the encoding has
// to fail.
struct WithList {
    std::string name = "a";
    std::vector<std::string> tags{"x", "y"};
    static constexpr auto codingFields() {
        return std::make_tuple(foundation::field("name", &WithList::name), foundation::field("tags", &WithList::tags));
    }
};

struct Inner {
    std::string city = "Bern";
    static constexpr auto codingFields() { return std::make_tuple(foundation::field("city", &Inner::city)); }
};

// A record inside the record: the field's bare name, then the inner keys without prefix.
struct Outer {
    std::string first = "1";
    Inner inner;
    std::string last = "2";
    static constexpr auto codingFields() {
        using foundation::field;
        return std::make_tuple(field("first", &Outer::first), field("inner", &Outer::inner),
                               field("last", &Outer::last));
    }
};

enum class Refusal { nestedKeyed, nestedUnkeyed, superEncoder, superEncoderForKey };

// Writes a valid item first and then makes one request that a flat list cannot satisfy. A result
// that still held "before" would be a partial encoding.
struct Refusing {
    Refusal refusal;
    void encode(foundation::Encoder& encoder) const {
        auto container = encoder.container();
        container.encode(std::string("before"), "before");
        switch (refusal) {
            case Refusal::nestedKeyed:
                // The nested container is written to although it is not supported, so it must
                // accept the call. The error shows only in the result of the whole encoding.
                container.nestedContainer("nested").encode(1, "x");
                break;
            case Refusal::nestedUnkeyed:
                container.nestedUnkeyedContainer("nested").encode(1);
                break;
            // Asking for the super-encoder is enough to fail; nothing is written to it.
            case Refusal::superEncoder:
                (void)container.superEncoder();
                break;
            case Refusal::superEncoderForKey:
                (void)container.superEncoder("base");
                break;
        }
    }
};

// An item is written before the failure, so the reported error has to win over what was already
// collected.
struct FailingOwnEncoding {
    void encode(foundation::Encoder& encoder) const {
        encoder.container().encode(std::string("x"), "x");
        encoder.fail(groundwork::SimpleError::make("own failure"));
    }
};

// Storing the items in a map would keep only one of these two, so the result depends on a list.
struct Repeated {
    void encode(foundation::Encoder& encoder) const {
        auto container = encoder.container();
        container.encode(1, "id");
        container.encode(2, "id");
    }
};

// Reads the error only when there is one, so it can be called on a successful result as well.
std::string messageOf(const foundation::Result<Items>& result) {
    return result ? "(succeeded)" : result.error()->localizedDescription();
}

}  // namespace

TEST(URLQueryItemsEncoder, EachSingleValueKindHasItsTextFormInFieldOrder) {
    auto items = URLQueryItemsEncoder().encode(Everything{});
    ASSERT_TRUE(items) << messageOf(items);
    // Booleans become "1" and "0". Texts and URLs appear unescaped, with their spaces, "&" and
    // "?", because percent-encoding belongs to the later step that builds the URL.
    EXPECT_EQ(items.value(), (Items{{"text", "Zürich & co"},
                                    {"count", "-42"},
                                    {"small", "200"},
                                    {"yes", "1"},
                                    {"no", "0"},
                                    {"ratio", "0.1"},
                                    {"whole", "3.0"},
                                    {"single", "1.5"},
                                    {"link", "https://example.org/a?b=c"},
                                    {"sort", "cheapest"}}));
}

TEST(URLQueryItemsEncoder, FloatingPointValuesArePlainDecimalsWithAPoint) {
    struct Number {
        double value = 0;
        static constexpr auto codingFields() { return std::make_tuple(foundation::field("v", &Number::value)); }
    };
    struct Single {
        float value = 0;
        static constexpr auto codingFields() { return std::make_tuple(foundation::field("v", &Single::value)); }
    };
    // Round values are the telling rows: the shortest text std::to_chars gives for 300000.0 is
    // "3e+05", yet the item must read "300000.0". Plain notation covers 0.0001 and 1e15, while
    // 1e-05 and 1e300 keep their exponent.
    const std::vector<std::pair<double, std::string>> doubles{
        {100000.0, "100000.0"}, {300000.0, "300000.0"}, {250000.0, "250000.0"},
        {1e6, "1000000.0"},     {-2e7, "-20000000.0"},  {1e15, "1000000000000000.0"},
        {0.0, "0.0"},           {0.0001, "0.0001"},     {1234.5, "1234.5"},
        {1e-05, "1e-05"},       {1e300, "1e+300"},
    };
    for (const auto& [value, text] : doubles) {
        auto items = URLQueryItemsEncoder().encode(Number{value});
        ASSERT_TRUE(items) << messageOf(items);
        EXPECT_EQ(items.value(), (Items{{"v", text}})) << value;
    }
    // Widened to double, 0.1F would read 0.10000000149011612, so a float has to be formatted at
    // its own precision to give "0.1".
    const std::vector<std::pair<float, std::string>> floats{
        {100000.0F, "100000.0"}, {0.1F, "0.1"}, {5e6F, "5000000.0"}};
    for (const auto& [value, text] : floats) {
        auto items = URLQueryItemsEncoder().encode(Single{value});
        ASSERT_TRUE(items) << messageOf(items);
        EXPECT_EQ(items.value(), (Items{{"v", text}})) << value;
    }
}

TEST(URLQueryItemsEncoder, IntegerExtremesAreWrittenInDecimal) {
    // The lowest signed value has no positive counterpart in its type, and the highest unsigned
    // value does not fit a signed 64-bit integer. Negating the first or converting the second to
    // signed would give wrong digits.
    struct Extremes {
        std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
        std::uint64_t highest = std::numeric_limits<std::uint64_t>::max();
        std::int8_t tiny = -128;
        static constexpr auto codingFields() {
            using foundation::field;
            return std::make_tuple(field("lowest", &Extremes::lowest), field("highest", &Extremes::highest),
                                   field("tiny", &Extremes::tiny));
        }
    };
    auto items = URLQueryItemsEncoder::shared()->encode(Extremes{});
    ASSERT_TRUE(items) << messageOf(items);
    EXPECT_EQ(items.value(),
              (Items{{"lowest", "-9223372036854775808"}, {"highest", "18446744073709551615"}, {"tiny", "-128"}}));
}

TEST(URLQueryItemsEncoder, AbsentOptionalsAreLeftOutAndAnExplicitNilIsABareName) {
    auto items = URLQueryItemsEncoder().encode(Optionals{});
    ASSERT_TRUE(items) << messageOf(items);
    // Three fields give two items: omitted disappears, and writtenAsNull stays with nullopt as its
    // value, which differs from an empty text.
    EXPECT_EQ(items.value(), (Items{{"writtenAsNull", std::nullopt}, {"present", "7"}}));
}

TEST(URLQueryItemsEncoder, RecordsWithoutFieldsGiveNoItemsAndRepeatedKeysStaySeparate) {
    auto empty = URLQueryItemsEncoder().encode(Empty{});
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty.value().empty());

    auto repeated = URLQueryItemsEncoder().encode(Repeated{});
    ASSERT_TRUE(repeated);
    // Both items stay, in the order in which they were written.
    EXPECT_EQ(repeated.value(), (Items{{"id", "1"}, {"id", "2"}}));
}

TEST(URLQueryItemsEncoder, ANestedRecordGivesTheFieldNameThenTheInnerKeys) {
    auto items = URLQueryItemsEncoder().encode(Outer{});
    ASSERT_TRUE(items) << messageOf(items);
    // Three fields give four items, since inner adds its own name without a value and then its
    // key. That key is plain "city", so nothing in the name tells it apart from an outer field
    // called city.
    EXPECT_EQ(items.value(), (Items{{"first", "1"}, {"inner", std::nullopt}, {"city", "Bern"}, {"last", "2"}}));
}

TEST(URLQueryItemsEncoder, ShapesAFlatListCannotHoldFailTheWholeEncoding) {
    struct Case {
        Refusal refusal;
        const char* name;
    };
    // The four requests share one message, so the streamed name is what identifies the row that
    // failed.
    for (auto [refusal, name] :
         {Case{Refusal::nestedKeyed, "nested keyed"}, Case{Refusal::nestedUnkeyed, "nested unkeyed"},
          Case{Refusal::superEncoder, "super-encoder"}, Case{Refusal::superEncoderForKey, "super-encoder for a key"}}) {
        auto items = URLQueryItemsEncoder().encode(Refusing{refusal});
        ASSERT_FALSE(items) << name;
        EXPECT_EQ(items.error()->localizedDescription(), "Nested query items are not supported") << name;
    }

    auto list = URLQueryItemsEncoder().encode(WithList{});
    ASSERT_FALSE(list);
    EXPECT_EQ(list.error()->localizedDescription(), "Unkeyed encoding is not supported");
    // A list at the top level is refused with the same message as a list inside a field.
    auto topLevelArray = URLQueryItemsEncoder().encode(std::vector<int>{1, 2});
    ASSERT_FALSE(topLevelArray);
    EXPECT_EQ(topLevelArray.error()->localizedDescription(), "Unkeyed encoding is not supported");
}

TEST(URLQueryItemsEncoder, TheValuesOwnErrorPassesThroughUnchanged) {
    auto items = URLQueryItemsEncoder().encode(FailingOwnEncoding{});
    ASSERT_FALSE(items);
    EXPECT_EQ(items.error()->localizedDescription(), "own failure");
}

// A query item needs a name, and a value encoded without a keyed container has none. Failing makes
// that visible where an empty list would hide the lost value.
TEST(URLQueryItemsEncoder, ATopLevelSingleValueFailsInsteadOfLandingNowhere) {
    auto text = URLQueryItemsEncoder().encode(std::string("alone"));
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error()->localizedDescription(), qmservices::singleValueWithoutKey);
    // An empty optional at the top level is refused as well, in contrast to a record without
    // fields, which succeeds with no items.
    auto nil = URLQueryItemsEncoder().encode(std::optional<int>());
    EXPECT_FALSE(nil);
}

// Compares addresses, so the default must be the shared object itself and not an equal encoder
// created for each call.
TEST(URLQueryItemsEncoding, TheDefaultIsTheSharedEncoder) {
    EXPECT_EQ(qmservices::URLQueryItemsEncoding::default_().get(), URLQueryItemsEncoder::shared().get());
    EXPECT_EQ(URLQueryItemsEncoder::shared().get(), URLQueryItemsEncoder::shared().get());
}

/*
 * Checks reading JSON text into Value trees and writing them back. The reading tests cover number
 * kinds, malformed text and bad UTF-8, key order with repeated keys, and the lifetime of parsed
 * dictionaries after their document is gone. The writing tests compare exact text, and hold the
 * compact writer against the sorted one, since the two must agree. Two small helpers unwrap
 * results and report the error's debug description, so a test can work with plain values and
 * strings.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "Platform/Foundation/JSONSerialization.hpp"

using namespace foundation;

namespace {
// A failed parse is recorded as a test failure with its reason and gives a null Value, so the
// calling test goes on.
Value parse(std::string_view text, bool fragments = false) {
    auto r = JSONSerialization::jsonObject(text, {.fragmentsAllowed = fragments});
    EXPECT_TRUE(r.ok()) << text << ": " << (r.ok() ? "" : r.error()->userInfo().at("NSDebugDescription"));
    return r.ok() ? r.value() : Value();
}
// Like parse, records a failure and goes on, here with an empty string.
std::string write(const Value& v, JSONWritingOptions options = {}) {
    auto r = JSONSerialization::string(v, options);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error()->userInfo().at("NSDebugDescription"));
    return r.ok() ? r.value() : "";
}
}  // namespace

TEST(JSONReading, KeepsSignedUnsignedAndFloatingNumbersApart) {
    Value v = parse(R"([0, -1, 9223372036854775807, -9223372036854775808, 9223372036854775808,
                        18446744073709551615, 2.5, 1e2, -0.0, 3.0])");
    // Whole numbers are signed while they fit int64; 9223372036854775808 is one past its maximum
    // and so becomes unsigned. A fraction or an exponent makes a number real even when its value
    // is whole, as with 1e2 and 3.0.
    const Value::Kind kinds[] = {Value::Kind::integer,
                                 Value::Kind::integer,
                                 Value::Kind::integer,
                                 Value::Kind::integer,
                                 Value::Kind::unsignedInteger,
                                 Value::Kind::unsignedInteger,
                                 Value::Kind::real,
                                 Value::Kind::real,
                                 Value::Kind::real,
                                 Value::Kind::real};
    ASSERT_EQ(v.count(), std::size(kinds));
    for (std::size_t i = 0; i < std::size(kinds); ++i) EXPECT_EQ(v[i].kind(), kinds[i]) << i;
    EXPECT_EQ(v[2].asInt64(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(v[3].asInt64(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(v[5].asUInt64(), std::numeric_limits<std::uint64_t>::max());
}

TEST(JSONReading, AHugeIntegerBecomesADoubleAndDoesNotFailTheDocument) {
    // The first number is far above the uint64 maximum and the second is -2^64, below the int64
    // minimum, so neither integer kind can hold them. The same kind of digits inside a string must
    // stay untouched.
    Value v = parse(R"({"unread": 123456789012345678901234567890, "neg": -18446744073709551616,
                        "text": "99999999999999999999999 stays text", "id": 42})");
    EXPECT_EQ(v["unread"].kind(), Value::Kind::real);
    EXPECT_DOUBLE_EQ(*v["unread"].asDouble(), 1.2345678901234568e29);
    EXPECT_DOUBLE_EQ(*v["neg"].asDouble(), -18446744073709551616.0);
    EXPECT_EQ(v["text"], Value("99999999999999999999999 stays text"));
    EXPECT_EQ(v["id"], Value(42));
}

TEST(JSONReading, RefusesMalformedText) {
    for (std::string_view text :
         {"", "{", "[1,]", "{\"a\":1,}", "[1] x", "tru", "{\"a\" 1}", "[01]", "[1e400]", "[\"\\u12\"]", "[\"a\tb\"]"}) {
        auto r = JSONSerialization::jsonObject(text);
        ASSERT_FALSE(r.ok()) << text;
        EXPECT_EQ(r.error()->domain(), "NSCocoaErrorDomain");
        EXPECT_EQ(r.error()->code(), 3840);
    }
    // The brackets balance, so it is the nesting depth of 5000 that is refused.
    std::string deep(5000, '[');
    deep += std::string(5000, ']');
    EXPECT_FALSE(JSONSerialization::jsonObject(deep).ok());
}

TEST(JSONReading, RefusesInvalidUTF8) {
    // In order: a byte that never occurs in UTF-8, a sequence cut short, an encoded surrogate, an
    // overlong slash used in a key, and a code point above U+10FFFF.
    for (std::string_view text :
         {"[\"\xff\"]", "[\"\xc3\"]", "[\"\xed\xa0\x80\"]", "{\"\xc0\xaf\":1}", "[\"\xf4\x90\x80\x80\"]"})
        EXPECT_FALSE(JSONSerialization::jsonObject(text).ok()) << "bytes of length " << text.size();
    // Correct two-byte and four-byte sequences must still pass.
    EXPECT_EQ(parse("[\"Z\xc3\xbcrich \xf0\x9f\x8f\xa0\"]")[0], Value("Z\u00fcrich \U0001F3E0"));
}

TEST(JSONReading, AcceptsTopLevelFragmentsOnlyWhenAsked) {
    EXPECT_FALSE(JSONSerialization::jsonObject("\"text\"").ok());
    EXPECT_FALSE(JSONSerialization::jsonObject("12").ok());
    EXPECT_EQ(parse("\"text\"", true), Value("text"));
    EXPECT_EQ(parse("null", true), Value());
    EXPECT_EQ(parse(" 12 ", true), Value(12));
}

TEST(JSONReading, KeepsDocumentOrderAndTheLastOfRepeatedKeys) {
    Value v = parse(R"({"z": 1, "a": 2, "z": 3})");
    // The repeated z keeps its first place but takes the last value, 3.
    EXPECT_EQ(v.asDictionary()->keys(), (std::vector<std::string>{"z", "a"}));
    EXPECT_EQ(v["z"], Value(3));

    // Repeats a key in an object of 40 members: k7 must keep index 7 and take the new value, and
    // the count must stay 40 rather than 41.
    std::string wide = "{";
    for (int i = 0; i < 40; ++i) wide += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    wide += "\"k7\":\"again\"}";
    Value w = parse(wide);
    EXPECT_EQ(w.count(), 40u);
    EXPECT_EQ(w["k7"], Value("again"));
    EXPECT_EQ(w.asDictionary()->entryAt(7).key, "k7");
}

TEST(JSONReading, BuildsEveryKindAtEveryDepth) {
    // Each kind as an array element, an object member and a member of a wide object (which
    // checks repeated keys by a table), beside empty containers and texts holding a NUL.
    std::string wide = R"({"s": "x", "k": 1)";
    // With s, k and w0 to w13 the object has 16 different keys before k comes a second time.
    for (int i = 0; i < 14; ++i) wide += ",\"w" + std::to_string(i) + "\": [" + std::to_string(i) + "]";
    wide += R"(, "k": {"again": [null]}})";
    const std::string text = R"([{"a": [[], {}, "", "a\u0000b", "long enough to leave the inline buffer \n"],
                                  "n": [-7, 18446744073709551615, 0.5, true, false, null]},
                                 [[[{"deep": [{"x": {"y": -1.5e-3}}]}]]], )" + wide + "]";
    Value v = parse(text);

    Value::Dictionary wideExpected{{"s", "x"}, {"k", Value::Dictionary{{"again", Value::Array{nullptr}}}}};
    // Built in a loop like the text, with k already holding its second value, because that is the
    // one that must survive.
    for (int i = 0; i < 14; ++i) wideExpected.set("w" + std::to_string(i), Value::Array{i});
    const Value expected = Value::Array{
        Value::Dictionary{{"a", Value::Array{Value::array(), Value::dictionary(), "", std::string("a\0b", 3),
                                             "long enough to leave the inline buffer \n"}},
                          {"n", Value::Array{-7, UINT64_MAX, 0.5, true, false, nullptr}}},
        Value::Array{Value::Array{Value::Array{
            Value::Dictionary{{"deep", Value::Array{Value::Dictionary{{"x", Value::Dictionary{{"y", -1.5e-3}}}}}}}}}},
        wideExpected};
    EXPECT_EQ(v, expected);
    // Equality lets numbers of different kinds match, and dictionaries in any order.
    const Value& n = v[0]["n"];
    EXPECT_EQ(n[0].kind(), Value::Kind::integer);
    EXPECT_EQ(n[1].kind(), Value::Kind::unsignedInteger);
    EXPECT_EQ(n[2].kind(), Value::Kind::real);
    // The escaped NUL counts as a character, so the text is not cut to "a".
    EXPECT_EQ(v[0]["a"][3].asString()->size(), 3u);
    // k was given its final value last but stays second, so w13 is still the final key.
    EXPECT_EQ(v[2].asDictionary()->keys()[1], "k");
    EXPECT_EQ(v[2].asDictionary()->keys().back(), "w13");
}

TEST(JSONReading, ParsedDictionariesOutliveTheirDocumentAndChangeLikeAnyOther) {
    // Enough small objects to fill several of the storage blocks a document's dictionaries
    // share, and one object too large to share one.
    std::string text = "{\"small\": [";
    for (int i = 0; i < 1500; ++i) {
        if (i) text += ',';
        text += "{\"id\": ";
        text += std::to_string(i);
        text += ", \"name\": \"a name long enough for a buffer of its own\", \"tags\": {\"t\": true}}";
    }
    text += "], \"large\": {";
    for (int i = 0; i < 300; ++i) {
        if (i) text += ',';
        text += "\"key number ";
        text += std::to_string(i);
        text += "\": ";
        text += std::to_string(i);
    }
    text += "}}";

    std::vector<Value> kept;
    std::thread elsewhere;
    {
        Value root = parse(text);
        ASSERT_EQ(root["small"].count(), 1500u);
        // Points into the tree, so everything wanted from it has to be moved or copied out before
        // root ends with this block.
        Value::Array& small = *root.asDictionary()->find("small")->asArray();
        kept.push_back(std::move(small[0]));
        kept.push_back(std::move(small[1499]));
        kept.push_back(small[750]);  // a copy, with storage of its own
        kept.push_back(std::move(*root.asDictionary()->find("large")));
        // Half the other objects are freed on another thread while the rest go with the root here.
        std::vector<Value> moved(std::make_move_iterator(small.begin() + 1),
                                 std::make_move_iterator(small.begin() + 700));
        // The lambda owns the vector and must be mutable to clear it; objects 1 to 699 are freed
        // there.
        elsewhere = std::thread([moved = std::move(moved)]() mutable { moved.clear(); });
    }
    // Waits until the other thread has freed its objects, so the checks below show that the kept
    // values did not depend on them.
    elsewhere.join();

    EXPECT_EQ(kept[0], Value(Value::Dictionary{{"id", 0},
                                               {"name", "a name long enough for a buffer of its own"},
                                               {"tags", Value::Dictionary{{"t", true}}}}));
    EXPECT_EQ(kept[1]["id"], Value(1499));
    EXPECT_EQ(kept[2]["id"], Value(750));
    EXPECT_EQ(kept[3].count(), 300u);
    EXPECT_EQ(kept[3]["key number 299"], Value(299));

    // A parsed dictionary grows past the room it was read into, loses entries and is
    // assigned one of its own members.
    Value& first = kept[0];
    // Starts with 3 entries: 20 more make 23, and removing id leaves 22 with name in front.
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(first.set("added " + std::to_string(i), i));
    EXPECT_TRUE(first.asDictionary()->remove("id"));
    EXPECT_EQ(first.asDictionary()->keys().front(), "name");
    EXPECT_EQ(first.count(), 22u);
    EXPECT_EQ(first["added 19"], Value(19));
    // A copy taken beforehand, because the assignment below replaces the dictionary that contains
    // tags.
    Value tags = first["tags"];
    *first.asDictionary() = std::move(*first.asDictionary()->find("tags")->asDictionary());
    EXPECT_EQ(first, tags);
    // A cleared dictionary must still accept new entries.
    kept[1].asDictionary()->clear();
    EXPECT_TRUE(kept[1].asDictionary()->empty());
    kept[1].set("after clearing", "x");
    EXPECT_EQ(kept[1].description(), R"({"after clearing":"x"})");
}

TEST(JSONReading, ReadsDataWithAndWithoutSparePadding) {
    // Data and a plain string view take different ways into the parser and must give equal
    // results.
    Data padded("{\"a\":[true,false,null]}");
    EXPECT_EQ(JSONSerialization::jsonObject(padded).value(),
              Value(Value::Dictionary{{"a", Value::Array{true, false, nullptr}}}));
    std::string exact = "[1]";  // a view without padding is copied first
    EXPECT_EQ(JSONSerialization::jsonObject(std::string_view(exact)).value(), Value(Value::Array{1}));
}

TEST(JSONWriting, WritesCompactPrettyAndSorted) {
    Value v = Value::Dictionary{{"b", 1}, {"a", Value::Array{true, nullptr, 2.5, "x"}}};
    // Without sortedKeys the dictionary's own order is kept, so b comes before a.
    EXPECT_EQ(write(v), R"({"b":1,"a":[true,null,2.5,"x"]})");
    EXPECT_EQ(write(v, {.sortedKeys = true}), R"({"a":[true,null,2.5,"x"],"b":1})");
    EXPECT_EQ(write(v, {.prettyPrinted = true, .sortedKeys = true}),
              "{\n  \"a\": [\n    true,\n    null,\n    2.5,\n    \"x\"\n  ],\n  \"b\": 1\n}");
}

TEST(JSONWriting, EscapesSlashesUnlessAskedNotTo) {
    Value v = Value::Array{"https://example.ch/a", "quote \" and \\ and \n"};
    // By default a slash is written as \/, which is valid JSON and reads back as a plain slash.
    EXPECT_EQ(write(v), R"(["https:\/\/example.ch\/a","quote \" and \\ and \n"])");
    EXPECT_EQ(write(v, {.withoutEscapingSlashes = true}), R"(["https://example.ch/a","quote \" and \\ and \n"])");
}

TEST(JSONWriting, NumbersRoundTripAndWholeDoublesLoseTheirFraction) {
    Value v = Value::Array{
        std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::uint64_t>::max(), 0.1, 3.0, 1e300, -2.0};
    std::string text = write(v);
    EXPECT_EQ(text, "[-9223372036854775808,18446744073709551615,0.1,3,1e+300,-2]");
    // 3.0 is written as 3 and comes back as an integer; the arrays are still equal because
    // equality compares numbers across kinds.
    EXPECT_EQ(parse(text), v);
}

// Compact text in the dictionaries' order is written without the JSON library's tree; it
// must read exactly as the library writes it (its sorted form, here for keys already in order).
TEST(JSONWriting, CompactTextIsTheTextTheSortedWriterGivesForKeysInOrder) {
    std::string controls;
    // Collects the control characters 0x01 to 0x1f, which JSON strings must escape. NUL is left to
    // the next text, which is built with an explicit length so that it does not end there.
    for (char c = 1; c < 0x20; ++c) controls.push_back(c);
    controls += "\x7f\"\\/";
    // Keys are listed in sorted order in each dictionary; otherwise the sorted writer would move
    // them and the texts would differ for that reason alone. The numbers include both integer
    // limits, the smallest positive double (5e-324), and 2^53 + 1, which a double cannot hold
    // exactly.
    const Value values[] = {
        Value::Dictionary{{"a", controls}, {"b", std::string("nul \0 inside", 13)}},
        Value::Array{"ä", "€ and 𝄞", "\xef\xbf\xbf", "\xf4\x8f\xbf\xbf", "https://example.ch/a?b=c"},
        Value::Array{std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
                     std::numeric_limits<std::uint64_t>::max(), 0, -0.0, 0.1, 1e-5, 1.5e300, -2.5e-300, 123456.789,
                     1e15 + 0.5, 5e-324, 9007199254740993.0, 3.0},
        Value::Dictionary{{"empty array", Value::Array{}},
                          {"empty dictionary", Value::Dictionary{}},
                          {"nested", Value::Array{Value::Array{true, false, nullptr}, Value::Dictionary{{"k", 1}}}}},
        Value(""),
    };
    for (const auto& value : values) {
        for (const bool withoutEscapingSlashes : {false, true}) {
            // The two calls differ only in sortedKeys, which selects the other writer. Fragments
            // are allowed because the last value is a top-level text.
            EXPECT_EQ(
                write(value, {.withoutEscapingSlashes = withoutEscapingSlashes, .fragmentsAllowed = true}),
                write(value,
                      {.sortedKeys = true, .withoutEscapingSlashes = withoutEscapingSlashes, .fragmentsAllowed = true}))
                << value.description();
        }
    }
    // Texts that are not UTF-8 fail alike, and the first value JSON cannot hold is the one reported.
    const Value invalid[] = {
        Value::Array{"\xff"},
        Value::Array{"\xc0\xaf"},
        Value::Array{"\xed\xa0\x80"},
        Value::Array{"\xe2\x82"},
        Value::Array{"\xf4\x90\x80\x80"},
        Value::Dictionary{{"\xff", 1}},
        Value::Array{"\xff", std::nan("")},
        Value::Array{Data("x"), std::nan("")},
    };
    for (const auto& value : invalid) {
        auto compact = JSONSerialization::string(value);
        auto sorted = JSONSerialization::string(value, {.sortedKeys = true});
        ASSERT_FALSE(compact.ok());
        ASSERT_FALSE(sorted.ok());
        // Comparing the descriptions, not just the failures, shows that both writers stop at the
        // same value, such as the bad text that comes before the NaN.
        EXPECT_EQ(compact.error()->userInfo().at("NSDebugDescription"),
                  sorted.error()->userInfo().at("NSDebugDescription"));
    }
}

TEST(JSONWriting, FailsForValuesJSONCannotHold) {
    // NaN and infinity have no JSON number, and Data, Date and wrapped objects have no JSON form.
    // The last value is refused only for being a fragment, as the final check shows.
    const Value invalid[] = {
        Value::Array{std::nan("")},
        Value::Array{std::numeric_limits<double>::infinity()},
        Value::Array{Data("x")},
        Value::Array{Date(0)},
        Value::Array{Value::object(std::make_shared<int>(1))},
        Value::Array{std::string("\xff")},
        Value("top-level text"),
    };
    for (const Value& v : invalid) {
        auto r = JSONSerialization::data(v);
        ASSERT_FALSE(r.ok()) << v.description();
        EXPECT_EQ(r.error()->code(), 3852);
        // The validity check must agree with what the writer does.
        EXPECT_FALSE(JSONSerialization::isValidJSONObject(v));
    }
    EXPECT_EQ(write(Value("fragment"), {.fragmentsAllowed = true}), "\"fragment\"");
}

// Eight threads each parse the same document 20 times, 160 parses in all, so state shared between
// parses would show up as a wrong or failed result.
TEST(JSONReading, ParsesOnManyThreadsAtOnce) {
    std::string doc = "{\"items\":[";
    // Appended piece by piece: GCC 12 at -O3 takes "literal" + std::string&& for an oversized
    // copy (a false -Wstringop-overflow).
    for (int i = 0; i < 200; ++i) {
        if (i) doc += ',';
        doc += "{\"id\":";
        doc += std::to_string(i);
        doc += ",\"name\":\"item ";
        doc += std::to_string(i);
        doc += "\"}";
    }
    doc += "]}";
    // The data and the expected value are const and only read by the threads, so they are shared
    // without a lock.
    const Data data(doc);
    const Value expected = JSONSerialization::jsonObject(data).value();
    std::vector<std::thread> threads;
    // Atomic because several threads may count a mismatch at the same time.
    std::atomic<int> mismatches{0};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int round = 0; round < 20; ++round) {
                auto v = JSONSerialization::jsonObject(data);
                if (!v.ok() || !(v.value() == expected)) ++mismatches;
            }
        });
    // The threads hold references to local variables, so all must be joined before the count is
    // read and the test returns.
    for (auto& t : threads) t.join();
    EXPECT_EQ(mismatches.load(), 0);
}

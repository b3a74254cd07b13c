/*
 * Pins down how foundation's dynamic values and byte buffers behave when compared, read, swapped,
 * assigned and stored. The Value tests build literals of several kinds and check equality, exact
 * number conversion and null results for absent entries, and compare buffer addresses to tell a
 * moved text from a copied one. The dictionary test covers key order, replacement, removal and
 * hinted lookup. The Data tests check the zero bytes kept past the end after each change of size,
 * then a round trip through a file in the test home folder.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Platform/Foundation/Data.hpp"
#include "Platform/Foundation/Value.hpp"
#include "TestSupport/Harness.hpp"

using namespace foundation;

TEST(ValueEquality, NumbersCompareByValueAcrossKinds) {
    struct Case {
        Value a, b;
        bool equal;
    };
    // 2^63 is exact both as an unsigned integer and as a double, so that row is equal. The largest
    // int64 has no exact double and its literal rounds up to 2^63, so that row is not. Booleans,
    // null and texts never equal a number here, even where a conversion would match.
    const Case cases[] = {
        {Value(1), Value(1u), true},
        {Value(1), Value(1.0), true},
        {Value(std::uint64_t{1} << 63), Value(9223372036854775808.0), true},
        {Value(-1), Value(std::numeric_limits<std::uint64_t>::max()), false},
        {Value(std::numeric_limits<std::int64_t>::max()), Value(9223372036854775807.0), false},  // the double is 2^63
        {Value(2.5), Value(2), false},
        {Value(true), Value(1), false},
        {Value(false), Value(0.0), false},
        {Value(), Value(0), false},
        {Value("1"), Value(1), false},
    };
    // Each pair is asked both ways round, because an equality that switches on the left operand's
    // kind could be right in one direction only.
    for (const auto& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.a.description() << " vs " << c.b.description();
        EXPECT_EQ(c.b == c.a, c.equal) << c.b.description() << " vs " << c.a.description();
    }
}

TEST(ValueEquality, DictionariesIgnoreOrderAndObjectsCompareByIdentity) {
    Value a = Value::Dictionary{{"x", 1}, {"y", Value::Array{true, "s"}}};
    // The pairs are reversed and 1 becomes 1.0, so equality has to look up by key and apply the
    // cross-kind number rule to nested values too.
    Value b = Value::Dictionary{{"y", Value::Array{true, "s"}}, {"x", 1.0}};
    EXPECT_EQ(a, b);
    // A key that holds null is still an entry: b now has three keys against two, although reading
    // "z" from a would give null as well.
    b.set("z", nullptr);
    EXPECT_NE(a, b);

    auto object = std::make_shared<int>(5);
    EXPECT_EQ(Value::object(object), Value::object(object));
    // Both objects hold 5, yet they are separate allocations, so they differ.
    EXPECT_NE(Value::object(object), Value::object(std::make_shared<int>(5)));
    EXPECT_EQ(*Value::object(object).objectAs<int>(), 5);
    // Asking for a type other than the stored one gives a null pointer, not a reinterpreted int.
    EXPECT_EQ(Value::object(object).objectAs<long>(), nullptr);
}

TEST(ValueAccess, NumberAccessorsAreExactAndMissingEntriesReadNull) {
    EXPECT_EQ(Value(3.0).asInt64(), 3);
    EXPECT_EQ(Value(3.5).asInt64(), std::nullopt);
    // 2^63 is one more than the largest int64, so the conversion must refuse it and not wrap or
    // clamp.
    EXPECT_EQ(Value(9223372036854775808.0).asInt64(), std::nullopt);
    EXPECT_EQ(Value(std::numeric_limits<std::uint64_t>::max()).asInt64(), std::nullopt);
    EXPECT_EQ(Value(-1).asUInt64(), std::nullopt);
    EXPECT_EQ(Value(true).asInt64(), std::nullopt);
    EXPECT_EQ(Value("7").asDouble(), std::nullopt);

    Value doc = Value::Dictionary{{"list", Value::Array{10, 20}}};
    EXPECT_EQ(doc["list"][1], Value(20));
    EXPECT_TRUE(doc["list"][2].isNull());
    EXPECT_TRUE(doc["list"][-1].isNull());
    // A missing key reads as null and null can be indexed again, so a chain of lookups needs no
    // check at each step.
    EXPECT_TRUE(doc["missing"]["deeper"].isNull());
    EXPECT_TRUE(Value(5)["key"].isNull());
}

TEST(ValueAccess, SwappedValuesTradeTheirKindsAndContents) {
    // 64 characters exceed the inline storage of the common std::string implementations, so the
    // text sits in a heap buffer whose address can be followed.
    const std::string longText(64, 'x');
    struct Case {
        Value a, b;
    };
    const std::vector<Case> cases = {
        {Value(longText), Value(std::string("short"))},
        {Value(longText), Value(42)},
        {Value(), Value(Value::Array{Value(1), Value("two")})},
        {Value(2.5), Value(true)},
    };
    for (const auto& c : cases) {
        // The swap works on copies, which leaves c.a and c.b untouched as the expected results.
        Value a = c.a, b = c.b;
        // The address is taken before the swap. It is null in the rows where a holds no text, and
        // those skip the buffer check.
        const char* const buffer = a.asString() ? a.asString()->data() : nullptr;
        swap(a, b);
        EXPECT_EQ(a, c.b);
        EXPECT_EQ(b, c.a);
        EXPECT_EQ(a.kind(), c.b.kind());
        EXPECT_EQ(b.kind(), c.a.kind());
        // A long text moves its buffer, not its characters.
        if (buffer) {
            ASSERT_TRUE(b.asString());
            EXPECT_EQ(b.asString()->data(), buffer);
        }
    }
}

TEST(ValueAccess, AnAssignedTextReplacesAnyKindAndATextTakesOverTheAssignedBuffer) {
    const std::string longText(64, 'y');
    for (const Value& before : {Value(), Value(7), Value(std::string(48, 'x')), Value("old"),
                                Value(Value::Array{Value(1)}), Value(Value::Dictionary{{"k", Value(1)}})}) {
        Value value = before;
        std::string text = longText;
        // The address must be read before the move, since text no longer owns the buffer
        // afterwards.
        const char* const buffer = text.data();
        value.assignString(std::move(text));
        EXPECT_EQ(value, Value(longText)) << before.description();
        ASSERT_TRUE(value.asString());
        EXPECT_EQ(value.asString()->data(), buffer) << "the assigned buffer is kept, not copied";
        // An empty text is still a text: the value must equal Value("") and not fall back to null.
        value.assignString("");
        EXPECT_EQ(value, Value(""));
    }
}

TEST(ValueDictionary, KeepsInsertionOrderAndEachKeyOnce) {
    ValueDictionary d;
    d.set("b", 1);
    d.set("a", 2);
    // Setting an existing key replaces its value in place, so "b" stays ahead of "a" in the keys
    // below.
    d.set("b", 3);
    EXPECT_EQ(d.keys(), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(d["b"], Value(3));
    EXPECT_TRUE(d.remove("b"));
    EXPECT_FALSE(d.remove("b"));
    EXPECT_EQ(d.keys(), (std::vector<std::string>{"a"}));

    // Lookups with a hint find keys in any order.
    // Keys are appended, not "k" + text: GCC 12 at -O3 takes "literal" + std::string&& for an
    // oversized copy (a false -Wstringop-overflow).
    auto key = [](int i) {
        std::string k = "k";
        k += std::to_string(i);
        return k;
    };
    ValueDictionary big;
    for (int i = 0; i < 40; ++i) big.set(key(i), i);
    std::size_t hint = 0;
    // The sequence repeats a key, jumps to both ends and steps backwards, so a hint that points at
    // the wrong place must still lead to the right entry.
    for (int i : {0, 1, 1, 39, 2, 38, 0}) {
        const Value* v = big.find(key(i), hint);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(*v, Value(i));
    }
    EXPECT_EQ(big.find("nope", hint), nullptr);
}

TEST(Data, KeepsZeroedPaddingBeyondItsBytes) {
    Data d("abc");
    // This has to hold before the loop, which reads bytes past count().
    ASSERT_GE(d.readablePadding(), Data::paddingSize);
    for (std::size_t i = 0; i < Data::paddingSize; ++i) ASSERT_EQ(d.bytes()[d.count() + i], 0);
    d.resize(1);
    EXPECT_EQ(d.bytes()[1], 0);  // shrinking clears the bytes given up
    EXPECT_EQ(d.toString(), "a");
    EXPECT_EQ(Data().bytes()[0], 0);
    // The range is cut to what exists: from offset 4 of six bytes only two are left, though ten
    // are asked for.
    EXPECT_EQ(Data("abcdef").subdata(4, 10).toString(), "ef");
    EXPECT_EQ(Data({0x00, 0xff}).hexString(), "00ff");
}

TEST(Data, AppendedPiecesKeepTheirBytesAndTheZeroedPadding) {
    auto paddingIsZero = [](const Data& d) {
        for (std::size_t i = 0; i < Data::paddingSize; ++i) {
            if (d.bytes()[d.count() + i] != 0) return false;
        }
        return true;
    };
    std::string expected;
    Data grown, reserved;
    reserved.reserve(5000);
    for (int i = 0; i < 200; ++i) {
        // Lengths run from 1 to 37 and letters cycle through 26, so misplaced pieces show up. All
        // 200 pieces total 3635 bytes, which fits the 5000 reserved, while the other buffer has to
        // grow on its way.
        const std::string piece(static_cast<std::size_t>(i % 37 + 1), static_cast<char>('a' + i % 26));
        expected += piece;
        grown.append(piece.data(), piece.size());
        reserved.append(piece.data(), piece.size());
        ASSERT_TRUE(paddingIsZero(grown) && paddingIsZero(reserved)) << i;
    }
    EXPECT_EQ(grown.toString(), expected);
    EXPECT_EQ(reserved.toString(), expected);
    // Shrunk, then grown again over the bytes it gave up; and its own bytes appended to itself.
    grown.resize(3);
    grown.append("xyz", 3);
    EXPECT_EQ(grown.toString(), expected.substr(0, 3) + "xyz");
    EXPECT_TRUE(paddingIsZero(grown));
    Data self("0123456789");
    // The source points into the buffer being appended to, so growth must not lose those bytes
    // before they are copied. Bytes 2 to 6 are "23456".
    self.append(self.bytes() + 2, 5);
    EXPECT_EQ(self.toString(), "012345678923456");
    EXPECT_TRUE(paddingIsZero(self));
}

TEST(Data, WritesFilesAtomicallyAndReportsMissingFiles) {
    const std::string path = quelmo::test::testHome() + "/data.bin";
    ASSERT_TRUE(Data("first").writeToFile(path).ok());
    // The explicit length of 8 keeps the zero byte and the x after it, which a plain C string
    // would cut off. The longer content must replace the first one completely.
    ASSERT_TRUE(Data(std::string("second\0x", 8)).writeToFile(path).ok());
    auto read = Data::contentsOfFile(path);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value().toString(), std::string("second\0x", 8));

    auto missing = Data::contentsOfFile(quelmo::test::testHome() + "/none");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error()->code(), 260);
    // The parent folders do not exist and the write does not create them, so it reports an error.
    auto unwritable = Data("x").writeToFile(quelmo::test::testHome() + "/no/such/folder/file");
    ASSERT_FALSE(unwritable.ok());
    EXPECT_EQ(unwritable.error()->domain(), "NSCocoaErrorDomain");
}

#include <gtest/gtest.h>

#include <limits>

#include "Platform/Foundation/PropertyList.hpp"
#include "TestSupport/Harness.hpp"

using namespace foundation;

namespace {

Value everyKind() {
    return Value::Dictionary{
        {"true", true},
        {"false", false},
        {"zero", 0},
        {"negative", -42},
        {"int64Min", std::numeric_limits<std::int64_t>::min()},
        {"int64Max", std::numeric_limits<std::int64_t>::max()},
        {"uint64Max", std::numeric_limits<std::uint64_t>::max()},
        {"aboveInt64", std::uint64_t{1} << 63},
        {"real", 0.1},
        {"string", "Z\u00fcrich \U0001F3E0 <&>"},
        {"emptyString", ""},
        {"data", Data({0x00, 0x01, 0xfe, 0xff})},
        {"emptyData", Data()},
        {"date", Date(725857445.123457)},
        {"dateBefore2001", Date(-0.25)},
        {"distantFuture", Date::distantFuture()},
        {"array", Value::Array{1, "two", Value::Array{}}},
        {"dictionary", Value::Dictionary{{"b", 1}, {"a", 2}}},
    };
}

Value roundTrip(const Value& v, PropertyListFormat format) {
    auto data = PropertyListSerialization::data(v, format);
    EXPECT_TRUE(data.ok());
    if (!data.ok()) return Value();
    PropertyListFormat read{};
    auto back = PropertyListSerialization::propertyList(data.value(), &read);
    EXPECT_TRUE(back.ok());
    EXPECT_EQ(read, format);
    return back.ok() ? back.value() : Value();
}

}  // namespace

TEST(PropertyListBinary, RoundTripsEveryKindExactly) {
    Value original = everyKind();
    Value back = roundTrip(original, PropertyListFormat::binary);
    EXPECT_EQ(back, original);
    // Kinds and key order survive too, not only values.
    EXPECT_EQ(back["uint64Max"].kind(), Value::Kind::unsignedInteger);
    EXPECT_EQ(back["int64Min"].kind(), Value::Kind::integer);
    EXPECT_EQ(back["date"].asDate()->timeIntervalSinceReferenceDate, 725857445.123457);
    EXPECT_EQ(back["dateBefore2001"].asDate()->timeIntervalSinceReferenceDate, -0.25);
    EXPECT_EQ(back["dictionary"].asDictionary()->keys(), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(back.asDictionary()->keys(), original.asDictionary()->keys());
}

TEST(PropertyListXML, RoundTripsEveryKindWithDatesToTheSecond) {
    Value original = everyKind();
    Value back = roundTrip(original, PropertyListFormat::xml);
    // The XML date form carries whole seconds.
    EXPECT_EQ(back["date"], Value(Date(725857445)));
    EXPECT_EQ(back["distantFuture"], Value(Date::distantFuture()));
    auto* dict = back.asDictionary();
    dict->remove("date");
    dict->remove("dateBefore2001");
    dict->remove("distantFuture");
    auto* expected = original.asDictionary();
    expected->remove("date");
    expected->remove("dateBefore2001");
    expected->remove("distantFuture");
    EXPECT_EQ(back, original);
    EXPECT_EQ(back["uint64Max"].kind(), Value::Kind::unsignedInteger);
}

TEST(PropertyListWriting, RefusesValuesWithoutAPropertyListForm) {
    const Value invalid[] = {
        Value(),
        Value::Array{1, nullptr},
        Value::Dictionary{{"object", Value::object(std::make_shared<int>(1))}},
        Value::Array{std::string("nul\0inside", 10)},
    };
    for (const Value& v : invalid) {
        for (auto format : {PropertyListFormat::xml, PropertyListFormat::binary}) {
            auto r = PropertyListSerialization::data(v, format);
            ASSERT_FALSE(r.ok()) << v.description();
            EXPECT_EQ(r.error()->code(), 3852);
        }
        EXPECT_FALSE(PropertyListSerialization::isValidPropertyList(v));
    }
    EXPECT_FALSE(PropertyListSerialization::data(Value::Array{}, PropertyListFormat::openStep).ok());
}

TEST(PropertyListReading, CorruptOrTruncatedBytesGiveAnError) {
    auto good = PropertyListSerialization::data(everyKind(), PropertyListFormat::binary).value();
    for (std::size_t cut : {good.count() - 1, good.count() / 2, std::size_t{9}, std::size_t{1}}) {
        auto r = PropertyListSerialization::propertyList(good.subdata(0, cut));
        ASSERT_FALSE(r.ok()) << cut;
        EXPECT_EQ(r.error()->code(), 3840);
    }
    // Every single-byte change of the trailer must read as an error or a value, never crash.
    for (std::size_t i = good.count() - 32; i < good.count(); ++i) {
        Data broken = good;
        broken.mutableBytes()[i] ^= 0xff;
        (void)PropertyListSerialization::propertyList(broken);
    }
    std::string deep = "<plist version=\"1.0\">";
    for (int i = 0; i < 100000; ++i) deep += "<array>";
    for (int i = 0; i < 100000; ++i) deep += "</array>";
    deep += "</plist>";
    EXPECT_FALSE(PropertyListSerialization::propertyList(Data(deep)).ok());
    for (std::string_view text : {"", "garbage", "<plist><dict><key>a</key></plist>", "bplist00"})
        EXPECT_FALSE(PropertyListSerialization::propertyList(Data(text)).ok()) << text;
}

TEST(PropertyListFiles, WritesAtomicallyAndReadsBack) {
    const std::string path = quelmo::test::testHome() + "/settings.plist";
    Value v = Value::Dictionary{{"count", 3}, {"names", Value::Array{"a", "b"}}};
    ASSERT_TRUE(PropertyListSerialization::writePropertyList(v, path, PropertyListFormat::xml).ok());
    ASSERT_TRUE(
        PropertyListSerialization::writePropertyList(Value::Dictionary{{"count", 4}}, path, PropertyListFormat::binary)
            .ok());
    PropertyListFormat format{};
    auto back = PropertyListSerialization::propertyListWithContentsOfFile(path, &format);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value(), Value(Value::Dictionary{{"count", 4}}));
    EXPECT_EQ(format, PropertyListFormat::binary);
    EXPECT_FALSE(PropertyListSerialization::propertyListWithContentsOfFile(path + ".missing").ok());
}

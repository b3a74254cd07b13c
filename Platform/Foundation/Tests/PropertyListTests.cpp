/*
 * Writes and reads property lists in XML and binary form and checks what survives, what is refused
 * and where limits on nesting and expansion stop a document. Valid values go through roundTrip or
 * the serializer. Damaged binary files are assembled by hand with binaryPropertyList and bytes,
 * because the writer refuses to produce them. Where a code is checked, a failed write gives 3852
 * and a failed read 3840; bad input has to end in such an error, not in a crash.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Platform/Foundation/PropertyList.hpp"
#include "TestSupport/Harness.hpp"

using namespace foundation;

namespace {

// The entries sit at the edges of their kinds: both ends of int64, 2^63 as the first number that
// needs the unsigned kind, empty text and data, and a negative date with a fraction. The inner
// keys are "b" before "a" so that a reader which sorts keys is noticed.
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

// Uses EXPECT because the ASSERT macros need a function returning void. After a failure it returns
// an empty Value, so value() is not called on an error and the caller's comparison fails too.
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

// A binary property list of `objects` (each its marker and bytes, references one
// byte wide), object 0 the root.
Data binaryPropertyList(const std::vector<std::string>& objects) {
    std::string file = "bplist00";
    std::vector<std::size_t> offsets;
    for (const auto& object : objects) {
        // Offsets count from the start of the file, so the first object is at 8, right behind the
        // header.
        offsets.push_back(file.size());
        file += object;
    }
    const std::size_t table = file.size();
    // One entry for each object, two bytes wide with the high byte first, which allows offsets up
    // to 65535.
    for (std::size_t offset : offsets) {
        file.push_back(static_cast<char>(offset >> 8));
        file.push_back(static_cast<char>(offset & 0xFF));
    }
    // The trailer's numbers are eight bytes wide, high byte first, and only their low bytes are
    // filled in: the object count has one byte, so at most 255 objects, and the table offset has
    // two. The root index stays zero and so names object 0. For a single object of three bytes the
    // table starts at 11, which goes into the last byte.
    std::string trailer(32, '\0');
    trailer[6] = 2;  // offset size
    trailer[7] = 1;  // reference size
    trailer[15] = static_cast<char>(objects.size());
    trailer[30] = static_cast<char>(table >> 8);
    trailer[31] = static_cast<char>(table & 0xFF);
    return Data(file + trailer);
}

// Taking ints lets markers above 0x7F be written plainly, and zero bytes are kept, where a string
// made from a literal would end at the first one.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

}  // namespace

TEST(PropertyListBinary, RoundTripsEveryKindExactly) {
    Value original = everyKind();
    Value back = roundTrip(original, PropertyListFormat::binary);
    EXPECT_EQ(back, original);
    // Kinds and key order survive too, not only values.
    EXPECT_EQ(back["uint64Max"].kind(), Value::Kind::unsignedInteger);
    EXPECT_EQ(back["int64Min"].kind(), Value::Kind::integer);
    // Compared as doubles without tolerance: the binary form stores the full 64 bits.
    EXPECT_EQ(back["date"].asDate()->timeIntervalSinceReferenceDate, 725857445.123457);
    EXPECT_EQ(back["dateBefore2001"].asDate()->timeIntervalSinceReferenceDate, -0.25);
    EXPECT_EQ(back["dictionary"].asDictionary()->keys(), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(back.asDictionary()->keys(), original.asDictionary()->keys());
}

// A history keeps a date per entry: more than fifteen dates (a long array's count), repeats of
// one date (written once, referred to twice), dates beside other kinds and nested in both
// containers all read back to the bit.
TEST(PropertyListBinary, ReadsManyDatesExactly) {
    Value::Array history;
    for (int i = 0; i < 40; ++i) {
        // The odd step gives the dates long fractions. Every third one is moved back by 1e9
        // seconds, which makes it negative: the first becomes about -274142555.
        const double seconds = 725857445.123457 + i * 0.1000003 - (i % 3 == 0 ? 1e9 : 0);
        history.push_back(Value::Dictionary{{"date", Date(seconds)}, {"value", i * 0.25}, {"again", Date(seconds)}});
    }
    // The explicit Value makes the outer array hold the history as its single element, which is
    // why front() is needed below.
    const Value original = Value::Dictionary{{"history", Value::Array{Value(std::move(history))}},
                                             {"one", Date(-0.000001)},
                                             {"far", Date::distantFuture()}};
    const Value back = roundTrip(original, PropertyListFormat::binary);
    EXPECT_EQ(back, original);
    const auto& entries = *back["history"].asArray()->front().asArray();
    ASSERT_EQ(entries.size(), 40u);
    // 7 is not a multiple of 3, so this entry was not moved back and the same arithmetic gives the
    // identical double.
    EXPECT_EQ(entries[7]["date"].asDate()->timeIntervalSinceReferenceDate, 725857445.123457 + 7 * 0.1000003);
    EXPECT_EQ(back["one"].asDate()->timeIntervalSinceReferenceDate, -0.000001);
}

TEST(PropertyListXML, RoundTripsEveryKindWithDatesToTheSecond) {
    Value original = everyKind();
    Value back = roundTrip(original, PropertyListFormat::xml);
    // The XML date form carries whole seconds.
    EXPECT_EQ(back["date"], Value(Date(725857445)));
    EXPECT_EQ(back["distantFuture"], Value(Date::distantFuture()));
    // The pointer leads into `back` itself, so the removals change the value compared below. The
    // dates with fractions differ after XML and are taken out on both sides; everything else must
    // match exactly.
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
    // Null, alone or nested, and foreign objects have no property list form. The texts are
    // malformed UTF-8 (an overlong form, a cut sequence, a byte that cannot occur) or hold a NUL,
    // both as values and as keys. The explicit lengths are needed to keep the NUL in the string.
    const Value invalid[] = {
        Value(),
        Value::Array{1, nullptr},
        Value::Dictionary{{"object", Value::object(std::make_shared<int>(1))}},
        Value::Array{std::string("nul\0inside", 10)},
        Value::Array{"\xC0\xAF"},
        Value::Array{"cut\xE2\x82"},
        Value::Dictionary{{"\xFF", 1}},
        Value::Dictionary{{std::string("k\0", 2), 1}},
    };
    for (const Value& v : invalid) {
        for (auto format : {PropertyListFormat::xml, PropertyListFormat::binary}) {
            auto r = PropertyListSerialization::data(v, format);
            ASSERT_FALSE(r.ok()) << v.description();
            EXPECT_EQ(r.error()->code(), 3852);
        }
        EXPECT_FALSE(PropertyListSerialization::isValidPropertyList(v));
    }
    // An empty array is a valid value, so only the format can be the reason for the refusal.
    EXPECT_FALSE(PropertyListSerialization::data(Value::Array{}, PropertyListFormat::openStep).ok());
}

TEST(PropertyListReading, CorruptOrTruncatedBytesGiveAnError) {
    auto good = PropertyListSerialization::data(everyKind(), PropertyListFormat::binary).value();
    // The trailer is located from the end of the file, so losing a single byte already shifts all
    // its fields. A cut at 9 leaves the header and one byte.
    for (std::size_t cut : {good.count() - 1, good.count() / 2, std::size_t{9}, std::size_t{1}}) {
        auto r = PropertyListSerialization::propertyList(good.subdata(0, cut));
        ASSERT_FALSE(r.ok()) << cut;
        EXPECT_EQ(r.error()->code(), 3840);
    }
    // Every single-byte change of the trailer must read as an error or a value, never crash.
    for (std::size_t i = good.count() - 32; i < good.count(); ++i) {
        // A fresh copy for each position, so that exactly one byte differs from the valid file.
        Data broken = good;
        broken.mutableBytes()[i] ^= 0xff;
        (void)PropertyListSerialization::propertyList(broken);
    }
    // Well formed but nested 100,000 deep. A reader that recursed without a limit would exhaust
    // the stack, so the depth has to end in an error.
    std::string deep = "<plist version=\"1.0\">";
    for (int i = 0; i < 100000; ++i) deep += "<array>";
    for (int i = 0; i < 100000; ++i) deep += "</array>";
    deep += "</plist>";
    EXPECT_FALSE(PropertyListSerialization::propertyList(Data(deep)).ok());
    // The third has a key without a value and the last a header with nothing behind it, so both
    // look like property lists at first.
    for (std::string_view text : {"", "garbage", "<plist><dict><key>a</key></plist>", "bplist00"})
        EXPECT_FALSE(PropertyListSerialization::propertyList(Data(text)).ok()) << text;
}

TEST(PropertyListFiles, WritesAtomicallyAndReadsBack) {
    const std::string path = quelmo::test::testHome() + "/settings.plist";
    Value v = Value::Dictionary{{"count", 3}, {"names", Value::Array{"a", "b"}}};
    ASSERT_TRUE(PropertyListSerialization::writePropertyList(v, path, PropertyListFormat::xml).ok());
    // The second write differs from the first in format and has fewer keys, so anything left of
    // the old file would show when it is read back.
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

TEST(PropertyListReading, TextsThatAreNotUTF8OrHoldNulAreAnError) {
    const std::string xmlHead = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    // The same faults once in XML and once in binary, as a value, inside an array and as a key. In
    // the binary objects 0x52 starts a text of two bytes, 0xA1 an array with one reference, and
    // 0xD1 a dictionary whose key and value references follow.
    const Data documents[] = {
        Data(xmlHead + "<string>\xC0\xAF</string></plist>"),
        Data(xmlHead + "<dict><key>\xFF</key><integer>1</integer></dict></plist>"),
        Data(xmlHead + "<array><string>nul" + std::string(1, '\0') + "inside</string></array></plist>"),
        binaryPropertyList({bytes({0x52, 0xC0, 0xAF})}),
        binaryPropertyList({bytes({0xA1, 1}), bytes({0x53, 'a', 0, 'b'})}),
        binaryPropertyList({bytes({0xD1, 1, 2}), bytes({0x51, 0xFF}), bytes({0x09})}),
    };
    for (const Data& document : documents) {
        auto r = PropertyListSerialization::propertyList(document);
        ASSERT_FALSE(r.ok()) << document.view();
        EXPECT_EQ(r.error()->code(), 3840);
    }
    // C3 BC is valid UTF-8 for ü. The marker is the same as in the refused text, so that one fails
    // for its malformed bytes and not for being outside ASCII.
    auto fine = PropertyListSerialization::propertyList(binaryPropertyList({bytes({0x52, 0xC3, 0xBC})}));
    ASSERT_TRUE(fine.ok());
    EXPECT_EQ(fine.value(), Value("\u00fc"));
}

TEST(PropertyListReading, ABinaryKeyHoldingNulIsAnErrorNotAnAbort) {
    // The first key is a text of single bytes, the second a text of two 16-bit units (0x62), the
    // last of which is zero. Each dictionary is otherwise complete, so the key alone causes the
    // error.
    const Data documents[] = {
        binaryPropertyList({bytes({0xD1, 1, 2}), bytes({0x53, 'a', 0, 'b'}), bytes({0x09})}),
        binaryPropertyList({bytes({0xD1, 1, 2}), bytes({0x62, 0, 'a', 0, 0}), bytes({0x09})}),
        binaryPropertyList({bytes({0xD1, 1, 2}), bytes({0x10, 1}), bytes({0x09})}),  // a number as key
    };
    for (const Data& document : documents) {
        auto r = PropertyListSerialization::propertyList(document);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error()->code(), 3840);
    }
    // Differs from the refused 16-bit key in its last byte only: the units 0061 and 00FC give
    // "aü".
    auto fine = PropertyListSerialization::propertyList(
        binaryPropertyList({bytes({0xD1, 1, 2}), bytes({0x62, 0, 'a', 0, 0xFC}), bytes({0x09})}));
    ASSERT_TRUE(fine.ok());
    EXPECT_EQ(fine.value(), Value(Value::Dictionary{{"a\u00fc", true}}));
}

TEST(PropertyListReading, SharedObjectsExpandingPastTheBudgetAreAnError) {
    // Arrays, each holding the next one sixteen times, around a number.
    auto nested = [](int levels) {
        std::vector<std::string> objects;
        for (int level = 0; level < levels; ++level) {
            // 0xAF means that the count did not fit into the marker and follows as an integer,
            // here 16. Then come sixteen references, all to the next object.
            std::string array = bytes({0xAF, 0x10, 16});
            array.append(16, static_cast<char>(level + 1));
            objects.push_back(array);
        }
        // The innermost array's references lead here, since this object's index equals `levels`.
        objects.push_back(bytes({0x10, 7}));
        return binaryPropertyList(objects);
    };
    // 16^12 nodes in under 300 bytes.
    auto r = PropertyListSerialization::propertyList(nested(12));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error()->code(), 3840);
    // A cycle is an error too.
    EXPECT_FALSE(PropertyListSerialization::propertyList(binaryPropertyList({bytes({0xA1, 1}), bytes({0xA1, 0})})).ok());

    // Sharing within the budget and large documents without sharing read as before.
    auto shared = PropertyListSerialization::propertyList(nested(3));
    // Three levels expand to 4096 numbers in 273 arrays, 4369 nodes in all. Every path of three
    // indices ends at the same 7.
    ASSERT_TRUE(shared.ok()) << shared.error()->localizedDescription();
    EXPECT_EQ(shared.value()[0][15][3], Value(7));
    // Length alone must not use up the budget: all 20,000 elements have to come back.
    Value::Array large(20000, Value("same text"));
    auto written = PropertyListSerialization::data(Value(large), PropertyListFormat::binary);
    ASSERT_TRUE(written.ok());
    auto back = PropertyListSerialization::propertyList(written.value());
    ASSERT_TRUE(back.ok()) << back.error()->localizedDescription();
    EXPECT_EQ(back.value().count(), large.size());
}

TEST(PropertyListReading, SmallFilesOfSharedArraysAndRepeatedTextsStayWithinTheirBudgets) {
    // Fifteen arrays, each holding the next one twice: 65,535 nodes from about 100 bytes.
    std::vector<std::string> doubling;
    // Both references of each array name the next object, so the number of nodes doubles per
    // level: 32,767 arrays and, at the end, 32,768 numbers.
    for (int level = 0; level < 15; ++level) doubling.push_back(bytes({0xA2, level + 1, level + 1}));
    doubling.push_back(bytes({0x10, 7}));
    // One text of 3,000 characters named 2,000 times: 6 MB of text from 5 KB.
    auto repeated = [](std::size_t times, std::size_t length) {
        // 0x11 announces a count of two bytes, high byte first: 2000 is written as 7 and 208. The
        // text below uses the same form, and each reference in the array names it as object 1.
        std::string array = bytes({0xAF, 0x11, static_cast<int>(times >> 8), static_cast<int>(times & 0xFF)});
        array.append(times, '\x01');
        std::string text = bytes({0x5F, 0x11, static_cast<int>(length >> 8), static_cast<int>(length & 0xFF)});
        text.append(length, 'x');
        return binaryPropertyList({array, text});
    };
    // The two strain different limits. The second has just 2001 nodes, so counting nodes would not
    // stop it; the amount of text has to be counted as well.
    for (const Data& bomb : {binaryPropertyList(doubling), repeated(2000, 3000)}) {
        auto r = PropertyListSerialization::propertyList(bomb);
        ASSERT_FALSE(r.ok()) << bomb.count() << " bytes";
        EXPECT_EQ(r.error()->code(), 3840);
    }
    // A text repeated through one shared object within the budget reads.
    auto fine = PropertyListSerialization::propertyList(repeated(100, 1000));
    ASSERT_TRUE(fine.ok()) << fine.error()->localizedDescription();
    EXPECT_EQ(fine.value().count(), 100u);
    EXPECT_EQ(fine.value()[99], Value(std::string(1000, 'x')));
}

TEST(PropertyListReading, ADictionaryOfManyKeysReadsInLinearTime) {
    std::string xml = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>";
    // No time is measured. A reader that compared each new key with all earlier ones would need
    // about 20 billion comparisons here, and the test would seem to hang.
    constexpr int kKeys = 200000;
    for (int i = 0; i < kKeys; ++i)
        xml += "<key>k" + std::to_string(i) + "</key><integer>" + std::to_string(i) + "</integer>";
    xml += "<key>k0</key><integer>-1</integer></dict></plist>";  // a later duplicate replaces in place
    auto r = PropertyListSerialization::propertyList(Data(xml));
    ASSERT_TRUE(r.ok()) << r.error()->localizedDescription();
    const auto& dict = *r.value().asDictionary();
    // The repeated k0 adds no entry: the size stays at 200,000 and the key keeps its first
    // position with the later value -1.
    ASSERT_EQ(dict.size(), std::size_t{kKeys});
    EXPECT_EQ(dict.entryAt(0).key, "k0");
    EXPECT_EQ(dict.entryAt(0).value, Value(-1));
    EXPECT_EQ(dict.entryAt(kKeys - 1).value, Value(kKeys - 1));
}

TEST(PropertyListXML, DatesOutsideTheYearsOneTo9999AreAWriteError) {
    // The first two lie after the last second of 9999, which is 252423993599, and the others
    // before the start of year 1 at -63113904000. The magnitude of -1e300 does not even fit a
    // 64-bit integer, so the range has to be checked before any conversion.
    for (double t : {3e11, 1e17, -7e10, -1e300}) {
        auto xml = PropertyListSerialization::data(Value(Date(t)), PropertyListFormat::xml);
        ASSERT_FALSE(xml.ok()) << t;
        EXPECT_EQ(xml.error()->code(), 3852);
        // Validity depends on the format asked for: the same date is accepted in binary below.
        EXPECT_FALSE(PropertyListSerialization::isValidPropertyList(Value(Date(t)), PropertyListFormat::xml));
        // The binary form holds any finite date exactly.
        auto binary = PropertyListSerialization::data(Value(Date(t)), PropertyListFormat::binary);
        ASSERT_TRUE(binary.ok());
        EXPECT_EQ(PropertyListSerialization::propertyList(binary.value()).value(), Value(Date(t)));
    }
    // A date that no format can write back does not read either.
    for (double t : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        // Built by hand because the file has to hold a date that cannot be written: the date
        // marker, then the eight bytes of the double.
        std::string object = bytes({0x33});
        std::uint64_t bits;
        std::memcpy(&bits, &t, sizeof bits);
        // The format wants the high byte first, so the bits are taken from the top down, whatever
        // the byte order of the machine.
        for (int i = 7; i >= 0; --i) object.push_back(static_cast<char>(bits >> (8 * i)));
        EXPECT_FALSE(PropertyListSerialization::propertyList(binaryPropertyList({object})).ok()) << t;
    }
    // Both ends of the range are themselves valid and must survive the text form exactly.
    for (double t : {-63113904000.0, 252423993599.0}) {  // 0001-01-01 and 9999-12-31T23:59:59
        auto xml = PropertyListSerialization::data(Value(Date(t)), PropertyListFormat::xml);
        ASSERT_TRUE(xml.ok()) << t;
        auto back = PropertyListSerialization::propertyList(xml.value());
        ASSERT_TRUE(back.ok()) << xml.value().view();
        EXPECT_EQ(back.value(), Value(Date(t))) << xml.value().view();
    }
}

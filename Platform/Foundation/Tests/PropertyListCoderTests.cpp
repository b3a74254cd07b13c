/*
 * Encodes a struct to a property list and decodes it again in binary and XML form, then checks the
 * errors for data that does not fit. The codingFields tuple of Settings serves both directions by
 * pairing each key with a member. Decoding failures arrive as a DecodingError that carries a kind
 * and a path, even when the bytes themselves cannot be parsed.
 */
#include <gtest/gtest.h>

#include "Platform/Foundation/PropertyListDecoder.hpp"
#include "Platform/Foundation/PropertyListEncoder.hpp"

using namespace foundation;

namespace {

struct Settings {
    Date savedAt;
    Data token;
    std::optional<std::string> nickname;
    std::optional<std::int32_t> badge;
    std::map<std::string, std::vector<double>> ranges;
    // fieldWritingNull makes an empty nickname appear in the output as the text "$null", which
    // decoding turns back into nullopt.
    static constexpr auto codingFields() {
        return std::tuple{field("savedAt", &Settings::savedAt), field("token", &Settings::token),
                          fieldWritingNull("nickname", &Settings::nickname), field("badge", &Settings::badge),
                          field("ranges", &Settings::ranges)};
    }
};

}  // namespace

TEST(PropertyListCoding, DatesAndDataStayNativeAndNilIsWrittenAsNullText) {
    Settings s{Date(725857445.123457), Data({0, 255}), std::nullopt, 3, {{"price", {1.5, 2.0}}}};
    PropertyListEncoder encoder;
    // The tree is the value before it becomes bytes, so the kinds can be seen directly.
    auto tree = encoder.encodeToTree(EncodableRef(s));
    ASSERT_TRUE(tree.ok());
    EXPECT_EQ(tree.value()["savedAt"].kind(), Value::Kind::date);
    EXPECT_EQ(tree.value()["token"].kind(), Value::Kind::data);
    EXPECT_EQ(tree.value()["nickname"], Value("$null"));

    for (auto format : {PropertyListFormat::binary, PropertyListFormat::xml}) {
        encoder.outputFormat = format;
        auto data = encoder.encode(s);
        ASSERT_TRUE(data.ok());
        // The decoder is not told the format; it reports here the one it found in the data.
        PropertyListFormat read{};
        auto back = PropertyListDecoder().decode<Settings>(data.value(), &read);
        ASSERT_TRUE(back.ok()) << describeCodingError(*back.error());
        EXPECT_EQ(read, format);
        EXPECT_EQ(back->nickname, std::nullopt);
        EXPECT_EQ(back->badge, 3);
        EXPECT_EQ(back->token, s.token);
        EXPECT_EQ(back->ranges, s.ranges);
        // Binary keeps the fraction of 725857445.123457, while XML dates have whole seconds and
        // give 725857445.
        EXPECT_EQ(back->savedAt, format == PropertyListFormat::binary ? s.savedAt : Date(725857445));
    }
}

TEST(PropertyListCoding, ErrorsNameTheFormatAndThePath) {
    // 4294967296 is 2^32 and Int32 ends at 2147483647. The other keys hold fitting values and the
    // absent nickname is optional, so badge alone can fail.
    auto data = PropertyListSerialization::data(
        Value::Dictionary{
            {"savedAt", Date(0)}, {"token", Data()}, {"badge", 4294967296}, {"ranges", Value::Dictionary{}}},
        PropertyListFormat::binary);
    auto r = PropertyListDecoder().decode<Settings>(data.value());
    ASSERT_FALSE(r.ok());
    auto* e = r.errorAs<DecodingError>();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->description(),
              "dataCorrupted at $.badge: Parsed property list number <4294967296> does not fit in Int32.");

    // A number where a date belongs. The token and ranges keys are absent too, but the wrong kind
    // of savedAt is what gets reported.
    auto wrongKind = PropertyListSerialization::data(Value::Dictionary{{"savedAt", 5}}, PropertyListFormat::binary);
    auto mismatch = PropertyListDecoder().decode<Settings>(wrongKind.value());
    ASSERT_NE(mismatch.errorAs<DecodingError>(), nullptr);
    EXPECT_EQ(mismatch.errorAs<DecodingError>()->kind(), DecodingError::Kind::typeMismatch);

    // The binary header is right and the rest is not, so the failure comes from parsing and is
    // still delivered as a DecodingError.
    auto garbage = PropertyListDecoder().decode<Settings>(Data("bplist00 broken"));
    ASSERT_NE(garbage.errorAs<DecodingError>(), nullptr);
    EXPECT_EQ(garbage.errorAs<DecodingError>()->debugDescription(), "The given data was not a valid property list.");
}

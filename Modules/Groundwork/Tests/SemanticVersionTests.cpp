// Key-path comparators and the semantic version: parsing, text form, order,
// increments and coding as one text value.

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "Modules/Groundwork/Sources/ComaprableByComparator.hpp"
#include "Modules/Groundwork/Sources/JSONDecoder+Extensions.hpp"
#include "Modules/Groundwork/Sources/JSONEncoder+Extensions.hpp"
#include "Modules/Groundwork/Sources/SemanticVersion.hpp"
#include "Modules/Groundwork/Sources/SimpleError.hpp"

using namespace groundwork;

namespace {

// Three properties, compared a, then b, then c.
struct Triple {
    int a = 0;
    int b = 0;
    int c = 0;
};

}  // namespace

TEST(KeyPathComparator, ChainsCompareLexicographicallyFromTheInnermostKey) {
    // The innermost key, a, decides first, then b, and the outermost, c, only when both agree.
    constexpr ChainedKeyPathComparator comparator{
        &Triple::c, ChainedKeyPathComparator{&Triple::b, SingleKeyPathComparator{&Triple::a}}};
    // a ties at 1 and b decides with 2 < 10, so the larger c on the left does not count.
    EXPECT_TRUE(comparator.areInAscendingOrder({1, 2, 3}, {1, 10, 0}));
    EXPECT_FALSE(comparator.areInAscendingOrder({2, 0, 0}, {1, 9, 9}));
    EXPECT_TRUE(comparator.areEqual({1, 2, 3}, {1, 2, 3}));
    // The order is strict: equal values are not ascending.
    EXPECT_FALSE(comparator.areInAscendingOrder({1, 2, 3}, {1, 2, 3}));
    EXPECT_TRUE(comparator.areInAscendingOrder({1, 2, 3}, {1, 2, 4}));
    // The parent's verdict of unequal stands even when the own keys agree.
    EXPECT_FALSE(comparator.areEqual({1, 2, 3}, {0, 2, 3}));
    // b is left out of this chain. c agrees at 5, but the parent finds 1 and 2 unequal, and that
    // settles it.
    constexpr ChainedKeyPathComparator onlyC{&Triple::c, SingleKeyPathComparator{&Triple::a}};
    EXPECT_FALSE(onlyC.areEqual({1, 0, 5}, {2, 0, 5}));
}

TEST(SemanticVersion, ParsesTheNumericPiecesOfAText) {
    struct Case {
        const char* text;
        std::int64_t major, minor, patch;
    };
    // The text is split at the dots, and a piece that is not wholly a number is dropped, not read
    // in part. "3-beta" therefore leaves 1.2.0, and in "1. 2.3" the piece with the space vanishes,
    // so the 3 moves up to minor. Missing components become 0. In the last case the second number
    // is one above the 64-bit maximum and is dropped like any other bad piece, which makes the
    // final 1 the minor.
    for (const auto& c : std::vector<Case>{{"1.2.3", 1, 2, 3},
                                           {"2", 2, 0, 0},
                                           {"1.2", 1, 2, 0},
                                           {"1..2", 1, 2, 0},
                                           {".1.2.", 1, 2, 0},
                                           {"1.2.3-beta", 1, 2, 0},
                                           {"x1.2", 2, 0, 0},
                                           {"-1.0", -1, 0, 0},
                                           {"+3", 3, 0, 0},
                                           {"1. 2.3", 1, 3, 0},
                                           {"9223372036854775807.9223372036854775808.1", 9223372036854775807, 1, 0}}) {
        auto version = SemanticVersion::create(c.text);
        ASSERT_TRUE(version) << c.text;
        EXPECT_EQ(version.value(), SemanticVersion(c.major, c.minor, c.patch)) << c.text;
    }
}

TEST(SemanticVersion, RefusesTextsWithNoneOrMoreThanThreeNumbers) {
    // Only the first text has too many numbers. The others have none: empty pieces, signs without
    // digits, and "1 ", which its trailing space disqualifies.
    for (const char* text : {"1.2.3.4", "abc", "", "...", "+.-", "1 .x"}) {
        auto version = SemanticVersion::create(text);
        ASSERT_FALSE(version) << text;
        ASSERT_NE(version.errorAs<SimpleError>(), nullptr);
        EXPECT_EQ(version.error()->localizedDescription(),
                  "Invalid semantic version string \"" + std::string(text) + "\".");
    }
    EXPECT_FALSE(SemanticVersion::fromRawValue("x.y"));
    // The raw value is built from the three numbers, not kept from the input, so "4.5" comes back
    // with its patch written out.
    EXPECT_EQ(SemanticVersion::fromRawValue("4.5")->rawValue(), "4.5.0");
}

TEST(SemanticVersion, PrintsItsNumbersWithSigns) {
    EXPECT_EQ(SemanticVersion(1, 2, 3).stringRepresentation(), "1.2.3");
    EXPECT_EQ(SemanticVersion::create("-1.0").value().description(), "-1.0.0");
    EXPECT_EQ(("10.0.1"_semver).rawValue(), "10.0.1");
    // A character literal works as well as a string and gives the major number alone.
    EXPECT_EQ(('7'_semver), SemanticVersion(7, 0, 0));
}

TEST(SemanticVersion, OrdersNumericallyByMajorMinorAndPatch) {
    SemanticVersion v123(1, 2, 3);
    // Compared as numbers, 2 is below 10; compared as text, "10" would come first.
    EXPECT_LT(v123, SemanticVersion(1, 10, 0));
    EXPECT_GT(SemanticVersion(2, 0, 0), SemanticVersion(1, 99, 99));
    EXPECT_EQ(v123, SemanticVersion(1, 2, 3));
    // Neither direction may hold for equal versions, as sorting and ordered containers require a
    // strict order.
    EXPECT_FALSE(v123 < SemanticVersion(1, 2, 3));
    EXPECT_FALSE(SemanticVersion(1, 2, 3) < v123);
    EXPECT_LE(v123, SemanticVersion(1, 2, 3));
    EXPECT_GE(SemanticVersion(1, 2, 4), v123);
    EXPECT_NE(v123, SemanticVersion(1, 2, 4));
    // A negative major puts the version below 0.0.0 whatever its minor and patch are.
    EXPECT_LT(SemanticVersion(-1, 5, 5), SemanticVersion(0, 0, 0));
}

TEST(SemanticVersion, IncrementsResetTheLowerComponents) {
    SemanticVersion v(1, 2, 3);
    using I = SemanticVersion::IncrementType;
    // Each increment starts from the same 1.2.3, because the result is a new value and v stays as
    // it was.
    EXPECT_EQ(v.incremented(I::major).value(), SemanticVersion(2, 0, 0));
    EXPECT_EQ(v.incremented(I::minor).value(), SemanticVersion(1, 3, 0));
    EXPECT_EQ(v.incremented(I::patch).value(), SemanticVersion(1, 2, 4));
    constexpr auto largest = std::numeric_limits<std::int64_t>::max();
    // Adding one to the largest patch would overflow a signed integer, so the increment returns an
    // error in place of a version.
    auto refused = SemanticVersion(1, 2, largest).incremented(I::patch);
    ASSERT_FALSE(refused) << "no overflow into a negative patch";
    EXPECT_NE(refused.errorAs<SimpleError>(), nullptr);
    // A full patch does not block this increment, since the patch is reset to 0 and not added to.
    EXPECT_EQ(SemanticVersion(1, 2, largest).incremented(I::minor).value(), SemanticVersion(1, 3, 0));
}

TEST(SemanticVersion, CodesAsOneTextValue) {
    auto json = sharedJSONEncoder().encode(SemanticVersion(1, 2, 3));
    ASSERT_TRUE(json);
    EXPECT_EQ(json.value().toString(), "\"1.2.3\"");
    EXPECT_EQ(sharedJSONDecoder().decode<SemanticVersion>("\"4.5\"").value(), SemanticVersion(4, 5, 0));

    // The two failures differ in kind. JSON that is not a text gives the decoder's own error,
    // while a text that is no version keeps the message of the version parser.
    auto notText = sharedJSONDecoder().decode<SemanticVersion>("{\"major\":1}");
    ASSERT_FALSE(notText);
    EXPECT_NE(notText.errorAs<foundation::DecodingError>(), nullptr);
    auto badText = sharedJSONDecoder().decode<SemanticVersion>("\"1.2.3.4\"");
    ASSERT_FALSE(badText);
    EXPECT_EQ(badText.error()->localizedDescription(), "Invalid semantic version string \"1.2.3.4\".");
}

TEST(SemanticVersionDeathTest, ALiteralThatDoesNotParseStopsTheProgram) {
    // A literal has no way to return an error, so a bad one ends the process. The death test runs
    // the call in a child process and matches the message on its standard error.
    EXPECT_DEATH(semanticVersionFromLiteral("abc"), "Invalid semantic version string");
}

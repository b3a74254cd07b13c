/*
 * Checks time zone lookup by name and by offset, localized zone names, and the choice of the
 * current zone. The offset and daylight saving checks use two fixed instants, one in January and
 * one in July, so the results don't depend on the day of the run. The last test changes
 * process-wide state, first the TZ override and then the explicitly set zone, so the order of its
 * steps matters.
 */
#include <gtest/gtest.h>

#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/TimeZone.hpp"

using namespace foundation;

namespace {
constexpr Date winter = Date::withTimeIntervalSince1970(1705320000);  // 2024-01-15T12:00:00Z
constexpr Date summer = Date::withTimeIntervalSince1970(1719835200);  // 2024-07-01T12:00:00Z
}  // namespace

TEST(TimeZone, NamedZoneHasItsOffsetsAndDaylightSaving) {
    auto zurich = TimeZone::create("Europe/Zurich");
    ASSERT_TRUE(zurich);
    EXPECT_EQ(zurich->identifier(), "Europe/Zurich");
    EXPECT_EQ(zurich->secondsFromGMT(winter), 3600);
    EXPECT_EQ(zurich->secondsFromGMT(summer), 7200);
    EXPECT_FALSE(zurich->isDaylightSavingTime(winter));
    EXPECT_TRUE(zurich->isDaylightSavingTime(summer));
    // The daylight saving part alone is 3600: the summer offset of 7200 less the standard 3600
    // seen in winter.
    EXPECT_EQ(zurich->daylightSavingTimeOffset(summer), 3600);

    auto tokyo = TimeZone::create("Asia/Tokyo");
    ASSERT_TRUE(tokyo);
    EXPECT_EQ(tokyo->secondsFromGMT(summer), 9 * 3600);
    EXPECT_FALSE(tokyo->isDaylightSavingTime(summer));
}

TEST(TimeZone, UnknownIdentifiersAndOffsetsOutOfRangeGiveNothing) {
    EXPECT_FALSE(TimeZone::create("Mars/Olympus_Mons"));
    EXPECT_FALSE(TimeZone::create(""));
    // 19 hours is 68400 seconds, beyond the offsets accepted, so the result is empty and not
    // clamped to a limit.
    EXPECT_FALSE(TimeZone::withSecondsFromGMT(19 * 3600));

    auto plusOne = TimeZone::withSecondsFromGMT(3600);
    ASSERT_TRUE(plusOne);
    EXPECT_EQ(plusOne->identifier(), "GMT+0100");
    EXPECT_EQ(plusOne->secondsFromGMT(summer), 3600);
    // -5400 seconds is one and a half hours west of GMT, so a negative offset that isn't a whole
    // hour must survive unchanged.
    auto minusHalf = TimeZone::withSecondsFromGMT(-5400);
    ASSERT_TRUE(minusHalf);
    EXPECT_EQ(minusHalf->secondsFromGMT(winter), -5400);
    EXPECT_EQ(TimeZone::withSecondsFromGMT(0), TimeZone::gmt());
}

TEST(TimeZone, NamesInTheLocalesLanguage) {
    auto zurich = *TimeZone::create("Europe/Zurich");
    EXPECT_EQ(zurich.localizedName(TimeZone::NameStyle::daylightSaving, Locale("en_US")),
              "Central European Summer Time");
    EXPECT_EQ(zurich.localizedName(TimeZone::NameStyle::standard, Locale("de_CH")), "Mitteleuropäische Normalzeit");
    EXPECT_EQ(zurich.localizedName(TimeZone::NameStyle::daylightSaving, Locale("de_CH")),
              "Mitteleuropäische Sommerzeit");
    EXPECT_TRUE(zurich.abbreviation(summer).has_value());
}

TEST(TimeZone, DeviceZoneFollowsTZUntilSet) {
    auto& info = ProcessInfo::processInfo();
    // Pairs of TZ value and expected identifier. A leading colon and a zoneinfo directory prefix
    // are both stripped; nullptr marks a value that names no zone.
    const std::pair<const char*, const char*> cases[] = {
        {"Europe/Zurich", "Europe/Zurich"},
        {":America/New_York", "America/New_York"},
        {"/usr/share/zoneinfo/Asia/Tokyo", "Asia/Tokyo"},
        {"Not/A_Zone", nullptr},
    };
    for (const auto& [tz, expected] : cases) {
        SCOPED_TRACE(tz);
        info.setEnvironmentOverride("TZ", tz);
        auto current = TimeZone::current();
        if (expected) {
            EXPECT_EQ(current.identifier(), expected);
        } else {
            EXPECT_FALSE(current.identifier().empty()) << "an unknown TZ falls back to the host or GMT";
        }
    }
    // An explicitly set zone wins over TZ, even when TZ changes afterwards.
    TimeZone::setCurrent(TimeZone::create("Asia/Tokyo"));
    info.setEnvironmentOverride("TZ", "Europe/Zurich");
    EXPECT_EQ(TimeZone::current().identifier(), "Asia/Tokyo");
    // Setting nullopt drops the explicit zone, and the override made just before shows through
    // again.
    TimeZone::setCurrent(std::nullopt);
    EXPECT_EQ(TimeZone::current().identifier(), "Europe/Zurich");
}

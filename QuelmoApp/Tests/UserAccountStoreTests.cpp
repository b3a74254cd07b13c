#include <gtest/gtest.h>

#include "Platform/Foundation/TimeZone.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "QuelmoApp/Classes/Core/UserAccountStore.hpp"
#include "TestSupport/Harness.hpp"

using foundation::Date;
using foundation::TimeZone;
using foundation::UserDefaults;
using foundation::Value;
using quelmoapp::UserAccountStore;

TEST(UserAccountStore, FirstStartIsFixedAndStoredByTheFirstRead) {
    auto& clock = quelmo::test::useManualClock();
    UserAccountStore store;
    const Date first = store.timeFirstStart();
    EXPECT_EQ(first, Date::now());
    EXPECT_EQ(store.userDefaults()->doubleForKey("timeFirstStart"), first.timeIntervalSince1970());
    clock.advance(60);
    EXPECT_EQ(UserAccountStore().timeFirstStart(), first);
}

TEST(UserAccountStore, LaunchTimesReadAsLocalNowUntilStoredAndZeroCountsAsNothing) {
    quelmo::test::useManualClock();
    auto zone = TimeZone::create("Etc/GMT-2");  // two hours east of GMT all year
    ASSERT_TRUE(zone);
    TimeZone::setCurrent(zone);
    UserAccountStore store;
    const double plainNow = Date::now().timeIntervalSince1970();
    EXPECT_EQ(store.epochTimeIntervalSinceLaunch(), plainNow + 7200);
    EXPECT_EQ(store.epochTimeIntervalAtLastLaunch(), plainNow + 7200);
    EXPECT_TRUE(store.userDefaults()->objectForKey("epochTimeIntervalSinceLaunch").isNull());

    store.setEpochTimeIntervalSinceLaunch(0.0);
    EXPECT_EQ(store.epochTimeIntervalSinceLaunch(), plainNow + 7200);
    store.setEpochTimeIntervalAtLastLaunch(1234.5);
    EXPECT_EQ(store.epochTimeIntervalAtLastLaunch(), 1234.5);
}

TEST(UserAccountStore, TypedReadsAndAbsentWrites) {
    UserAccountStore store;
    UserAccountStore other;
    EXPECT_FALSE(store.hasEverFavourited());
    EXPECT_EQ(store.favouritedItemsCount(), 0);
    EXPECT_FALSE(store.visitorId());

    // A text where a date belongs reads as absent.
    store.userDefaults()->setObject(Value("yesterday"), "backgroundedTime");
    EXPECT_FALSE(store.backgroundedTime());
    store.setBackgroundedTime(Date(1000));
    EXPECT_EQ(other.backgroundedTime(), Date(1000));

    store.setLastMigratedVersion("5.2.0");
    EXPECT_EQ(other.lastMigratedVersion(), "5.2.0");
    store.setLastMigratedVersion(std::nullopt);
    EXPECT_TRUE(store.userDefaults()->objectForKey("lastMigratedVersion").isNull());
    EXPECT_FALSE(other.lastMigratedVersion());

    store.setFavouritedItemsCount(store.favouritedItemsCount() + 1);
    store.setWasFavouritesFooterViewNudgeWasShown(true);
    EXPECT_EQ(other.favouritedItemsCount(), 1);
    EXPECT_TRUE(other.wasFavouritesFooterViewNudgeWasShown());
    EXPECT_TRUE(UserDefaults::standardUserDefaults()->boolForKey("wasFavouritesFooterViewNudgeWasShown"));
}

/*
 * Checks the values the shared manager starts with, then that both setters take effect.
 */
#include <gtest/gtest.h>

#include "Platform/AdSupport/ASIdentifierManager.hpp"

using namespace adsupport;

TEST(ASIdentifierManager, StartsLimitedWithTheZeroIdentifierUntilSet) {
    // The manager is shared by the whole process, so the starting values are seen only if nothing
    // has set it before.
    auto& manager = ASIdentifierManager::sharedManager();
    EXPECT_EQ(manager.advertisingIdentifier().uuidString(), "00000000-0000-0000-0000-000000000000");
    EXPECT_FALSE(manager.isAdvertisingTrackingEnabled());

    auto id = foundation::UUID::create("E621E1F8-C36C-495A-93FC-0C247A3E6E5F").value();
    manager.setAdvertisingIdentifier(id);
    manager.setAdvertisingTrackingEnabled(true);
    EXPECT_EQ(manager.advertisingIdentifier(), id);
    EXPECT_TRUE(manager.isAdvertisingTrackingEnabled());
}

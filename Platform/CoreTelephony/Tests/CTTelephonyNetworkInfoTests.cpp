#include <gtest/gtest.h>

#include "Platform/CoreTelephony/CTTelephonyNetworkInfo.hpp"

using namespace coretelephony;

TEST(CTTelephonyNetworkInfo, DeviceWithoutCellularServiceAnswersNothing) {
    CTTelephonyNetworkInfo info;
    EXPECT_FALSE(info.serviceSubscriberCellularProviders());
    EXPECT_FALSE(info.serviceCurrentRadioAccessTechnology());
    EXPECT_FALSE(info.subscriberCellularProvider());
    EXPECT_FALSE(info.currentRadioAccessTechnology());

    CTTelephonyNetworkInfo::setCellularServices(std::map<std::string, CTCellularService>{});
    EXPECT_FALSE(info.serviceSubscriberCellularProviders()) << "an empty list is no cellular service";
}

TEST(CTTelephonyNetworkInfo, SubscriptionsGiveProvidersAndAttachedTechnologies) {
    CTCarrier swiss{"Swiss Mobile", "228", "01", "ch", true};
    CTCarrier travel{"Travel SIM", std::nullopt, std::nullopt, std::nullopt, false};
    CTTelephonyNetworkInfo::setCellularServices(std::map<std::string, CTCellularService>{
        {"0000000100000001", {swiss, std::string(CTRadioAccessTechnologyLTE)}},
        {"0000000100000002", {travel, std::nullopt}},
    });

    CTTelephonyNetworkInfo info;
    auto providers = info.serviceSubscriberCellularProviders();
    ASSERT_TRUE(providers);
    EXPECT_EQ(providers->size(), 2u);
    EXPECT_EQ(providers->at("0000000100000002"), travel);

    auto technologies = info.serviceCurrentRadioAccessTechnology();
    ASSERT_TRUE(technologies);
    EXPECT_EQ(*technologies, (std::map<std::string, std::string>{{"0000000100000001", "CTRadioAccessTechnologyLTE"}}))
        << "a subscription that is not attached has no technology entry";

    EXPECT_EQ(info.subscriberCellularProvider(), swiss);
    EXPECT_EQ(info.currentRadioAccessTechnology(), "CTRadioAccessTechnologyLTE");
}

/*
 * Checks that the machine's network addresses can be listed and that a test can put its own list
 * in their place and later remove it.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Platform/Foundation/InterfaceAddresses.hpp"

using namespace foundation;

TEST(InterfaceAddresses, SystemListHasTheLoopbackAddress) {
    auto list = InterfaceAddress::system();
    ASSERT_TRUE(list);
    EXPECT_TRUE(std::any_of(list->begin(), list->end(),
                            [](const InterfaceAddress& a) { return a.isLoopback && a.ipv4Address == "127.0.0.1"; }));
}

TEST(InterfaceAddresses, OverrideReplacesAndRestoresTheList) {
    std::vector<InterfaceAddress> wifi{{"en0", "192.168.1.20", true, false}};
    InterfaceAddress::setOverride(std::optional<std::vector<InterfaceAddress>>(wifi));
    EXPECT_EQ(InterfaceAddress::current(), wifi);

    // The outer optional is set and the inner one empty, which means the override is a failed
    // read.
    InterfaceAddress::setOverride(std::optional<std::vector<InterfaceAddress>>(std::nullopt));
    EXPECT_FALSE(InterfaceAddress::current()) << "a list that cannot be read";

    // A bare nullopt empties the outer optional instead, so the system's list is used again.
    InterfaceAddress::setOverride(std::nullopt);
    EXPECT_EQ(InterfaceAddress::current(), InterfaceAddress::system());
}

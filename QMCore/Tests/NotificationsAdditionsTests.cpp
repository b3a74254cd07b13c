#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/NotificationCenter.hpp"
#include "QMCore/Categories/Notifications+Additions.hpp"

namespace {

struct EntryChanged {
    std::string listingId;
    bool hasUserInfo = false;
};

qmcore::QMCNotificationDescriptor<EntryChanged> entryChanged() {
    return {"QMANotificationWatchlistEntryChanged", [](const foundation::Notification& notification) {
                const auto* id = notification.userInfoValue<std::string>("id");
                return EntryChanged{id ? *id : "", notification.userInfo.has_value()};
            }};
}

foundation::NotificationUserInfo withId(const std::string& id) { return {{"id", std::any(id)}}; }

}  // namespace

TEST(TypedNotifications, ObserversReceiveTheConvertedPayloadOfTheirNameOnly) {
    auto center = foundation::NotificationCenter::create();
    const auto kEntryChanged = entryChanged();
    std::vector<std::string> first;
    std::vector<EntryChanged> second;
    auto firstToken = qmcore::addObserver<EntryChanged>(
        center, kEntryChanged, [&first](EntryChanged payload) { first.push_back(payload.listingId); });
    auto secondToken = qmcore::addObserver<EntryChanged>(
        center, kEntryChanged, [&second](EntryChanged payload) { second.push_back(payload); });
    EXPECT_NE(firstToken->token(), secondToken->token());
    EXPECT_EQ(firstToken->center(), center);

    auto sender = std::make_shared<int>(1);
    center->post(kEntryChanged.name, sender, withId("42"));
    center->post("SomethingElse", nullptr, withId("7"));
    center->post(kEntryChanged.name);

    EXPECT_EQ(first, (std::vector<std::string>{"42", ""}));
    ASSERT_EQ(second.size(), 2u);
    EXPECT_TRUE(second[0].hasUserInfo);
    EXPECT_FALSE(second[1].hasUserInfo) << "a post without user info still reaches the converter";
}

TEST(TypedNotifications, ReleasingTheTokenEndsTheObservation) {
    auto center = foundation::NotificationCenter::create();
    const auto kEntryChanged = entryChanged();
    int calls = 0;
    auto token = qmcore::addObserver<EntryChanged>(center, kEntryChanged, [&calls](EntryChanged) { ++calls; });
    center->post(kEntryChanged.name, nullptr, withId("1"));
    EXPECT_EQ(calls, 1);
    token.reset();
    center->post(kEntryChanged.name, nullptr, withId("2"));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(center->observerCount(), 0u);

    (void)qmcore::addObserver<EntryChanged>(center, kEntryChanged, [&calls](EntryChanged) { ++calls; });
    center->post(kEntryChanged.name, nullptr, withId("3"));
    EXPECT_EQ(calls, 1) << "a token dropped at once is never called";
}

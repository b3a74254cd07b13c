// Reachability targets over the settable flag source: creation, flags, and
// change callbacks performed on the run loop a target is scheduled on.

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <thread>
#include <vector>

#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Foundation/Thread.hpp"
#include "Platform/SystemConfiguration/SCNetworkReachability.hpp"

using namespace systemconfiguration;

namespace {

// The port stays zero from value-initialisation. inet_pton stores the address in network byte
// order, and its result is not checked, so pass valid dotted text.
sockaddr_in ipv4(const char* text) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, text, &address.sin_addr);
    return address;
}

// Shared between a test and the callback. The flag starts true and is only ever ANDed, so one call
// off the main thread keeps it false; with no calls it stays true, so check the recorded flags as
// well.
struct Heard {
    std::vector<SCNetworkReachabilityFlags> flags;
    bool onMainThread = true;
};

// The info pointer is the object given in the context, with its type erased. The static cast holds
// only for targets whose context carries a Heard.
void record(const SCNetworkReachabilityRef&, SCNetworkReachabilityFlags flags, const std::shared_ptr<void>& info) {
    auto heard = std::static_pointer_cast<Heard>(info);
    heard->flags.push_back(flags);
    heard->onMainThread = heard->onMainThread && foundation::Thread::isMainThread();
}

// The caller must keep its own reference to the Heard for as long as it expects callbacks. The
// checks are EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
SCNetworkReachabilityRef scheduledTarget(const std::shared_ptr<Heard>& heard) {
    auto target = SCNetworkReachabilityCreateWithName("api.example.test");
    SCNetworkReachabilityContext context{heard};
    EXPECT_TRUE(SCNetworkReachabilitySetCallback(target, record, &context));
    EXPECT_TRUE(SCNetworkReachabilityScheduleWithRunLoop(target, foundation::RunLoop::main(), kCFRunLoopDefaultMode));
    return target;
}

}  // namespace

TEST(SCNetworkReachability, TargetsAreReachableByDefaultAndRefuseBadInput) {
    auto byName = SCNetworkReachabilityCreateWithName("api.example.test");
    auto byAddress = SCNetworkReachabilityCreateWithAddress(ipv4("169.254.0.0"));
    ASSERT_TRUE(byName);
    ASSERT_TRUE(byAddress);
    EXPECT_EQ(byName->hostName(), "api.example.test");
    // The address is compared in host order: 169 is 0xA9 and 254 is 0xFE, which gives 0xA9FE0000.
    EXPECT_EQ(byAddress->address(), 0xA9FE0000u);

    // 99 is neither expected answer, so the comparison proves that the call wrote the flags.
    SCNetworkReachabilityFlags flags = 99;
    EXPECT_TRUE(SCNetworkReachabilityGetFlags(byName, flags));
    EXPECT_EQ(flags, kSCNetworkReachabilityFlagsReachable);
    EXPECT_TRUE(SCNetworkReachabilityGetFlags(byAddress, flags));
    EXPECT_EQ(flags, kSCNetworkReachabilityFlagsReachable);

    EXPECT_FALSE(SCNetworkReachabilityCreateWithName(""));
    sockaddr_in wrongFamily = ipv4("10.0.0.1");
    wrongFamily.sin_family = AF_INET6;
    EXPECT_FALSE(SCNetworkReachabilityCreateWithAddress(wrongFamily));
    // The flags still hold the reachable value from the call above, so reading zero afterwards
    // shows that a failed query clears them.
    EXPECT_FALSE(SCNetworkReachabilityGetFlags(nullptr, flags));
    EXPECT_EQ(flags, 0u);
}

TEST(SCNetworkReachability, TheSourceDecidesPerTargetAndMayFailToAnswer) {
    SCNetworkReachabilitySetFlagsSource([](const SCNetworkReachability& target) -> std::optional<std::uint32_t> {
        if (target.kind() == SCNetworkReachability::Kind::address) return std::nullopt;
        return kSCNetworkReachabilityFlagsReachable | kSCNetworkReachabilityFlagsIsWWAN;
    });
    SCNetworkReachabilityFlags flags = 99;
    EXPECT_TRUE(SCNetworkReachabilityGetFlags(SCNetworkReachabilityCreateWithName("a.test"), flags));
    EXPECT_EQ(flags, kSCNetworkReachabilityFlagsReachable | kSCNetworkReachabilityFlagsIsWWAN);
    EXPECT_FALSE(SCNetworkReachabilityGetFlags(SCNetworkReachabilityCreateWithAddress(ipv4("0.0.0.0")), flags));
    EXPECT_EQ(flags, 0u);

    // The source is set without naming a target, so it is put back here to keep it from answering
    // in later tests.
    SCNetworkReachabilitySetFlagsSource(nullptr);
    EXPECT_TRUE(SCNetworkReachabilityGetFlags(SCNetworkReachabilityCreateWithName("a.test"), flags));
    EXPECT_EQ(flags, kSCNetworkReachabilityFlagsReachable);
}

TEST(SCNetworkReachability, ChangesReachTheCallbackOnItsRunLoopOnlyWhenTheFlagsDiffer) {
    auto heard = std::make_shared<Heard>();
    auto target = scheduledTarget(heard);

    // Joining first means the change has fully happened before the emptiness check, while the main
    // run loop has not yet been run.
    std::thread([] { SCNetworkReachabilitySetFlags(0); }).join();
    EXPECT_TRUE(heard->flags.empty()) << "the callback runs on the run loop, not on the changing thread";
    foundation::RunLoop::main().runUntil([&] { return !heard->flags.empty(); });
    ASSERT_EQ(heard->flags, std::vector<SCNetworkReachabilityFlags>{0});
    EXPECT_TRUE(heard->onMainThread);

    // One entry is already recorded, so waiting for three means two more. Reporting the unchanged
    // set would add an extra 0 before the reachable flags and fail the comparison.
    SCNetworkReachabilitySetFlags(0);             // unchanged
    SCNetworkReachabilitySetFlags(std::nullopt);  // unreadable reads as no flags, but it is a change
    SCNetworkReachabilitySetFlags(kSCNetworkReachabilityFlagsReachable);
    foundation::RunLoop::main().runUntil([&] { return heard->flags.size() == 3; });
    EXPECT_EQ(heard->flags, (std::vector<SCNetworkReachabilityFlags>{0, 0, kSCNetworkReachabilityFlagsReachable}));
}

TEST(SCNetworkReachability, UnscheduledTargetsAndGoneObjectsHearNothing) {
    auto heard = std::make_shared<Heard>();
    auto target = scheduledTarget(heard);
    // A repeated schedule for the same loop and mode is refused, and unscheduling succeeds only
    // once and only with the mode that was scheduled.
    EXPECT_FALSE(SCNetworkReachabilityScheduleWithRunLoop(target, foundation::RunLoop::main(), kCFRunLoopDefaultMode));
    EXPECT_FALSE(SCNetworkReachabilityUnscheduleFromRunLoop(target, foundation::RunLoop::main(), "otherMode"));
    EXPECT_TRUE(SCNetworkReachabilityUnscheduleFromRunLoop(target, foundation::RunLoop::main(), kCFRunLoopDefaultMode));
    EXPECT_FALSE(
        SCNetworkReachabilityUnscheduleFromRunLoop(target, foundation::RunLoop::main(), kCFRunLoopDefaultMode));

    auto other = std::make_shared<Heard>();
    // The orphan stays scheduled to the end of the test. The callback dereferences its info
    // unchecked, so calling it with an empty info would crash.
    auto orphan = scheduledTarget(other);
    other.reset();  // the target keeps its context's object only weakly

    SCNetworkReachabilitySetFlags(0);
    // Draining the loop first gives a wrongly queued callback the chance to run before the list is
    // checked.
    foundation::RunLoop::main().runUntil([] { return foundation::RunLoop::main().pendingCount() == 0; });
    EXPECT_TRUE(heard->flags.empty());
}

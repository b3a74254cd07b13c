// Reachability: the network and link-local rules over the platform's flags,
// the shared objects, and the change notification on the main thread.

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <atomic>
#include <thread>

#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/OperationQueue.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Foundation/Thread.hpp"
#include "Platform/SystemConfiguration/SCNetworkReachability.hpp"
#include "QMCore/Classes/QMCNetwork/QMCNReachability/QMCNReachability.hpp"

using namespace systemconfiguration;
using qmcore::QMCNNetworkStatus;
using qmcore::QMCNReachability;

namespace {

// Sets the platform's reachability flags directly and checks how QMCNReachability turns them into
// a status, a yes or no on the connection, and a change notification. One call to set the flags is
// seen by the internet, link-local and host objects alike, so they are shared state between all of
// them. Notifications are counted through an observer, and they arrive only when the main run loop
// is given time, so the tests wait on the loop before they read the count.
constexpr auto R = kSCNetworkReachabilityFlagsReachable;
constexpr auto Required = kSCNetworkReachabilityFlagsConnectionRequired;
constexpr auto OnTraffic = kSCNetworkReachabilityFlagsConnectionOnTraffic;
constexpr auto OnDemand = kSCNetworkReachabilityFlagsConnectionOnDemand;
constexpr auto Intervention = kSCNetworkReachabilityFlagsInterventionRequired;
constexpr auto Direct = kSCNetworkReachabilityFlagsIsDirect;
constexpr auto WWAN = kSCNetworkReachabilityFlagsIsWWAN;

// The count is atomic because a background thread reads it too. The sender is a plain pointer, to
// be read only after the count has shown that a notification came in.
struct Observed {
    std::atomic<int> count{0};
    std::atomic<bool> onMain{true};
    std::shared_ptr<QMCNReachability> sender;
};

// The block shares ownership of the record, so it stays valid for as long as the observer can
// fire. No queue is given, which in Foundation's notification centre means the block runs on the
// posting thread; onMain therefore tells where the posting was made.
std::shared_ptr<foundation::NotificationObserverToken> observe(const std::shared_ptr<Observed>& observed) {
    return foundation::NotificationCenter::defaultCenter()->addObserver(
        std::string(qmcore::QMCNReachabilityChangedNotification), nullptr, nullptr,
        [observed](const foundation::Notification& notification) {
            observed->sender = notification.objectAs<QMCNReachability>();
            // Once false it stays false, so a single delivery off the main thread is not hidden by
            // later ones.
            observed->onMain = observed->onMain && foundation::Thread::isMainThread();
            EXPECT_FALSE(notification.userInfo);
            // Raised last, so a waiter that sees the new count also finds sender and onMain
            // already set.
            ++observed->count;
        });
}

}  // namespace

TEST(QMCNReachability, FlagsDecideTheStatusByTheNetworkAndLinkLocalRules) {
    struct Case {
        SCNetworkReachabilityFlags flags;
        QMCNNetworkStatus internet;
        QMCNNetworkStatus linkLocal;
    };
    // Reachable is needed for any connection. A required connection still counts when it comes up
    // on traffic or on demand, unless intervention is needed too, and WWAN overrides the
    // requirement. The link-local rule looks only for reachable together with direct, so
    // reachable, WWAN and direct give WWAN for the internet but WiFi for link-local.
    const Case cases[] = {
        {0, QMCNNetworkStatus::NotReachable, QMCNNetworkStatus::NotReachable},
        {R, QMCNNetworkStatus::ReachableViaWiFi, QMCNNetworkStatus::NotReachable},
        {R | Direct, QMCNNetworkStatus::ReachableViaWiFi, QMCNNetworkStatus::ReachableViaWiFi},
        {Direct, QMCNNetworkStatus::NotReachable, QMCNNetworkStatus::NotReachable},
        {R | Required, QMCNNetworkStatus::NotReachable, QMCNNetworkStatus::NotReachable},
        {R | Required | OnTraffic, QMCNNetworkStatus::ReachableViaWiFi, QMCNNetworkStatus::NotReachable},
        {R | Required | OnDemand, QMCNNetworkStatus::ReachableViaWiFi, QMCNNetworkStatus::NotReachable},
        {R | Required | OnTraffic | Intervention, QMCNNetworkStatus::NotReachable, QMCNNetworkStatus::NotReachable},
        {R | Required | WWAN, QMCNNetworkStatus::ReachableViaWWAN, QMCNNetworkStatus::NotReachable},
        {R | WWAN | Direct, QMCNNetworkStatus::ReachableViaWWAN, QMCNNetworkStatus::ReachableViaWiFi},
        {WWAN, QMCNNetworkStatus::NotReachable, QMCNNetworkStatus::NotReachable},
    };
    const auto& internet = QMCNReachability::reachabilityForInternetConnection();
    const auto& linkLocal = QMCNReachability::reachabilityForLocalWiFi();
    for (const auto& c : cases) {
        SCNetworkReachabilitySetFlags(c.flags);
        EXPECT_EQ(internet->currentReachabilityStatus(), c.internet) << "flags " << c.flags;
        EXPECT_EQ(internet->connectionAvailable(), c.internet != QMCNNetworkStatus::NotReachable) << c.flags;
        // This reports the bare flag and not the status: with reachable, required and WWAN set, a
        // connection is both available and required.
        EXPECT_EQ(internet->connectionRequired(), (c.flags & Required) != 0) << c.flags;
        EXPECT_EQ(linkLocal->currentReachabilityStatus(), c.linkLocal) << "flags " << c.flags;
    }

    // Flags that cannot be read: no connection, and none required.
    SCNetworkReachabilitySetFlags(std::nullopt);
    EXPECT_EQ(internet->currentReachabilityStatus(), QMCNNetworkStatus::NotReachable);
    EXPECT_FALSE(internet->connectionAvailable());
    EXPECT_FALSE(internet->connectionRequired());
}

TEST(QMCNReachability, SharedObjectsAreCreatedOnceForTheirTargets) {
    const auto& internet = QMCNReachability::reachabilityForInternetConnection();
    ASSERT_TRUE(internet);
    EXPECT_EQ(internet, QMCNReachability::reachabilityForInternetConnection());
    EXPECT_FALSE(internet->localWiFiRef());
    EXPECT_EQ(internet->reachabilityRef()->address(), 0u);
    EXPECT_TRUE(internet->connectionAvailable()) << "the default source reports the network reachable";

    const auto& linkLocal = QMCNReachability::reachabilityForLocalWiFi();
    ASSERT_TRUE(linkLocal);
    EXPECT_EQ(linkLocal, QMCNReachability::reachabilityForLocalWiFi());
    EXPECT_TRUE(linkLocal->localWiFiRef());
    EXPECT_EQ(linkLocal->reachabilityRef()->address(), 0xA9FE0000u);

    auto host = QMCNReachability::reachabilityWithHostName("www.example.test");
    ASSERT_TRUE(host);
    // Host objects are not shared: the same name gives a new object on each call, unlike the two
    // above.
    EXPECT_NE(host, QMCNReachability::reachabilityWithHostName("www.example.test"));
    EXPECT_FALSE(QMCNReachability::reachabilityWithHostName(""));
    sockaddr_in notIPv4{};
    // Only the address family is filled in, so the family alone must be enough for the factory to
    // give null.
    notIPv4.sin_family = AF_UNIX;
    EXPECT_FALSE(QMCNReachability::reachabilityWithAddress(notIPv4));
}

TEST(QMCNReachability, PostingFromABackgroundThreadReachesObserversOnTheMainThreadLater) {
    auto observed = std::make_shared<Observed>();
    auto token = observe(observed);
    const auto& internet = QMCNReachability::reachabilityForInternetConnection();

    // Starts at -1 so that a zero read later can only have been stored by the thread.
    std::atomic<int> seenWhenReturned{-1};
    // The main thread is blocked in join while this runs and cannot deliver anything, so a count
    // above zero here would mean the observer was called on the posting thread.
    std::thread([&] {
        internet->postReachabilityChangedNotification();
        seenWhenReturned = observed->count.load();
    }).join();
    EXPECT_EQ(seenWhenReturned.load(), 0);
    EXPECT_EQ(observed->count.load(), 0) << "the posting waits for the main queue";
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return observed->count.load() == 1; }));
    EXPECT_TRUE(observed->onMain);
    EXPECT_EQ(observed->sender, internet);
}

TEST(QMCNReachability, TheNotifierPostsOnEachChangeUntilStopped) {
    auto observed = std::make_shared<Observed>();
    auto token = observe(observed);
    // A host object of its own, so starting and stopping its notifier leaves the shared objects
    // alone.
    auto host = QMCNReachability::reachabilityWithHostName("www.example.test");
    ASSERT_TRUE(host->startNotifier());

    SCNetworkReachabilitySetFlags(0);
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return observed->count.load() == 1; }));
    EXPECT_EQ(observed->sender, host);
    EXPECT_FALSE(host->connectionAvailable());

    host->stopNotifier();
    SCNetworkReachabilitySetFlags(R);
    // Proving that nothing was posted needs both queues emptied first: the main operation queue,
    // then whatever the run loop still holds. Without this a late notification would arrive after
    // the count was read.
    foundation::OperationQueue::mainQueue()->waitUntilAllOperationsAreFinished();
    foundation::RunLoop::main().runUntil([] { return foundation::RunLoop::main().pendingCount() == 0; });
    EXPECT_EQ(observed->count.load(), 1);
    // Stopping ends only the notifications; the status is still taken from the current flags.
    EXPECT_TRUE(host->connectionAvailable());
}

/*
 * Checks how a notification center delivers a post: which observers match its name and sender, on
 * which thread they run, and when a registration ends. Most of it works on a center created per
 * test; the queue test uses the shared default center and the main run loop. Block observers live
 * as long as the token that addObserver returns, while target observers are tied to the lifetime
 * of the target object and need no token.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/OperationQueue.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Foundation/Thread.hpp"

using namespace foundation;

namespace {
struct Record {
    std::string id;
};
// Target with one method for each accepted form: one that takes the notification and one that
// takes nothing.
struct Listener {
    std::vector<std::string> heard;
    void didSave(const Notification& n) { heard.push_back(n.name); }
    void ping() { heard.push_back("ping"); }
};
}  // namespace

TEST(NotificationCenter, BlockObserverRunsSynchronouslyForItsNameAndSender) {
    auto center = NotificationCenter::create();
    auto sender = std::make_shared<Record>(Record{"card"});
    auto other = std::make_shared<Record>(Record{"other"});
    std::vector<std::string> anySender, fromSender;
    // The token has to be kept in a variable, because releasing it ends the observation. A null
    // sender matches any post of the name, so the post without an object arrives too, objectAs
    // gives null and "none" is recorded.
    auto anyToken = center->addObserver("changed", nullptr, nullptr, [&](const Notification& n) {
        auto record = n.objectAs<Record>();
        anySender.push_back(record ? record->id : "none");
    });
    // Dereferencing without a null check relies on the sender filter: the post without an object
    // must not get here.
    auto senderToken = center->addObserver("changed", sender.get(), nullptr, [&](const Notification& n) {
        fromSender.push_back(n.objectAs<Record>()->id);
    });
    center->post("changed", sender);
    center->post("changed", other);
    center->post("changed");
    center->post("unrelated", sender);
    EXPECT_EQ(anySender, (std::vector<std::string>{"card", "other", "none"}));
    EXPECT_EQ(fromSender, (std::vector<std::string>{"card"}));
}

TEST(NotificationCenter, UserInfoCarriesLiveObjectsUnchanged) {
    auto center = NotificationCenter::create();
    auto record = std::make_shared<Record>(Record{"42"});
    std::shared_ptr<Record> received;
    const std::string* text = nullptr;
    std::string textCopy;
    bool hadUserInfo = true;
    // A nullopt name observes every name, which is how one block sees both "saved" and "bare".
    auto token = center->addObserver(std::nullopt, nullptr, nullptr, [&](const Notification& n) {
        if (!n.userInfo) {
            hadUserInfo = false;
            return;
        }
        if (auto* r = n.userInfoValue<std::shared_ptr<Record>>("record")) received = *r;
        text = n.userInfoValue<std::string>("record");  // wrong type: nothing
        if (auto* s = n.userInfoValue<std::string>("status")) textCopy = *s;
    });
    center->post("saved", nullptr, NotificationUserInfo{{"record", record}, {"status", std::string("1")}});
    // Comparing the shared pointers checks identity: the same Record arrives, not a copy with an
    // equal id.
    EXPECT_EQ(received, record);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(textCopy, "1");
    center->post("bare");
    EXPECT_FALSE(hadUserInfo);
}

TEST(NotificationCenter, ReleasingTheTokenEndsTheObservation) {
    auto center = NotificationCenter::create();
    int calls = 0;
    auto token = center->addObserver("n", nullptr, nullptr, [&](const Notification&) { ++calls; });
    center->post("n");
    EXPECT_EQ(center->observerCount(), 1u);
    token.reset();
    center->post("n");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(center->observerCount(), 0u);

    // Explicit removal by the token, and a token released on another thread.
    auto second = center->addObserver("n", nullptr, nullptr, [&](const Notification&) { ++calls; });
    // Removal by the raw pointer ends the observation although `second` still holds its token.
    center->removeObserver(second.get());
    center->post("n");
    auto third = center->addObserver("n", nullptr, nullptr, [&](const Notification&) { ++calls; });
    // The move makes the thread's closure the owner of the token, so the observation ends over
    // there, and the join makes sure of that before the next post. The count stays at 1, from the
    // very first post.
    std::thread([t = std::move(third)]() mutable { t.reset(); }).join();
    center->post("n");
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, ObserverRemovedDuringAPostIsNotCalledAfterwards) {
    auto center = NotificationCenter::create();
    std::vector<std::string> calls;
    // Declared ahead of the first block so that the block can capture it by reference and release
    // it while the post is still under way.
    std::shared_ptr<NotificationObserverToken> second;
    auto first = center->addObserver("n", nullptr, nullptr, [&](const Notification&) {
        calls.push_back("first");
        second.reset();
    });
    second = center->addObserver("n", nullptr, nullptr, [&](const Notification&) { calls.push_back("second"); });
    center->post("n");
    // This relies on observers being called in order of registration; with the second one first,
    // both would be recorded.
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
}

TEST(NotificationCenter, TargetObserverIsDroppedOnceItsTargetIsGone) {
    auto center = NotificationCenter::create();
    auto listener = std::make_shared<Listener>();
    center->addObserver(listener, &Listener::didSave, std::string("saved"));
    center->addObserver(listener, &Listener::ping, std::string("ping"));
    center->post("saved");
    center->post("ping");
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"saved", "ping"}));
    EXPECT_EQ(center->observerCount(), 2u);
    std::weak_ptr<Listener> weak = listener;
    listener.reset();
    EXPECT_TRUE(weak.expired());  // the centre does not keep its target alive
    center->post("saved");
    center->post("ping");
    // The count is read after both names were posted, so it stays open whether dead registrations
    // go at once or at the next matching post.
    EXPECT_EQ(center->observerCount(), 0u);
}

TEST(NotificationCenter, RemoveObserverEndsEveryRegistrationOfATarget) {
    auto center = NotificationCenter::create();
    auto listener = std::make_shared<Listener>();
    auto sender = std::make_shared<Record>();
    center->addObserver(listener, &Listener::didSave, std::string("a"));
    center->addObserver(listener, &Listener::didSave, std::string("b"), sender.get());
    // The null sender in a removal matches registrations with any sender: the one for "b" is bound
    // to a sender and goes all the same, while the one for "a" stays.
    center->removeObserver(listener.get(), std::string("b"), nullptr);
    center->post("b", sender);
    center->post("a");
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"a"}));
    center->removeObserver(listener);
    center->post("a");
    EXPECT_EQ(listener->heard.size(), 1u);
}

TEST(NotificationCenter, QueueObserverRunsOnTheMainQueueWhenPostedFromBackground) {
    auto center = NotificationCenter::defaultCenter();
    std::atomic<bool> onMain{false};
    std::atomic<int> calls{0};
    auto token = center->addObserver("background", nullptr, OperationQueue::mainQueue(), [&](const Notification&) {
        onMain = Thread::isMainThread();
        calls.fetch_add(1);
    });
    // The main thread waits in join and does not turn its run loop, so the queued block cannot
    // have run by the time the count is read.
    std::thread([&] { center->post("background"); }).join();
    EXPECT_EQ(calls.load(), 0);  // queued, not run on the posting thread
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return calls.load() == 1; }, 10));
    EXPECT_TRUE(onMain.load());
    center->post("background");  // from main to the main queue: inline
    EXPECT_EQ(calls.load(), 2);
}

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/KeyedArchiver.hpp"
#include "Platform/Foundation/KeyedUnarchiver.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UIDevice.hpp"
#include "QuelmoApp/Classes/Core/ApplicationServices/QMAPluggableApplicationDelegate.hpp"
#include "TestSupport/Harness.hpp"

namespace {

using quelmoapp::QMAApplicationService;
using quelmoapp::QMAPluggableApplicationDelegate;

/// Records every call under its service's name into a shared log, and answers as told.
class RecordingService final : public QMAApplicationService {
public:
    RecordingService(std::string name, std::shared_ptr<std::vector<std::string>> log, bool answer = false)
        : name_(std::move(name)), log_(std::move(log)), answer_(answer) {}

    bool applicationWillFinishLaunchingWithOptions(uikit::UIApplication&, const foundation::Value&) override {
        return record("willFinish");
    }
    bool applicationDidFinishLaunchingWithOptions(uikit::UIApplication&, const foundation::Value&) override {
        return record("didFinish");
    }
    void applicationWillEnterForeground(uikit::UIApplication&) override { record("willEnterForeground"); }
    void applicationDidReceiveMemoryWarning(uikit::UIApplication&) override { record("memoryWarning"); }
    void applicationDidBecomeActiveNotificationHandler(const foundation::Notification&) override {
        record("becameActiveNotification");
    }
    bool applicationContinueUserActivity(uikit::UIApplication&, const std::shared_ptr<foundation::NSUserActivity>&,
                                         quelmoapp::QMARestorationHandler&) override {
        return record("continue");
    }
    bool applicationShouldSaveApplicationState(uikit::UIApplication&, foundation::NSKeyedArchiver&) override {
        return record("shouldSave");
    }
    bool applicationShouldRestoreApplicationState(uikit::UIApplication&, foundation::NSKeyedUnarchiver&) override {
        return record("shouldRestore");
    }

private:
    bool record(const std::string& call) {
        log_->push_back(name_ + "." + call);
        return answer_;
    }
    std::string name_;
    std::shared_ptr<std::vector<std::string>> log_;
    bool answer_;
};

class PluggableApplicationDelegateTest : public ::testing::Test {
protected:
    void SetUp() override {
        quelmo::test::useManualClock();
        application = uikit::UIApplication::create();
        foundation::NSKeyedArchiver archiver(false);
        auto data = archiver.encodedData();
        ASSERT_TRUE(data.ok());
        auto made = foundation::NSKeyedUnarchiver::create(data.value());
        ASSERT_TRUE(made.ok());
        unarchiver = made.value();
    }

    std::shared_ptr<RecordingService> service(const std::string& name, bool answer = false) {
        return std::make_shared<RecordingService>(name, log, answer);
    }

    std::shared_ptr<uikit::UIApplication> application;
    std::shared_ptr<foundation::NSKeyedUnarchiver> unarchiver;
    foundation::NSKeyedArchiver archiver{false};
    std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<QMAPluggableApplicationDelegate> pluggable = std::make_shared<QMAPluggableApplicationDelegate>();
};

TEST_F(PluggableApplicationDelegateTest, AnEmptyListAnswersNoToLaunchingYesToContinueAndNoToStateRestoration) {
    quelmoapp::QMARestorationHandler handler = [](const std::vector<std::shared_ptr<foundation::NSObject>>&) {};
    EXPECT_FALSE(pluggable->applicationWillFinishLaunchingWithOptions(*application, {}));
    EXPECT_FALSE(pluggable->applicationDidFinishLaunchingWithOptions(*application, {}));
    EXPECT_TRUE(
        pluggable->applicationContinueUserActivity(*application, foundation::NSUserActivity::create("any"), handler));
    EXPECT_FALSE(pluggable->applicationShouldSaveApplicationState(*application, archiver));
    EXPECT_FALSE(pluggable->applicationShouldRestoreApplicationState(*application, *unarchiver));
    EXPECT_EQ(pluggable->window(), nullptr);
}

TEST_F(PluggableApplicationDelegateTest, EveryServiceIsAskedInOrderAndTheAnswersCombineWithOr) {
    pluggable->setServices({service("first", false), service("second", true), service("third", false)});
    EXPECT_TRUE(pluggable->applicationShouldRestoreApplicationState(*application, *unarchiver));
    EXPECT_TRUE(pluggable->applicationShouldSaveApplicationState(*application, archiver));
    EXPECT_EQ(*log, (std::vector<std::string>{"first.shouldRestore", "second.shouldRestore", "third.shouldRestore",
                                              "first.shouldSave", "second.shouldSave", "third.shouldSave"}));
}

TEST_F(PluggableApplicationDelegateTest, ServicesAnsweringTrueDoNotChangeTheFixedAnswers) {
    pluggable->setServices({service("first", true), service("second", false)});
    quelmoapp::QMARestorationHandler handler = [](const std::vector<std::shared_ptr<foundation::NSObject>>&) {};
    EXPECT_FALSE(pluggable->applicationWillFinishLaunchingWithOptions(*application, {}));
    EXPECT_FALSE(pluggable->applicationDidFinishLaunchingWithOptions(*application, {}));
    EXPECT_TRUE(
        pluggable->applicationContinueUserActivity(*application, foundation::NSUserActivity::create("any"), handler));
    EXPECT_EQ(*log, (std::vector<std::string>{"first.willFinish", "second.willFinish", "first.didFinish",
                                              "second.didFinish", "first.continue", "second.continue"}));
}

TEST_F(PluggableApplicationDelegateTest, AServiceAddedAfterTheFirstForwardedCallReceivesNothing) {
    pluggable->setServices({service("early")});
    pluggable->applicationWillEnterForeground(*application);
    auto services = pluggable->services();
    services.push_back(service("late"));
    pluggable->setServices(services);
    pluggable->applicationDidReceiveMemoryWarning(*application);
    EXPECT_EQ(*log, (std::vector<std::string>{"early.willEnterForeground", "early.memoryWarning"}));
}

TEST_F(PluggableApplicationDelegateTest, APhoneHearsOfTheActivationAtOnce) {
    uikit::UIDevice::currentDevice().setUserInterfaceIdiom(uikit::UIUserInterfaceIdiom::phone);
    pluggable->setServices({service("only")});
    pluggable->applicationDidBecomeActiveNotificationHandler(foundation::Notification::make("became active"));
    EXPECT_EQ(*log, std::vector<std::string>{"only.becameActiveNotification"});
}

TEST_F(PluggableApplicationDelegateTest, ATabletHearsOfTheActivationATenthOfASecondLater) {
    uikit::UIDevice::currentDevice().setUserInterfaceIdiom(uikit::UIUserInterfaceIdiom::pad);
    pluggable->setServices({service("only")});
    pluggable->applicationDidBecomeActiveNotificationHandler(foundation::Notification::make("became active"));
    auto& clock = quelmo::test::useManualClock();
    clock.advance(0.099);
    EXPECT_TRUE(log->empty());
    clock.advance(0.001);
    EXPECT_EQ(*log, std::vector<std::string>{"only.becameActiveNotification"});
}

TEST_F(PluggableApplicationDelegateTest, ATabletDelegateReleasedBeforeTheDelayForwardsNothing) {
    uikit::UIDevice::currentDevice().setUserInterfaceIdiom(uikit::UIUserInterfaceIdiom::pad);
    pluggable->setServices({service("only")});
    pluggable->applicationDidBecomeActiveNotificationHandler(foundation::Notification::make("became active"));
    std::weak_ptr<QMAPluggableApplicationDelegate> weak = pluggable;
    pluggable.reset();
    EXPECT_TRUE(weak.expired());
    quelmo::test::useManualClock().advance(1);
    EXPECT_TRUE(log->empty());
}

}  // namespace

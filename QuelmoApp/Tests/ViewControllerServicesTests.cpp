#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "QuelmoApp/Classes/Core/ViewControllerServices/QMAPluggableViewController.hpp"
#include "TestSupport/Harness.hpp"

namespace {

using quelmoapp::QMAPluggableViewController;
using quelmoapp::QMAViewControllerService;

// Records the steps it implements, with its name, into a shared log.
class RecordingService : public QMAViewControllerService {
public:
    RecordingService(std::string name, std::vector<std::string>& log, bool appearanceOnly = false)
        : name_(std::move(name)), log_(log), appearanceOnly_(appearanceOnly) {}
    void viewDidLoad() override { record("viewDidLoad"); }
    void viewWillAppear() override { record("viewWillAppear"); }
    void viewDidAppear() override { log_.push_back(name_ + ".viewDidAppear"); }
    void viewWillDisappear() override { record("viewWillDisappear"); }
    void viewDidLayoutSubviews() override { record("viewDidLayoutSubviews"); }

private:
    void record(const char* step) {
        if (!appearanceOnly_) log_.push_back(name_ + "." + step);
    }
    std::string name_;
    std::vector<std::string>& log_;
    bool appearanceOnly_;
};

void runAllSteps(QMAPluggableViewController& pluggable) {
    pluggable.viewDidLoad();
    pluggable.viewWillAppear();
    pluggable.viewDidAppear();
    pluggable.viewWillDisappear();
    pluggable.viewDidLayoutSubviews();
}

TEST(PluggableViewController, EveryStepReachesEveryServiceInListOrder) {
    std::vector<std::string> log;
    QMAPluggableViewController pluggable;
    pluggable.setServices(
        {std::make_shared<RecordingService>("first", log), std::make_shared<RecordingService>("second", log, true)});
    runAllSteps(pluggable);
    EXPECT_EQ(log, (std::vector<std::string>{"first.viewDidLoad", "first.viewWillAppear", "first.viewDidAppear",
                                             "second.viewDidAppear", "first.viewWillDisappear",
                                             "first.viewDidLayoutSubviews"}))
        << "a service that implements only one step hears only that one";
}

TEST(PluggableViewController, AnEmptyListAndTheDefaultStepsDoNothing) {
    QMAPluggableViewController empty;
    runAllSteps(empty);
    QMAPluggableViewController withDefaults;
    withDefaults.setServices({std::make_shared<QMAViewControllerService>()});
    runAllSteps(withDefaults);
    SUCCEED();
}

TEST(PluggableViewController, TheListIsCopiedAtTheFirstForwardedStep) {
    std::vector<std::string> log;
    QMAPluggableViewController pluggable;
    auto first = std::make_shared<RecordingService>("first", log);
    pluggable.setServices({first});
    pluggable.viewDidLoad();
    pluggable.setServices({first, std::make_shared<RecordingService>("late", log)});
    pluggable.viewDidAppear();
    EXPECT_EQ(log, (std::vector<std::string>{"first.viewDidLoad", "first.viewDidAppear"}))
        << "a service added after the first step receives nothing";
    EXPECT_EQ(pluggable.services().size(), 2u) << "the owner's list itself changes";
}

TEST(PluggableViewController, TheStepsAreReachableByName) {
    std::vector<std::string> log;
    auto pluggable = std::make_shared<QMAPluggableViewController>();
    pluggable->setServices({std::make_shared<RecordingService>("only", log)});
    for (const char* step :
         {"viewDidLoad", "viewWillAppear", "viewDidAppear", "viewWillDisappear", "viewDidLayoutSubviews"}) {
        auto selector = QMAPluggableViewController::stepSelector(step);
        ASSERT_TRUE(selector) << step;
        EXPECT_TRUE(selector->invoke(*pluggable, nullptr, nullptr));
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), std::string("only.") + step);
    }
    EXPECT_FALSE(QMAPluggableViewController::stepSelector("viewDidDisappear")) << "not a forwarded step";
}

}  // namespace

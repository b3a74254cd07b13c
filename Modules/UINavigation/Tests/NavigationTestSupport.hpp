#pragma once
// Screens that record what happens to them, nodes that build them, and the
// process a navigation test starts from (the manual clock, a phone screen, a
// key window).

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Modules/UINavigation/Sources/UINavigation/NavigationNode.hpp"
#include "Platform/Combine/Combine.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "TestSupport/Harness.hpp"

namespace navigationtest {

using Log = std::vector<std::string>;
using uikit::UIViewControllerPtr;
using uinavigation::NavigationNode;
using uinavigation::Navigator;
using uinavigation::Void;

/// A screen logging its appearance calls ("A.willAppear animated") and keeping its navigator
/// and the results it receives.
class Screen : public uikit::UIViewController {
public:
    Screen(std::string name, std::shared_ptr<Log> log) : name(std::move(name)), log(std::move(log)) {}
    void viewWillAppear(bool animated) override { record("willAppear", animated); }
    void viewWillDisappear(bool animated) override { record("willDisappear", animated); }

    template <class Container>
    std::shared_ptr<Navigator<Container>> navigatorAs() const {
        return std::static_pointer_cast<Navigator<Container>>(navigator);
    }

    std::string name;
    std::shared_ptr<Log> log;
    std::shared_ptr<uinavigation::ViewControllerNavigator> navigator;
    combine::AnyCancellable results;
    std::vector<int> received;

private:
    void record(const char* call, bool animated) { log->push_back(name + "." + call + (animated ? " animated" : "")); }
};

/// A node building a Screen named `name` (also its identity) with results of type int;
/// `builds` counts the screens it made.
template <class Container>
std::shared_ptr<NavigationNode<Container, Void, int>> screenNode(const std::string& name, std::shared_ptr<Log> log,
                                                                 std::shared_ptr<int> builds = nullptr) {
    return NavigationNode<Container, Void, int>::create(
        foundation::AnyHashable(name),
        [name, log, builds](const Void&, const std::shared_ptr<Navigator<Container>>& navigator,
                            combine::AnyPublisher<int, combine::Never> results) -> UIViewControllerPtr {
            if (builds) ++*builds;
            auto screen = std::make_shared<Screen>(name, log);
            screen->navigator = navigator;
            std::weak_ptr<Screen> weak = screen;
            screen->results = results.sink([weak](int value) {
                if (auto live = weak.lock()) live->received.push_back(value);
            });
            return screen;
        });
}

inline std::shared_ptr<Screen> asScreen(const UIViewControllerPtr& controller) {
    return std::dynamic_pointer_cast<Screen>(controller);
}

/// The log's entries that were animated.
inline Log animatedEntries(const Log& log) {
    Log animated;
    std::copy_if(log.begin(), log.end(), std::back_inserter(animated),
                 [](const std::string& entry) { return entry.ends_with(" animated"); });
    return animated;
}

class NavigationTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = &quelmo::test::useManualClock();
        uikit::UIScreen::mainScreen().setBounds({0, 0, 390, 844});
        uikit::UIScreen::mainScreen().setScale(2);
        window = uikit::UIWindow::create();
        window->makeKeyAndVisible();
        ASSERT_TRUE(uikit::settle());
    }
    void TearDown() override { EXPECT_TRUE(uikit::settle()); }

    foundation::ManualClock* clock = nullptr;
    std::shared_ptr<uikit::UIWindow> window;
    std::shared_ptr<Log> log = std::make_shared<Log>();
};

}  // namespace navigationtest

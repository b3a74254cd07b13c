/*
 * Gives tests a view controller whose callbacks each append a line such as "name.viewDidLoad" to a
 * log passed in by the caller. Several controllers can hold the same log, so their calls are
 * interleaved in the order in which they happened and one comparison checks the whole sequence.
 */
#pragma once
// Controllers that record their lifecycle calls into one shared log.

#include <memory>
#include <string>
#include <vector>

#include "Platform/UIKit/Tests/UIKitFixture.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "Platform/UIKit/UIViewController.hpp"

namespace uikit::test {

using CallLog = std::vector<std::string>;

class RecordingController : public UIViewController {
public:
    RecordingController(std::string name, std::shared_ptr<CallLog> log)
        : name_(std::move(name)), log_(std::move(log)) {}
    // For controllers built from a storyboard, where the base class reads its state from the
    // coder.
    RecordingController(UICoder& coder, std::string name, std::shared_ptr<CallLog> log)
        : UIViewController(coder), name_(std::move(name)), log_(std::move(log)) {}

    void viewDidLoad() override { record("viewDidLoad"); }
    void viewWillAppear(bool) override { record("willAppear"); }
    void viewDidAppear(bool) override { record("didAppear"); }
    void viewWillDisappear(bool) override { record("willDisappear"); }
    void viewDidDisappear(bool) override { record("didDisappear"); }
    void willMoveToParentViewController(const UIViewControllerPtr& parent) override {
        record(parent ? "willMoveToParent" : "willMoveToNil");
    }
    void didMoveToParentViewController(const UIViewControllerPtr& parent) override {
        record(parent ? "didMoveToParent" : "didMoveToNil");
    }
    // A segue without an identifier is logged as "-". The line is written before onPrepare runs,
    // so whatever the hook logs comes after it.
    void prepare(UIStoryboardSegue& segue, const std::shared_ptr<foundation::NSObject>&) override {
        record("prepare " + segue.identifier().value_or("-"));
        if (onPrepare) onPrepare(segue);
    }

    // Asks for the transition state during the callback itself, as it may differ by the next one.
    // With recordFlags on, a line can read "a.willAppear movingTo".
    void record(const std::string& call) {
        std::string flags;
        if (isMovingToParentViewController()) flags += " movingTo";
        if (isMovingFromParentViewController()) flags += " movingFrom";
        if (isBeingPresented()) flags += " presented";
        if (isBeingDismissed()) flags += " dismissed";
        if (recordFlags) {
            log_->push_back(name_ + "." + call + flags);
        } else {
            log_->push_back(name_ + "." + call);
        }
    }

    const std::string& name() const { return name_; }
    // Off by default, so logs compare by name and call alone; set it before the calls whose flags
    // matter.
    bool recordFlags = false;
    std::function<void(UIStoryboardSegue&)> onPrepare;

private:
    std::string name_;
    std::shared_ptr<CallLog> log_;
};

// The name is moved into the controller, while the log is shared with the caller, who reads it
// afterwards.
inline std::shared_ptr<RecordingController> recording(std::string name, const std::shared_ptr<CallLog>& log) {
    return std::make_shared<RecordingController>(std::move(name), log);
}

}  // namespace uikit::test

#pragma once
// A form on screen: the application's resources as the main bundle, the
// manual clock, a phone screen and a key window whose root is a form view
// controller that records the hooks it is sent.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UIView.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/QMUIVCFormViewController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/Tests/FormTestSupport.hpp"
#include "TestSupport/Screen/PhoneScreen.hpp"

namespace formtest {

class RecordingForm : public qmuiviewcontrollers::QMUIVCFormViewController {
public:
    using QMUIVCFormViewController::QMUIVCFormViewController;
    void performAction(const std::string& action,
                       const std::shared_ptr<qmuiviewcontrollers::QMUIVCFormRow>& fromRow) override {
        actions.emplace_back(action, fromRow);
    }
    std::vector<std::pair<std::string, std::shared_ptr<qmuiviewcontrollers::QMUIVCFormRow>>> actions;
};

/// Counts the configuration-changed notifications of one configuration.
class ChangeCounter {
public:
    explicit ChangeCounter(const std::shared_ptr<qmuiviewcontrollers::QMUIVCFormConfiguration>& configuration)
        : token_(foundation::NotificationCenter::defaultCenter()->addObserver(
              std::string(qmuiviewcontrollers::QMUIVCFormConfigurationChangedNotification), configuration.get(),
              nullptr, [this](const foundation::Notification&) { ++count; })) {}
    int count = 0;

private:
    std::shared_ptr<foundation::NotificationObserverToken> token_;
};

class FormScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        prepareFormProcess("de");
        quelmo::test::PhoneScreen phone;
        phone.prepare();
        clock = &phone.clock();
        window = uikit::UIWindow::create();
    }
    void TearDown() override { EXPECT_TRUE(uikit::settle()); }

    /// Shows the description in a new form of the given style; fails the test when it does not parse.
    std::shared_ptr<RecordingForm> show(const Dict& description,
                                        uikit::UITableViewStyle style = uikit::UITableViewStyle::plain) {
        auto controller = std::make_shared<RecordingForm>(style);
        install(controller, description);
        return controller;
    }
    void install(const std::shared_ptr<RecordingForm>& controller, const Dict& description) {
        form = controller;
        EXPECT_TRUE(form->setupWithCofigurationData(description));
        window->setRootViewController(form);
        window->makeKeyAndVisible();
        form->tableView()->reloadData();
        ASSERT_TRUE(uikit::settle());
    }
    template <class Cell>
    std::shared_ptr<Cell> cellAt(long row, long section = 0) {
        form->tableView()->layoutIfNeeded();
        auto cell = std::dynamic_pointer_cast<Cell>(
            form->tableView()->cellForRowAtIndexPath(uikit::IndexPath::forRow(row, section)));
        EXPECT_NE(cell, nullptr) << "no cell of that class at " << section << "." << row;
        return cell;
    }
    std::shared_ptr<qmuiviewcontrollers::QMUIVCFormRow> rowAt(long row, long section = 0) {
        return form->configuration()->formRowAtIndexPath(static_cast<std::size_t>(section),
                                                         static_cast<std::size_t>(row));
    }

    foundation::ManualClock* clock = nullptr;
    std::shared_ptr<uikit::UIWindow> window;
    std::shared_ptr<RecordingForm> form;
};

/// A description of sections, each given as its dictionary.
inline Dict formWithSections(Array sections) {
    return Dict{{"Name", "test"}, {"Sections", Value(std::move(sections))}};
}

}  // namespace formtest
